; The upgrade: the previous version's uninstaller runs first, and whatever it
; does, the board DLL that is not ours and its companions stay where they were.

; Sets the companions of the board DLL in FOLDER ($R1) aside beside the
; folder, as FOLDER.<name>.kept, where an uninstaller that deletes every file
; of its folder does not reach them; RestoreLeftKept puts them back. One that
; cannot be set aside ends the run, those set aside back in place.
Function KeepCompanionsBeside
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  ${IfNot} ${FileExists} "$R1\${BOARD_DLL}"
    Goto done
  ${EndIf}
  !insertmacro RunBoardCheck "$PLUGINSDIR\board-check.exe" '--companions "$R1\${BOARD_DLL}"'
  ; A board DLL whose companions cannot be listed is kept by itself.
  ${If} $0 != ${CHECK_FITS}
    Goto done
  ${EndIf}
  StrCpy $2 ""
  StrCpy $3 0
  ${Do}
    StrCpy $4 $1 1 $3
    ${If} $4 == "$\r"
    ${OrIf} $4 == "$\n"
    ${OrIf} $4 == ""
      !insertmacro IsOwnFile $2 $5
      ${If} $2 != ""
      ${AndIf} $5 != 1
      ${AndIf} ${FileExists} "$R1\$2"
        !insertmacro FreeKeptName "$R1.$2" $5
        ClearErrors
        Rename "$R1\$2" $5
        ${If} ${Errors}
          !insertmacro RestoreLeftKept "$PLUGINSDIR\board-check.exe" $R1
          !insertmacro StepFailed "$R1\$2, which the board DLL needs, could not be set aside as $5 (is it in use?): nothing was changed."
        ${EndIf}
      ${EndIf}
      StrCpy $2 ""
    ${Else}
      StrCpy $2 "$2$4"
    ${EndIf}
    ${IfThen} $4 == "" ${|} ${ExitDo} ${|}
    IntOp $3 $3 + 1
  ${Loop}
done:
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Runs the previous version's uninstaller, keeping its board DLL and the
; DLL's companions in place whatever that uninstaller does with them (older
; ones deleted the board DLL; one that deletes every file of its folder would
; take the companions). Where that uninstaller fails or is cancelled, they go
; back, the previous version stays recorded where it was, and the run ends
; (EXIT_STEP_FAILED).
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
  ; The uninstaller's path, quoted or not; the switches after it are this
  ; run's own.
  StrCpy $R1 $R0 1
  ${If} $R1 == '"'
    StrCpy $R0 $R0 "" 1
    StrCpy $R1 0
    ${Do}
      StrCpy $R2 $R0 1 $R1
      ${If} $R2 == '"'
      ${OrIf} $R2 == ""
        ${ExitDo}
      ${EndIf}
      IntOp $R1 $R1 + 1
    ${Loop}
    StrCpy $R0 $R0 $R1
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
  Call KeepCompanionsBeside
  !insertmacro FreeKeptName "$R1.${BOARD_DLL}" $R3
  !insertmacro KeepBoardDll "$PLUGINSDIR\board-check.exe" $R1 $R3 $R2
  DetailPrint "Removing the previous version from $R1"
  !insertmacro ExecWaitHoldingLock '"$R0" /S _?=$R1' $R3
  ${If} $R3 != 0
    !insertmacro RestoreLeftKept "$PLUGINSDIR\board-check.exe" $R1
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
  !insertmacro RestoreLeftKept "$PLUGINSDIR\board-check.exe" $R1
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
