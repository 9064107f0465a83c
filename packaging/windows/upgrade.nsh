; The upgrade: the previous version's uninstaller runs first, and whatever it
; does, the board DLL that is not ours stays where it was.

; Runs the previous version's uninstaller, keeping its board DLL in place
; whatever that uninstaller does with it (older ones deleted it). Where that
; uninstaller fails or is cancelled, the board DLL goes back, the previous
; version stays recorded where it was, and the run ends (EXIT_STEP_FAILED).
Function RemovePreviousVersion
  Push $0 ; and $1: KeepBoardDll's board-check
  Push $1
  Push $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "UninstallString"
  StrCpy $R4 ""
  !if ${BITS} == 64
    ; 64-bit installers of before recorded it in the 32-bit view: it moves
    ; to the 64-bit one, where this installer writes it anew.
    ${If} $R0 == ""
      SetRegView 32
      ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "UninstallString"
      SetRegView 64
      ${IfThen} $R0 != "" ${|} StrCpy $R4 32 ${|}
    ${EndIf}
  !endif
  StrCpy $R1 $R0 1
  ${If} $R1 == '"'
    StrCpy $R0 $R0 -1 1
  ${EndIf}
  ${If} $R0 == ""
  ${OrIfNot} ${FileExists} $R0
    Goto done
  ${EndIf}
  ${GetParent} $R0 $R1
  ${If} $R1 != $INSTDIR
    !insertmacro RefuseWhileRunning $R1
    !insertmacro RestoreLeftKept "$PLUGINSDIR\board-check.exe" $R1
  ${EndIf}
  ; Kept beside the folder, not in it, where no uninstaller of that folder
  ; reaches, however much of it it deletes.
  !insertmacro FreeKeptName "$R1.${BOARD_DLL}" $R3
  !insertmacro KeepBoardDll "$PLUGINSDIR\board-check.exe" $R1 $R3 $R2
  DetailPrint "Removing the previous version from $R1"
  ClearErrors
  ExecWait '"$R0" /S _?=$R1' $R3
  ; Testing the error flag clears it.
  ${IfThen} ${Errors} ${|} StrCpy $R3 "none: it could not be started" ${|}
  ${If} $R3 != 0
    !insertmacro RestoreBoardDll $R1 $R2
    !insertmacro StepFailed "The previous version's uninstaller, $R0, failed (exit status $R3): nothing of this version was installed, the previous version stays recorded, and the board library is in $R1."
  ${EndIf}
  !if ${BITS} == 64
    ${If} $R4 == 32
      SetRegView 32
      DeleteRegKey HKLM "${UNINSTALL_KEY}"
      DeleteRegKey HKLM "${APP_KEY}"
      DeleteRegKey /ifempty HKLM "Software\${VENDOR}"
      SetRegView 64
    ${EndIf}
  !endif
  Delete $R0
  !insertmacro RestoreBoardDll $R1 $R2
  RMDir $R1
done:
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
  Pop $1
  Pop $0
FunctionEnd


!if ${BITS} == 64
; The folder of the installation there is, unless the command line names one:
; in the registry's 64-bit view, or where 64-bit installers of before recorded
; it, in the 32-bit view.
Function FindInstallation
  ${IfThen} $FolderGiven == 1 ${|} Return ${|}
  Push $0
  ReadRegStr $0 HKLM "${APP_KEY}" ""
  ${If} $0 == ""
    SetRegView 32
    ReadRegStr $0 HKLM "${APP_KEY}" ""
    SetRegView 64
  ${EndIf}
  ${IfThen} $0 != "" ${|} StrCpy $INSTDIR $0 ${|}
  Pop $0
FunctionEnd
!endif
