; The power monitor's Windows installer and uninstaller. The facts (names,
; version, architecture, paths) come from NSIS.template.in.
Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor ${COMPRESSOR}
; No file times in the installer, so that every build of a commit makes the
; same bytes; the installed files carry the time they are written.
SetDateSave off
; A file of ours that cannot be written ends the run (.onInstFailed), where
; NSIS's default, silently, is to skip it and report success.
AllowSkipFiles off

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh
!include nsDialogs.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${LABEL}"
!define START_MENU "$SMPROGRAMS\${LABEL}"
!define SIMULATED_LABEL "${APP_NAME} (${BITS}-bit, simulated board)"
; The longest string NSIS reads whole: a command line, or what a program says.
!define /math NSIS_MAX_STRLEN_LESS_ONE ${NSIS_MAX_STRLEN} - 1

Var BoardChoice    ; maker, keep, simulated, or recheck (DecideSilently)
Var BoardDll       ; the maker's DLL to copy, for "maker"
Var Companions     ; the DLLs beside it that it needs, one a line
Var Found          ; in the folder: none, simulated, fits or unfit
Var FoundSaid      ; what board-check said of it
Var MovedAside     ; where a replaced board DLL was kept
Var BoardText      ; what the finish page says
Var SwitchQuoted   ; 1 where the switch being read had quotes
Var FolderGiven    ; 1 where the command line names the folder (/D=)
Var RadioMaker     ; the board page's controls
Var RadioKeep
Var RadioSimulated
Var FileField
Var SetupLock      ; the handle of the lock of one run at a time, held to the end
Var FinishAfter    ; the uninstaller whose removal this copy finishes (/FINISH=)

Name "${LABEL}"
OutFile "${OUT_FILE}"
InstallDir "${INSTALL_ROOT}\${APP_NAME}"
; The 64-bit installer reads and writes the registry's 64-bit view, which
; InstallDirRegKey cannot: FindInstallation reads it there.
!if ${BITS} == 32
  InstallDirRegKey HKLM "${APP_KEY}" ""
!endif
BrandingText "${APP_NAME} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!include "${__FILEDIR__}\setuplock.nsh"
!include "${__FILEDIR__}\boardcheck.nsh"
!include "${__FILEDIR__}\switches.nsh"
!include "${__FILEDIR__}\boardlibrary.nsh"
!include "${__FILEDIR__}\boardpage.nsh"
!include "${__FILEDIR__}\upgrade.nsh"

!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_DIRECTORY
Page custom BoardPage BoardPageLeave
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$BoardText"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Stops before anything is written on a Windows the program cannot run on.
!macro RefuseThisWindows
  !if ${BITS} == 64
    ${IfNot} ${RunningX64}
      MessageBox MB_OK|MB_ICONSTOP "This is the 64-bit ${APP_NAME}, and this Windows is 32-bit: it cannot run it. Install ${OTHER_INSTALLER} instead." /SD IDOK
      SetErrorLevel ${EXIT_WINDOWS_REFUSED}
      Quit
    ${EndIf}
  !endif
  ReadRegStr $0 HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" "CurrentBuildNumber"
  ${If} $0 != ""
  ${AndIf} $0 < ${OLDEST_WINDOWS_BUILD}
    !if ${BITS} == 64
      MessageBox MB_OK|MB_ICONSTOP "This is the 64-bit ${APP_NAME}, made for ${OLDEST_WINDOWS} (build ${OLDEST_WINDOWS_BUILD}) or later, and this Windows is build $0. Install ${OTHER_INSTALLER} instead." /SD IDOK
    !else
      MessageBox MB_OK|MB_ICONSTOP "The ${APP_NAME} needs ${OLDEST_WINDOWS} (build ${OLDEST_WINDOWS_BUILD}) or later, and this Windows is build $0." /SD IDOK
    !endif
    SetErrorLevel ${EXIT_WINDOWS_REFUSED}
    Quit
  ${EndIf}
!macroend

