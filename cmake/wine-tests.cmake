# A Windows build's tests run side by side in one Wine prefix, whose server
# stays while they run (scripts/wine-server.sh, started with the prefix by
# scripts/wine-prefix.sh --serve). The test wine_tests_stop ends it, as the
# cleanup of the fixture wine_tests: after the last test that requires it.

if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME wine_tests_stop
        COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-server.sh stop ${CMAKE_BINARY_DIR}/wine-tests)
    set_tests_properties(wine_tests_stop PROPERTIES FIXTURES_CLEANUP wine_tests TIMEOUT 180)
endif()

# Names the tests (by default every test of the calling directory so far)
# that run in that prefix; in other builds it does nothing.
function(powermonitor_in_wine_prefix)
    if(NOT (WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR))
        return()
    endif()
    set(tests ${ARGN})
    if(NOT tests)
        get_property(tests DIRECTORY PROPERTY TESTS)
    endif()
    set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine_tests)
endfunction()
