; Putting the board library in place under the installed program: the maker's
; DLL with its companions (the DLLs of the maker's beside it that it needs),
; the board DLL already in the folder, or the simulated board. A board DLL that
; is not our simulated board is never overwritten or deleted: one that is
; replaced stays in the folder as ${BOARD_LIBRARY_NAME}.previous.dll, and the
; upgrade and the uninstaller keep it (KeepBoardDll). The maker's DLLs are one
; set: a companion given with the board DLL replaces the one of its name in the
; folder, which stays there as <name>.previous.<extension>, unless it is one of
; the program's own files. A maker's file is copied in under a staging name,
; and a DLL that is moved is set aside under a .kept name first, both of which
; every run looks for before anything else (RestoreLeftKept): a run cut off at
; any point costs none of them, nor leaves part of a DLL under its name.

; Ends the run, with EXIT_STEP_FAILED and a message saying WHY, where a
; file could not be moved or copied: what is the operator's stays where it is
; (a board DLL kept aside is put back by the next run, RestoreLeftKept).
!macro StepFailed WHY
  DetailPrint "${WHY}"
  MessageBox MB_OK|MB_ICONSTOP "${WHY}" /SD IDOK
  SetErrorLevel ${EXIT_STEP_FAILED}
  Quit
!macroend

; A maker's file goes into the folder under a staging name, TO.staged, and is
; flushed to the disk there before anything of the operator's is set aside;
; only then does it take its name, by a rename written through to the disk.
; A run cut off mid-copy (or a power cut after it) leaves no part of a DLL
; under the real name: the next run deletes the staged copy (RestoreLeftKept).
!define MOVEFILE_REPLACE_EXISTING 1
!define MOVEFILE_WRITE_THROUGH 8
!define GENERIC_WRITE 0x40000000
!define OPEN_EXISTING 3

; Copies FROM to TO.staged and flushes it; where that fails, the staged copy
; goes and the run ends (StepFailed, WHY), nothing of the operator's touched.
!macro StageCopy FROM TO WHY
  Push $0
  ClearErrors
  CopyFiles /SILENT "${FROM}" "${TO}.staged"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "${TO}.staged"
    Delete "${TO}.staged"
    !insertmacro StepFailed "${WHY}"
  ${EndIf}
  System::Call 'kernel32::CreateFileW(w "${TO}.staged", i ${GENERIC_WRITE}, i 0, p 0, i ${OPEN_EXISTING}, i 0, p 0) p .r0'
  ${If} $0 = -1
  ${OrIf} $0 = 0
    Delete "${TO}.staged"
    !insertmacro StepFailed "${WHY}"
  ${EndIf}
  System::Call 'kernel32::FlushFileBuffers(p r0)'
  System::Call 'kernel32::CloseHandle(p r0)'
  Pop $0
!macroend

; Gives TO.staged the name TO, replacing only what is there of ours (the
; caller has set aside what is not); sets the error flag where that fails.
!macro TakeStaged TO
  Push $0
  !define /math TAKE_STAGED_FLAGS ${MOVEFILE_REPLACE_EXISTING} | ${MOVEFILE_WRITE_THROUGH}
  System::Call 'kernel32::MoveFileExW(w "${TO}.staged", w "${TO}", i ${TAKE_STAGED_FLAGS}) i .r0'
  !undef TAKE_STAGED_FLAGS
  ClearErrors
  ${IfThen} $0 = 0 ${|} SetErrors ${|}
  Pop $0
!macroend

; The first name free for a file: STEM, then STEM-2, STEM-3 and so on, each
; followed by SUFFIX.
!macro FreeName STEM SUFFIX OUT
  Push $R8
  StrCpy ${OUT} "${STEM}${SUFFIX}"
  StrCpy $R8 1
  ${While} ${FileExists} ${OUT}
    IntOp $R8 $R8 + 1
    StrCpy ${OUT} "${STEM}-$R8${SUFFIX}"
  ${EndWhile}
  Pop $R8
!macroend

; The first name free in FOLDER for a file NAME that is replaced, its
; extension kept: x.dll becomes x.previous.dll, x.previous-2.dll and so on,
; x.ocx x.previous.ocx. OUT is neither $R6 nor $R7.
!macro FreePreviousName FOLDER NAME OUT
  Push $R6
  Push $R7
  StrLen $R6 "${NAME}"
  ${Do}
    IntOp $R6 $R6 - 1
    ${IfThen} $R6 <= 0 ${|} ${ExitDo} ${|}
    StrCpy $R7 "${NAME}" 1 $R6
    ${IfThen} $R7 == "." ${|} ${ExitDo} ${|}
  ${Loop}
  ${If} $R6 <= 0
    !insertmacro FreeName "${FOLDER}\${NAME}.previous" "" ${OUT}
  ${Else}
    StrCpy $R7 "${NAME}" $R6
    StrCpy $R6 "${NAME}" "" $R6
    !insertmacro FreeName "${FOLDER}\$R7.previous" $R6 ${OUT}
  ${EndIf}
  Pop $R7
  Pop $R6
!macroend

; A name free for a DLL set aside: KEPT.kept, or where that is taken
; KEPT.kept-2 and so on. KEPT is the DLL's own path, or for the board DLL
; and its companions that an upgrade keeps beside the folder, FOLDER.<name>.
!macro FreeKeptName KEPT OUT
  !insertmacro FreeName "${KEPT}.kept" "" ${OUT}
!macroend

; Gives a DLL set aside while its replacement went in (KEPT) its lasting
; name in $INSTDIR, the first free one FreePreviousName gives for NAME; sets
; OUT to where it is. Where that fails it stays set aside, and the next run
; gives it that name.
!macro KeepAsPrevious KEPT NAME OUT
  Push $R5
  !insertmacro FreePreviousName "$INSTDIR" ${NAME} $R5
  ClearErrors
  Rename ${KEPT} $R5
  ${IfNot} ${Errors}
    StrCpy ${OUT} $R5
  ${Else}
    StrCpy ${OUT} ${KEPT}
  ${EndIf}
  Pop $R5
!macroend

; Moves the board DLL in FOLDER to TO, a free name, unless board-check
; (CHECKER) says it is our simulated board, so that nothing that removes our
; files removes it; sets OUT to TO, or to "" where nothing was moved. A run cut
; off while it is kept under a .kept name leaves it there, for the next run to
; put back (RestoreLeftKept). Every path that must keep an operator's board
; DLL goes through here: the uninstaller, the upgrade, and a board library
; replaced by another. Where it cannot be moved the run ends (StepFailed).
!macro KeepBoardDll CHECKER FOLDER TO OUT
  StrCpy ${OUT} ""
  ${If} ${FileExists} "${FOLDER}\${BOARD_DLL}"
    !insertmacro BoardCheck "${CHECKER}" "${FOLDER}\${BOARD_DLL}"
    ${If} $0 != ${CHECK_FITS_SIMULATED}
      ClearErrors
      Rename "${FOLDER}\${BOARD_DLL}" "${TO}"
      ${If} ${Errors}
        !insertmacro StepFailed "${FOLDER}\${BOARD_DLL} could not be set aside as ${TO} (is it in use?): it stays where it is."
      ${EndIf}
      StrCpy ${OUT} "${TO}"
    ${EndIf}
  ${EndIf}
!macroend

; Puts a board DLL kept by KeepBoardDll (KEPT, "" for none) back in FOLDER.
!macro RestoreBoardDll FOLDER KEPT
  ${If} "${KEPT}" != ""
  ${AndIfNot} ${FileExists} "${FOLDER}\${BOARD_DLL}"
    CreateDirectory "${FOLDER}"
    ClearErrors
    Rename "${KEPT}" "${FOLDER}\${BOARD_DLL}"
    ${If} ${Errors}
      !insertmacro StepFailed "The board library ${KEPT} could not be put back as ${FOLDER}\${BOARD_DLL}: it stays under that name, and the next run of the installer or the uninstaller puts it back."
    ${EndIf}
  ${EndIf}
!macroend

; Puts back what a run cut off between setting a DLL aside and putting it
; back or in its final place left set aside, before anything else looks at
; the folder: in FOLDER, any <name>.kept or <name>.kept-<n> (the board DLL, a
; companion, whatever its extension), and beside it FOLDER.<name>.kept and
; .kept-<n> (the board DLL and its companions, kept there by an upgrade). A
; file goes back under its name where the folder has none of that name, or
; for the board DLL only our simulated board (told by CHECKER: the run cut
; off had installed it); beside a file of that name it stays, as a
; .previous name. Nothing is deleted but our simulated board.
!macro RestoreLeftKept CHECKER FOLDER
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  ; What a run cut off had staged is ours, a copy: it goes.
  ClearErrors
  FindFirst $4 $3 "${FOLDER}\*.staged"
  ${DoUntil} $3 == ""
    Delete "${FOLDER}\$3"
    DetailPrint "${FOLDER}\$3, which a run cut off had staged, is deleted."
    FindNext $4 $3
  ${Loop}
  FindClose $4
  ${GetParent} "${FOLDER}" $2
  ${GetFileName} "${FOLDER}" $8
  StrLen $8 $8
  IntOp $8 $8 + 1 ; "<the folder's name>."
  !insertmacro RestoreLeftKeptIn "${CHECKER}" "${FOLDER}" "${FOLDER}.*.kept*" $8
  StrCpy $2 "${FOLDER}"
  !insertmacro RestoreLeftKeptIn "${CHECKER}" "${FOLDER}" "${FOLDER}\*.kept*" 0
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
!macroend
; A part of RestoreLeftKept: the names PATTERN finds in $2, each a file set
; aside under its name, less its first SKIP characters, and .kept or
; .kept-<n>; names that end otherwise are no kept files, and stay.
!macro RestoreLeftKeptIn CHECKER FOLDER PATTERN SKIP
  ClearErrors
  FindFirst $4 $3 "${PATTERN}"
  ${DoUntil} $3 == ""
    ; The last ".kept" in the name, and what follows it: nothing, or -<n>.
    StrLen $6 $3
    ${Do}
      IntOp $6 $6 - 1
      StrCpy $7 $3 5 $6
      ${IfThen} $7 == ".kept" ${|} ${ExitDo} ${|}
    ${LoopUntil} $6 <= 0
    IntOp $7 $6 + 5
    StrCpy $7 $3 "" $7
    StrCpy $0 0
    ${If} $7 == ""
      StrCpy $0 1
    ${Else}
      StrCpy $1 $7 1
      StrCpy $7 $7 "" 1
      IntOp $5 $7 + 0
      ${If} $1 == "-"
      ${AndIf} $5 == $7
      ${AndIf} $5 > 1
        StrCpy $0 1
      ${EndIf}
    ${EndIf}
    StrCpy $5 ""
    ${If} $6 > ${SKIP}
      IntOp $5 $6 - ${SKIP}
      StrCpy $5 $3 $5 ${SKIP}
    ${EndIf}
    ${If} $0 == 1
    ${AndIf} $5 != ""
      !insertmacro RestoreKeptFile "${CHECKER}" "${FOLDER}"
    ${EndIf}
    FindNext $4 $3
  ${Loop}
  FindClose $4
!macroend
; A part of RestoreLeftKept: puts $2\$3, set aside, back as FOLDER\$5.
!macro RestoreKeptFile CHECKER FOLDER
  ${If} $5 == "${BOARD_DLL}"
  ${AndIf} ${FileExists} "${FOLDER}\$5"
    !insertmacro BoardCheck "${CHECKER}" "${FOLDER}\$5"
    ${If} $0 == ${CHECK_FITS_SIMULATED}
      ClearErrors
      Delete "${FOLDER}\$5"
      ${If} ${Errors}
        !insertmacro StepFailed "The simulated board ${FOLDER}\$5 could not be removed (is it in use?) to put back the board library $2\$3, which stays under that name."
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} ${FileExists} "${FOLDER}\$5"
    !insertmacro FreePreviousName "${FOLDER}" $5 $7
  ${Else}
    StrCpy $7 "${FOLDER}\$5"
    CreateDirectory "${FOLDER}"
  ${EndIf}
  ClearErrors
  Rename "$2\$3" $7
  ${If} ${Errors}
    !insertmacro StepFailed "$2\$3, which a run cut off had set aside, could not be put back as $7: nothing was changed."
  ${EndIf}
  DetailPrint "$2\$3, which a run cut off had set aside, is back as $7."