Function .onInit
  StrCpy $BoardChoice ""
  Call ReadSwitches
  !insertmacro RefuseThisWindows
  !insertmacro TakeSetupLock
  !if ${BITS} == 64
    SetRegView 64
    Call FindInstallation
  !endif
  SetShellVarContext all
  Call ExtractBoardCheck
  ${If} ${Silent}
    Call RefuseAnotherFolder
    Call PrepareFolder
    Call DecideSilently
  ${EndIf}
FunctionEnd

; A silent run whose /D= names another folder than the one the program is
; installed in, with a board DLL there that is not our simulated board, ends
; with EXIT_INSTALLED_ELSEWHERE, nothing done: the upgrade would uninstall that
; installation, leave its board DLL behind, and install the simulated board
; here, reporting success.
Function RefuseAnotherFolder
  ${IfThen} $FolderGiven != 1 ${|} Return ${|}
  Push $0
  Push $1
  Push $2
  ReadRegStr $2 HKLM "${APP_KEY}" ""
  !if ${BITS} == 64
    ${If} $2 == ""
      SetRegView 32
      ReadRegStr $2 HKLM "${APP_KEY}" ""
      SetRegView 64
    ${EndIf}
  !endif
  ${If} $2 != ""
  ${AndIf} $2 != $INSTDIR
  ${AndIf} ${FileExists} "$2\${BOARD_DLL}"
    !insertmacro BoardCheck "$PLUGINSDIR\board-check.exe" "$2\${BOARD_DLL}"
    ${If} $0 != ${CHECK_FITS_SIMULATED}
      MessageBox MB_OK|MB_ICONSTOP "The ${APP_NAME} is installed in $2, with a board library that is not the simulated board, and /D= names $INSTDIR. Install into $2, or uninstall it first (its board library stays there)." /SD IDOK
      SetErrorLevel ${EXIT_INSTALLED_ELSEWHERE}
      Quit
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Before the board library is chosen: the program is not running from the
; folder, and a board DLL that a run cut off left set aside is back.
Function PrepareFolder
  !insertmacro RefuseWhileRunning $INSTDIR
  !insertmacro RestoreLeftKept "$PLUGINSDIR\board-check.exe" $INSTDIR
FunctionEnd

Section "-Install"
  SetShellVarContext all
  ; It may have been started again since the board page.
  !insertmacro RefuseWhileRunning $INSTDIR
  Call RemovePreviousVersion
  SetOutPath $INSTDIR
  File /r "${INST_DIR}\program\*.*"
  ${IfThen} $BoardChoice == recheck ${|} Call RecheckFolder ${|}
  Call InstallBoardLibrary

  StrCpy $R0 "${LABEL}"
  ${If} $BoardChoice == simulated
    StrCpy $R0 "${SIMULATED_LABEL}"
  ${EndIf}
  WriteRegStr HKLM "${APP_KEY}" "" $INSTDIR
  ; Written whole before it takes its name: a run cut off leaves no half an
  ; uninstaller for the next run to start, and one that cannot be written
  ; leaves the one there.
  ClearErrors
  WriteUninstaller "$INSTDIR\Uninstall.new.exe"
  ${If} ${Errors}
    !insertmacro StepFailed "The uninstaller could not be written as $INSTDIR\Uninstall.new.exe."
  ${EndIf}
  Delete "$INSTDIR\Uninstall.exe"
  ClearErrors
  Rename "$INSTDIR\Uninstall.new.exe" "$INSTDIR\Uninstall.exe"
  ${If} ${Errors}
    !insertmacro StepFailed "$INSTDIR\Uninstall.new.exe could not take its name, Uninstall.exe."
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" $R0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\powermonitor.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" $INSTDIR
  ; Run where it is (_?=), the uninstaller is waited for and its exit status
  ; reaches whoever ran it; without, NSIS starts a copy of it and returns 0 at once.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" _?=$INSTDIR'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
  ; No Modify or Repair buttons, which would do nothing.
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; One shortcut, named as the board library makes it.
  RMDir /r "${START_MENU}"
  CreateDirectory "${START_MENU}"
  CreateShortCut "${START_MENU}\$R0.lnk" "$INSTDIR\powermonitor.exe"
  CreateShortCut "${START_MENU}\Uninstall.lnk" "$INSTDIR\Uninstall.exe" "_?=$INSTDIR"
