# The Windows build's tests run side by side in one Wine prefix, whose server
# stays while they run (scripts/wine-server.sh, started with the prefix by
# scripts/wine-prefix.sh --serve). It is stopped once every other test of the
# build has run.
set(tests)
function(powermonitor_collect_tests directory)
    get_property(here DIRECTORY ${directory} PROPERTY TESTS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        powermonitor_collect_tests(${subdirectory})
        list(APPEND here ${tests})
    endforeach()
    set(tests ${here} PARENT_SCOPE)
endfunction()
powermonitor_collect_tests(${PROJECT_SOURCE_DIR})
add_test(NAME wine_tests_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-server.sh stop ${CMAKE_BINARY_DIR}/wine-tests)
set_tests_properties(wine_tests_stop PROPERTIES DEPENDS "${tests}" TIMEOUT 180)
