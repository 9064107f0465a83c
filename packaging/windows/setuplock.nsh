; One run at a time: the installers of both architectures and their
; uninstallers take one lock before they look at the folder, and hold it for
; as long as they run. Every run sets the operator's board DLL aside and puts
; it back; two at once would each take the other's for their own. A run that
; was cut off leaves the lock abandoned, and the next takes it as free.

!define SETUP_LOCK "Global\Orvane9PowerMonitorSetup"
; Set by the upgrade, to its process id, for the previous version's
; uninstaller that it runs while it holds the lock: that uninstaller does not
; wait for its own caller.
!define SETUP_LOCK_HOLDER "ORVANE9_SETUP_LOCK_HOLDER"
!define WAIT_ABANDONED 128
; How long a silent run waits for another to finish before it gives up: an
; uninstaller's copy deleting it takes a moment after it has ended.
!define SILENT_LOCK_WAIT_MILLISECONDS 10000
; PROCESS_BASIC_INFORMATION: six pointer-sized fields, the parent's id last.
!define /math PROCESS_BASIC_INFORMATION_SIZE ${NSIS_PTR_SIZE} * 6

; Takes the lock; while another run holds it, asks to retry (with a window)
; or, silently, waits a while and then ends the run with EXIT_BUSY, nothing done.
!macro TakeSetupLock
  Push $0
  Push $1
  Push $2
  StrCpy $2 0
  ${IfThen} ${Silent} ${|} StrCpy $2 ${SILENT_LOCK_WAIT_MILLISECONDS} ${|}
  ${Do}
    System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${SETUP_LOCK}") p .r0'
    StrCpy $1 -1
    ${If} $0 <> 0
      System::Call 'kernel32::WaitForSingleObject(p r0, i r2) i .r1'
    ${EndIf}
    ${If} $1 = 0
    ${OrIf} $1 = ${WAIT_ABANDONED}
      StrCpy $SetupLock $0
      ${ExitDo}
    ${EndIf}
    ${If} $0 <> 0
      System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Another installer or uninstaller of the ${APP_NAME} is running. Let it finish, then choose Retry; Cancel changes nothing." /SD IDCANCEL IDRETRY`
      SetErrorLevel ${EXIT_BUSY}
      Quit
    ${EndIf}
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
!macroend

; The uninstaller takes the lock unless the process that started it, an
; upgrade, holds it.
!macro TakeSetupLockUnlessCallerHolds
  Push $0
  Push $1
  Push $2
  ReadEnvStr $0 ${SETUP_LOCK_HOLDER}
  StrCpy $1 ""
  ${If} $0 != ""
    System::Alloc ${PROCESS_BASIC_INFORMATION_SIZE}
    Pop $2
    System::Call 'ntdll::NtQueryInformationProcess(p -1, i 0, p r2, i ${PROCESS_BASIC_INFORMATION_SIZE}, p 0) i .r1'
    ${If} $1 = 0
      System::Call '*$2(p, p, p, p, p, p .r1)'
    ${Else}
      StrCpy $1 ""
    ${EndIf}
    System::Free $2
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 != $1
    !insertmacro TakeSetupLock
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
!macroend

; Runs COMMAND and waits for it, telling it that this process holds the lock;
; OUT is its exit status, or says that it could not be started.
!macro ExecWaitHoldingLock COMMAND OUT
  Push $0
  System::Call 'kernel32::GetCurrentProcessId() i .r0'
  System::Call 'kernel32::SetEnvironmentVariableW(w "${SETUP_LOCK_HOLDER}", w r0)'
  Pop $0
  ClearErrors
  ExecWait `${COMMAND}` ${OUT}
  ; Testing the error flag clears it.
  ${IfThen} ${Errors} ${|} StrCpy ${OUT} "none: it could not be started" ${|}
  System::Call 'kernel32::SetEnvironmentVariableW(w "${SETUP_LOCK_HOLDER}", p 0)'
!macroend