!macroend

; Ends the run, with EXIT_PROGRAM_RUNNING and nothing changed, while
; powermonitor.exe runs from FOLDER, whose files Windows would not let be
; replaced or removed; with a window the operator may close it and retry.
; A running program's file cannot be opened for writing.
!macro RefuseWhileRunning FOLDER
  Push $0
  ${Do}
    ${IfNot} ${FileExists} "${FOLDER}\powermonitor.exe"
      ${ExitDo}
    ${EndIf}
    ClearErrors
    FileOpen $0 "${FOLDER}\powermonitor.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      ${ExitDo}
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "The ${APP_NAME} is running from ${FOLDER}. Close it, then choose Retry; Cancel changes nothing." /SD IDCANCEL IDRETRY`
      SetErrorLevel ${EXIT_PROGRAM_RUNNING}
      Quit
    ${EndIf}
  ${Loop}
  Pop $0
!macroend

; Copies the companions of $BoardDll, the DLLs beside it that it needs
; ($Companions, one a line), over those of their names in the folder, which
; are kept under another name; one of the program's own files stays. Adds
; what it did to $BoardText. A companion that cannot be set aside or copied
; ends the run, the one that was there back in its place.
Function InstallCompanions
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  ${GetParent} $BoardDll $2
  StrCpy $3 ""
  StrCpy $4 0
  ${Do}
    StrCpy $5 $Companions 1 $4
    ${If} $5 == "$\r"
    ${OrIf} $5 == "$\n"
    ${OrIf} $5 == ""
      !insertmacro IsOwnFile $3 $6
      StrCpy $7 ""
      ${If} $3 == ""
      ${ElseIf} $6 == 1
        StrCpy $BoardText "$BoardText It needs $3, which is one of the program's own files: the program's stays."
      ${Else}
        !insertmacro StageCopy "$2\$3" "$INSTDIR\$3" "$3, which $BoardDll needs, could not be copied from $2 into $INSTDIR."
        ; Set aside while it is replaced, so that a run cut off leaves it for
        ; the next to put back; then kept under a .previous name.
        ${If} ${FileExists} "$INSTDIR\$3"
          !insertmacro FreeKeptName "$INSTDIR\$3" $7
          ClearErrors
          Rename "$INSTDIR\$3" $7
          ${If} ${Errors}
            Delete "$INSTDIR\$3.staged"
            !insertmacro StepFailed "$INSTDIR\$3 could not be set aside to make room for the $3 that $BoardDll needs (is it in use?): it stays."
          ${EndIf}
        ${EndIf}
        !insertmacro TakeStaged "$INSTDIR\$3"
        ${If} ${Errors}
          Delete "$INSTDIR\$3.staged"
          ${IfThen} $7 != "" ${|} Rename $7 "$INSTDIR\$3" ${|}
          !insertmacro StepFailed "$3, which $BoardDll needs, could not take its name in $INSTDIR."
        ${EndIf}
        ${If} $7 == ""
          StrCpy $BoardText "$BoardText With it, $3 from the same folder."
        ${Else}
          !insertmacro KeepAsPrevious $7 $3 $6
          StrCpy $BoardText "$BoardText With it, $3 from the same folder; the $3 that was there is kept as $6."
        ${EndIf}
      ${EndIf}
      StrCpy $3 ""
    ${Else}
      StrCpy $3 "$3$5"
    ${EndIf}
    ${IfThen} $5 == "" ${|} ${ExitDo} ${|}
    IntOp $4 $4 + 1
  ${Loop}
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
FunctionEnd

; Puts the chosen board library in place and sets $BoardText.
Function InstallBoardLibrary
  Push $0 ; and $1: KeepBoardDll's board-check
  Push $1
  Push $R9
  StrCpy $MovedAside ""
  ${If} $BoardChoice == maker
    !insertmacro StageCopy $BoardDll "$INSTDIR\${BOARD_DLL}" "$BoardDll could not be copied into $INSTDIR: the board library there stays."
  ${EndIf}
  ${If} $BoardChoice != keep
    !insertmacro FreeKeptName "$INSTDIR\${BOARD_DLL}" $R9
    !insertmacro KeepBoardDll "$PLUGINSDIR\board-check.exe" "$INSTDIR" $R9 $MovedAside
  ${EndIf}
  ${If} $BoardChoice == maker
    ; What is left in its place is our simulated board, or nothing.
    !insertmacro TakeStaged "$INSTDIR\${BOARD_DLL}"
    ${If} ${Errors}
      Delete "$INSTDIR\${BOARD_DLL}.staged"
      !insertmacro RestoreBoardDll "$INSTDIR" $MovedAside
      !insertmacro StepFailed "$BoardDll could not take its name in $INSTDIR: the board library there stays."
    ${EndIf}
    StrCpy $BoardText "The program uses the board maker's DLL, copied from $BoardDll."
    Call InstallCompanions
  ${ElseIf} $BoardChoice == keep
    StrCpy $BoardText "The program uses the board library already installed, $INSTDIR\${BOARD_DLL}."
  ${Else}
    SetOutPath $INSTDIR
    File "${INST_DIR}\simulated_board\${BOARD_DLL}"
    StrCpy $BoardText "The program uses the SIMULATED board: it reads and switches no hardware. To use the board, run this installer again and choose the board maker's DLL."
  ${EndIf}
  ${If} $MovedAside != ""
    !insertmacro KeepAsPrevious $MovedAside ${BOARD_DLL} $MovedAside
    StrCpy $BoardText "$BoardText The board library that was there is kept as $MovedAside."
  ${EndIf}
  DetailPrint $BoardText
  Pop $R9
  Pop $1
  Pop $0
FunctionEnd