SectionEnd

; A file of ours that could not be written (AllowSkipFiles off).
Function .onInstFailed
  SetErrorLevel ${EXIT_STEP_FAILED}
FunctionEnd

Function un.onInit
  Call un.ReadSwitches
  !if ${BITS} == 64
    SetRegView 64
  !endif
  ${If} $FinishAfter != ""
    Call un.FinishRemoval
  ${EndIf}
  !insertmacro TakeSetupLockUnlessCallerHolds
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  !insertmacro RefuseWhileRunning $INSTDIR
  ; A board DLL that is not our simulated board stays where it is, whatever
  ; run before this one was cut off, and wherever this one is.
  !insertmacro RestoreLeftKept "$INSTDIR\board-check.exe" $INSTDIR
  !insertmacro FreeKeptName "$INSTDIR\${BOARD_DLL}" $R1
  !insertmacro KeepBoardDll "$INSTDIR\board-check.exe" "$INSTDIR" $R1 $R0
  !insertmacro DeleteInstalledFiles
  !insertmacro RestoreBoardDll "$INSTDIR" $R0
  Delete "$INSTDIR\Uninstall.new.exe"
  Call un.RemoveUninstaller
  RMDir "$INSTDIR"
  ${If} $R0 != ""
    MessageBox MB_OK|MB_ICONINFORMATION "The board library ${BOARD_DLL} is not the ${APP_NAME}'s own: it stays in $INSTDIR." /SD IDOK
  ${EndIf}

  RMDir /r "${START_MENU}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${APP_KEY}"
  DeleteRegKey /ifempty HKLM "Software\${VENDOR}"
SectionEnd

; Removes $INSTDIR\Uninstall.exe. Run where it is (_?=), as Add/Remove
; Programs runs it, so that its caller waits for it, this program is that
; file, which Windows does not let it delete, nor NSIS rename: a copy of it
; in Temp deletes it once this process has ended (FinishRemoval). The
; upgrade that runs it deletes it itself.
Function un.RemoveUninstaller
  ${If} $EXEDIR != $INSTDIR
    Delete "$INSTDIR\Uninstall.exe"
    Return
  ${EndIf}
  Push $0
  Push $1
  ReadEnvStr $0 ${SETUP_LOCK_HOLDER}
  ${If} $0 == ""
    GetTempFileName $0
    Delete $0
    CreateDirectory $0
    ClearErrors
    CopyFiles /SILENT "$EXEPATH" "$0\Uninstall.exe"
    ${IfNot} ${Errors}
      System::Call 'kernel32::GetCurrentProcessId() i .r1'
      Exec '"$0\Uninstall.exe" /S /FINISH=$1 _?=$INSTDIR'
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

!define SYNCHRONIZE 0x00100000
!define FINISH_WAIT_MILLISECONDS 60000
!define MOVEFILE_DELAY_UNTIL_REBOOT 4
; The copy that RemoveUninstaller starts: once the uninstaller that started
; it has ended, and no run of either installer is under way, it deletes
; $INSTDIR\Uninstall.exe and the folder if empty, unless an installation in
; that folder is recorded again (an install that ran in between wrote its own
; uninstaller there). Itself it leaves for Windows to delete when it next starts.
Function un.FinishRemoval
  System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i $FinishAfter) p .r0'
  ${If} $0 <> 0
    System::Call 'kernel32::WaitForSingleObject(p r0, i ${FINISH_WAIT_MILLISECONDS}) i .r1'
    System::Call 'kernel32::CloseHandle(p r0)'
  ${EndIf}
  !insertmacro TakeSetupLock
  ReadRegStr $0 HKLM "${APP_KEY}" ""
  ${If} $0 != $INSTDIR
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
  ${EndIf}
  System::Call 'kernel32::MoveFileExW(w "$EXEPATH", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT})'
  RMDir /REBOOTOK "$EXEDIR"
  Quit
FunctionEnd
