; The Peraluz installer for 64-bit Windows, made by scripts/windows:
;
;   makensis -DVERSION=1.1.0 -DSTAGE=<folder> -DOUTFILE=<PeraluzSetup-1.1.0.exe> peraluz.nsi
;
; STAGE holds what goes into the installation folder, laid out as installed.
; Silent with /S; the uninstaller too ("desinstalar.exe" /S).

; A 64-bit installer for the 64-bit program (Debian's nsis has the stubs).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef VERSION | STAGE | OUTFILE
  !error "defina VERSION, STAGE e OUTFILE (veja scripts/windows)"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Peraluz"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "WinVer.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

Name "Peraluz ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Peraluz"
; An upgrade goes where the earlier version went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1046 "ProductName" "Peraluz"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do Peraluz"
VIAddVersionKey /LANG=1046 "LegalCopyright" "Peraluz"

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckInstallFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\peraluz.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "O Peraluz precisa do Windows de 64 bits." /SD IDOK
    Abort
  ${EndIf}
  ; Qt 6, which the program is made with, runs on Windows 10 and later: on
  ; an older one the program would only fail with a missing DLL.
  ${IfNot} ${AtLeastWin10}
    MessageBox MB_OK|MB_ICONSTOP "O Peraluz precisa do Windows 10 ou mais novo." /SD IDOK
    SetErrorLevel 2
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; Every file the program loads. The uninstaller removes exactly these.
!macro PERALUZ_FILES DO
  !insertmacro ${DO} "" "peraluz.exe"
  !insertmacro ${DO} "" "peraluz-ciclo.exe"
  !insertmacro ${DO} "" "Qt6Core.dll"
  !insertmacro ${DO} "" "Qt6Gui.dll"
  !insertmacro ${DO} "" "Qt6Widgets.dll"
  !insertmacro ${DO} "" "libmariadb.dll"
  !insertmacro ${DO} "" "libstdc++-6.dll"
  !insertmacro ${DO} "" "libgcc_s_seh-1.dll"
  !insertmacro ${DO} "" "libwinpthread-1.dll"
  !insertmacro ${DO} "platforms" "qwindows.dll"
  !insertmacro ${DO} "platforms" "qoffscreen.dll"
  !insertmacro ${DO} "styles" "qwindowsvistastyle.dll"
  !insertmacro ${DO} "plugin" "caching_sha2_password.dll"
  !insertmacro ${DO} "plugin" "sha256_password.dll"
  !insertmacro ${DO} "plugin" "client_ed25519.dll"
  !insertmacro ${DO} "translations" "qtbase_pt_BR.qm"
!macroend

!macro INSTALL_FILE FOLDER NAME
  SetOutPath "$INSTDIR\${FOLDER}"
  File "${STAGE}\${FOLDER}\${NAME}"
!macroend

!macro REMOVE_FILE FOLDER NAME
  Delete "$INSTDIR\${FOLDER}\${NAME}"
!macroend

!macro PERALUZ_MOVE_SETTING NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}"
  ${AndIfNot} ${FileExists} "$0\${NAME}"
    Rename "$INSTDIR\${NAME}" "$0\${NAME}"
  ${EndIf}
!macroend

; One line of the hourly task's definition, into the file open in $R9.
!macro TASK_LINE TEXT
  FileWriteUTF16LE $R9 `${TEXT}$\r$\n`
!macroend

; The hourly task, as the Task Scheduler's own XML, kept beside the program
; (an administrator may register it again from there) and registered as
; "Peraluz", over the one an earlier version made. It runs as SYSTEM at the
; same minute every hour, a minute each machine draws once, so that the
; schools do not all reach the cloud at once. An hour missed while the
; machine was off runs as soon as it is back; a run still going when the
; next one is due is left alone, and one that hangs ends before the hour is
; over. cmd appends what the run writes to the log and, since
; peraluz-ciclo.exe is a console program, waits for it and ends with its
; exit code: "Último Resultado da Execução" is the program's own.
; $0 is the school's folder in ProgramData.
Function WriteHourlyTask
  ; The minute stays the one drawn at the first installation.
  ClearErrors
  ReadRegDWORD $R1 HKLM "${UNINSTALL_KEY}" "MinutoDaTarefa"
  ${If} ${Errors}
  ${OrIf} $R1 > 59
    System::Call 'advapi32::SystemFunction036(*i .R1, i 4) i .R2'
    ${If} $R2 == 0
      ; No random bytes: the clock's milliseconds since start-up will do.
      System::Call 'kernel32::GetTickCount() i .R1'
    ${EndIf}
    IntOp $R1 $R1 & 0x7FFFFFFF
    IntOp $R1 $R1 % 60
  ${EndIf}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "MinutoDaTarefa" $R1
  IntFmt $R2 "%02d" $R1
  ; From today, at that minute past midnight, every hour.
  ${GetTime} "" "L" $R3 $R4 $R5 $R6 $R7 $R8 $R0
  ; Paths may hold "&", which XML escapes.
  ${WordReplace} "$INSTDIR" "&" "&amp;" "+" $R6
  ${WordReplace} "$0" "&" "&amp;" "+" $R7

  FileOpen $R9 "$INSTDIR\peraluz-tarefa.xml" w
  FileWriteUTF16LE /BOM $R9 `<?xml version="1.0" encoding="UTF-16"?>$\r$\n`
  !insertmacro TASK_LINE `<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">`
  !insertmacro TASK_LINE `  <RegistrationInfo>`
  !insertmacro TASK_LINE `    <Author>Peraluz</Author>`
  !insertmacro TASK_LINE `    <Description>Publica os dados da escola para o aplicativo dos responsáveis, de hora em hora (Peraluz ${VERSION}). O log fica em $R7\logs\peraluz.log.</Description>`
  !insertmacro TASK_LINE `    <URI>\Peraluz</URI>`
  !insertmacro TASK_LINE `  </RegistrationInfo>`
  !insertmacro TASK_LINE `  <Triggers>`
  !insertmacro TASK_LINE `    <TimeTrigger>`
  !insertmacro TASK_LINE `      <Repetition>`
  !insertmacro TASK_LINE `        <Interval>PT1H</Interval>`
  !insertmacro TASK_LINE `        <StopAtDurationEnd>false</StopAtDurationEnd>`
  !insertmacro TASK_LINE `      </Repetition>`
  !insertmacro TASK_LINE `      <StartBoundary>$R5-$R4-$R3T00:$R2:00</StartBoundary>`
  !insertmacro TASK_LINE `      <Enabled>true</Enabled>`
  !insertmacro TASK_LINE `    </TimeTrigger>`
  !insertmacro TASK_LINE `  </Triggers>`
  !insertmacro TASK_LINE `  <Principals>`
  !insertmacro TASK_LINE `    <Principal id="Author">`
  !insertmacro TASK_LINE `      <UserId>S-1-5-18</UserId>`
  !insertmacro TASK_LINE `      <RunLevel>HighestAvailable</RunLevel>`
  !insertmacro TASK_LINE `    </Principal>`
  !insertmacro TASK_LINE `  </Principals>`
  !insertmacro TASK_LINE `  <Settings>`
  !insertmacro TASK_LINE `    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>`
  !insertmacro TASK_LINE `    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>`
  !insertmacro TASK_LINE `    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>`
  !insertmacro TASK_LINE `    <AllowHardTerminate>true</AllowHardTerminate>`
  !insertmacro TASK_LINE `    <StartWhenAvailable>true</StartWhenAvailable>`
  !insertmacro TASK_LINE `    <RunOnlyIfNetworkAvailable>false</RunOnlyIfNetworkAvailable>`
  !insertmacro TASK_LINE `    <IdleSettings>`
  !insertmacro TASK_LINE `      <StopOnIdleEnd>false</StopOnIdleEnd>`
  !insertmacro TASK_LINE `      <RestartOnIdle>false</RestartOnIdle>`
  !insertmacro TASK_LINE `    </IdleSettings>`
  !insertmacro TASK_LINE `    <AllowStartOnDemand>true</AllowStartOnDemand>`
  !insertmacro TASK_LINE `    <Enabled>true</Enabled>`
  !insertmacro TASK_LINE `    <Hidden>false</Hidden>`
  !insertmacro TASK_LINE `    <RunOnlyIfIdle>false</RunOnlyIfIdle>`
  !insertmacro TASK_LINE `    <WakeToRun>false</WakeToRun>`
  !insertmacro TASK_LINE `    <ExecutionTimeLimit>PT50M</ExecutionTimeLimit>`
  !insertmacro TASK_LINE `    <Priority>7</Priority>`
  !insertmacro TASK_LINE `  </Settings>`
  !insertmacro TASK_LINE `  <Actions Context="Author">`
  !insertmacro TASK_LINE `    <Exec>`
  !insertmacro TASK_LINE `      <Command>$SYSDIR\cmd.exe</Command>`
  !insertmacro TASK_LINE `      <Arguments>/d /c ""$R6\peraluz-ciclo.exe" --ciclo &gt;&gt;"$R7\logs\peraluz.log" 2&gt;&amp;1"</Arguments>`
  !insertmacro TASK_LINE `      <WorkingDirectory>$R6</WorkingDirectory>`
  !insertmacro TASK_LINE `    </Exec>`
  !insertmacro TASK_LINE `  </Actions>`
  !insertmacro TASK_LINE `</Task>`
  FileClose $R9

  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Create /XML "$INSTDIR\peraluz-tarefa.xml" /TN Peraluz /F'
  Pop $R1
  ${If} $R1 != 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "Não foi possível criar a tarefa agendada do Peraluz (schtasks terminou com $R1). Num Prompt de Comando aberto como administrador, crie-a com:$\r$\n$\r$\nschtasks /Create /XML $\"$INSTDIR\peraluz-tarefa.xml$\" /TN Peraluz /F" /SD IDOK
    ; An unattended installation tells its script that the task is missing.
    SetErrorLevel 3
  ${EndIf}
FunctionEnd

; A line of the installation's record, ProgramData\Peraluz\logs\instalacao.log
; (UTF-16, as Notepad opens it), and of the installer's own details.
Function WriteInstallLog
  Exch $R0
  Push $R1
  ${If} ${FileExists} "$0\logs\instalacao.log"
    FileOpen $R1 "$0\logs\instalacao.log" a
    FileSeek $R1 0 END
  ${Else}
    FileOpen $R1 "$0\logs\instalacao.log" w
    FileWriteUTF16LE /BOM $R1 ""
  ${EndIf}
  FileWriteUTF16LE $R1 "Peraluz ${VERSION}: $R0$\r$\n"
  FileClose $R1
  DetailPrint $R0
  Pop $R1
  Pop $R0
FunctionEnd

!macro INSTALL_LOG TEXT
  Push `${TEXT}`
  Call WriteInstallLog
!macroend

; 1 on the stack when the file's owner is the administrators or the system
; (what an installer or a program run as administrator leaves), else 0.
Function OwnedByTheAdministrators
  Exch $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  StrCpy $R4 0
  ; SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION
  System::Call 'advapi32::GetNamedSecurityInfoW(w R0, i 1, i 1, *p .R1, p 0, p 0, p 0, *p .R2) i .R3'
  ${If} $R3 == 0
    ; WinBuiltinAdministratorsSid, WinLocalSystemSid
    System::Call 'advapi32::IsWellKnownSid(p R1, i 26) i .R3'
    ${If} $R3 != 0
      StrCpy $R4 1
    ${EndIf}
    System::Call 'advapi32::IsWellKnownSid(p R1, i 22) i .R3'
    ${If} $R3 != 0
      StrCpy $R4 1
    ${EndIf}
    System::Call 'kernel32::LocalFree(p R2)'
  ${EndIf}
  StrCpy $R0 $R4
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Exch $R0
FunctionEnd

; C:\bkp, which any user may create and write in, is where the management
; system keeps its sys.txt and banco.txt. One is copied into ProgramData,
; where the hourly task reads it, only when ProgramData has none and the
; file is the administrators' or the system's; what was copied, and what
; was not and why, goes to the installation's record.
!macro PERALUZ_COPY_FROM_BKP NAME
  ${If} ${FileExists} "C:\bkp\${NAME}"
  ${AndIfNot} ${FileExists} "$0\${NAME}"
    Push "C:\bkp\${NAME}"
    Call OwnedByTheAdministrators
    Pop $1
    ${If} $1 == 1
      CopyFiles /SILENT "C:\bkp\${NAME}" "$0\${NAME}"
      !insertmacro INSTALL_LOG "C:\bkp\${NAME} copiado para $0\${NAME}."
    ${Else}
      !insertmacro INSTALL_LOG "C:\bkp\${NAME} não foi copiado para $0: o dono do arquivo não é o grupo Administradores nem o sistema, e qualquer usuário pode criar C:\bkp. A janela ainda o lê, com um aviso; a tarefa agendada, não. Para usá-lo, copie-o num Prompt de Comando aberto como administrador: copy $\"C:\bkp\${NAME}$\" $\"$0\${NAME}$\""
    ${EndIf}
  ${EndIf}
!macroend

; Whether the folder chosen may hold the program that the hourly task runs as
; SYSTEM: inside Program Files, as Windows keeps it; or a folder directly at
; a drive's root, whose rights the installer makes those of Program Files.
; Anywhere deeper, whoever may rename a folder on the way could put another
; program in its place. 1 on the stack when it may, else 0.
Function InstallFolderAllowed
  Push $R1
  Push $R2
  StrLen $R1 "$PROGRAMFILES64\"
  StrCpy $R2 "$INSTDIR\" $R1
  ${If} $R2 == "$PROGRAMFILES64\"
    StrCpy $R1 1
  ${Else}
    ${GetParent} "$INSTDIR" $R2
    StrLen $R1 $R2
    StrCpy $R2 $R2 1 1
    ${If} $R1 == 2
    ${AndIf} $R2 == ":"
      StrCpy $R1 1
    ${Else}
      StrCpy $R1 0
    ${EndIf}
  ${EndIf}
  Pop $R2
  Exch $R1
FunctionEnd

!define REFUSED_FOLDER "O Peraluz não pode ser instalado em $INSTDIR: a tarefa agendada roda como SYSTEM o que estiver nessa pasta, e numa pasta fora de Arquivos de Programas outros usuários poderiam trocar os arquivos. Escolha uma pasta dentro de $PROGRAMFILES64 ou direto na raiz de uma unidade (como D:\Peraluz)."

Function CheckInstallFolder
  Call InstallFolderAllowed
  Pop $R0
  ${If} $R0 != 1
    MessageBox MB_OK|MB_ICONSTOP "${REFUSED_FOLDER}" /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

; Outside Program Files, the folder's rights are made those of Program Files:
; the administrators own it, they and the system change it, the users read
; and run it, and nothing else stays. Refused when they cannot be set.
Function SecureInstallFolder
  Call InstallFolderAllowed
  Pop $R0
  ${If} $R0 != 1
    MessageBox MB_OK|MB_ICONSTOP "${REFUSED_FOLDER}" /SD IDOK
    SetErrorLevel 4
    Quit
  ${EndIf}
  StrLen $R1 "$PROGRAMFILES64\"
  StrCpy $R2 "$INSTDIR\" $R1
  ${If} $R2 == "$PROGRAMFILES64\"
    Return
  ${EndIf}
  CreateDirectory "$INSTDIR"
  nsExec::Exec 'icacls "$INSTDIR" /setowner *S-1-5-32-544 /T /C /Q'
  Pop $R1
  nsExec::Exec 'icacls "$INSTDIR" /reset /T /C /Q'
  Pop $R2
  nsExec::Exec 'icacls "$INSTDIR" /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F *S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX'
  Pop $R3
  ${If} $R1 != 0
  ${OrIf} $R2 != 0
  ${OrIf} $R3 != 0
    MessageBox MB_OK|MB_ICONSTOP "Não foi possível dar a $INSTDIR as permissões de Arquivos de Programas (icacls terminou com $R1, $R2, $R3). Escolha uma pasta dentro de $PROGRAMFILES64." /SD IDOK
    SetErrorLevel 4
    Quit
  ${EndIf}
FunctionEnd

Section "Peraluz"
  SetShellVarContext all
  Call SecureInstallFolder

  ; The school's own files (peraluz.ini, sys.txt, banco.txt, and the logs of
  ; the hourly task) live in ProgramData\Peraluz, where only the
  ; administrators and the system write and the local group Peraluz reads:
  ; the hourly task runs as SYSTEM, and whoever could change them would
  ; choose the servers that receive both passwords.
  StrCpy $0 "$APPDATA\Peraluz"
  CreateDirectory "$0\logs"
  nsExec::Exec 'net localgroup Peraluz /add /comment:"Quem pode ler a configuração do Peraluz"'
  Pop $1
  ; Any user may create the folder before the first installation, and would
  ; stay its owner, with entries of their own: the administrators become
  ; the owner of it and of all it holds, every entry goes, and the
  ; administrators and the system get theirs first, on their own: should
  ; the group be missing, the folder is still theirs alone.
  nsExec::Exec 'icacls "$0" /setowner *S-1-5-32-544 /T /C /Q'
  Pop $1
  nsExec::Exec 'icacls "$0" /reset /T /C /Q'
  Pop $2
  nsExec::Exec 'icacls "$0" /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F *S-1-5-18:(OI)(CI)F'
  Pop $3
  ${If} $1 != 0
  ${OrIf} $2 != 0
  ${OrIf} $3 != 0
    MessageBox MB_OK|MB_ICONSTOP "Não foi possível deixar $0 só com os administradores e o sistema (icacls terminou com $1, $2, $3). Confira a pasta com: icacls $\"$0$\"" /SD IDOK
    SetErrorLevel 4
    Quit
  ${EndIf}
  nsExec::Exec 'icacls "$0" /grant:r Peraluz:(OI)(CI)RX'
  Pop $1
  !insertmacro PERALUZ_FILES INSTALL_FILE
  ; An earlier version kept them in the program's folder: moved, never
  ; over a file already here.
  !insertmacro PERALUZ_MOVE_SETTING "peraluz.ini"
  !insertmacro PERALUZ_MOVE_SETTING "sys.txt"
  !insertmacro PERALUZ_MOVE_SETTING "banco.txt"
  ; The hourly task never reads C:\bkp, which any user may create: its
  ; sys.txt and banco.txt are copied here, when they are the
  ; administrators', and stay there for the window.
  !insertmacro PERALUZ_COPY_FROM_BKP "sys.txt"
  !insertmacro PERALUZ_COPY_FROM_BKP "banco.txt"
  ; The school's own settings: written once, then never replaced.
  SetOutPath "$0"
  ${IfNot} ${FileExists} "$0\peraluz.ini"
    File "/oname=peraluz.ini" "${STAGE}\peraluz.ini.exemplo"
  ${EndIf}
  ; What was moved or copied takes the folder's access list, and the
  ; administrators own it all.
  nsExec::Exec 'icacls "$0\*" /reset /T /C /Q'
  Pop $1
  nsExec::Exec 'icacls "$0" /setowner *S-1-5-32-544 /T /C /Q'
  Pop $1
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\desinstalar.exe"
  Call WriteHourlyTask

  ; The Start menu: the window; the check of the settings, in a console
  ; that waits for Enter; and the settings in Notepad, as administrator,
  ; since only administrators write in ProgramData\Peraluz.
  Delete "$SMPROGRAMS\Peraluz.lnk"
  CreateDirectory "$SMPROGRAMS\Peraluz"
  CreateShortcut "$SMPROGRAMS\Peraluz\Peraluz.lnk" "$INSTDIR\peraluz.exe"
  CreateShortcut "$SMPROGRAMS\Peraluz\Testar conexões.lnk" "$INSTDIR\peraluz-ciclo.exe" "--testar --pausa"
  CreateShortcut "$SMPROGRAMS\Peraluz\Editar configuração.lnk" "$WINDIR\notepad.exe" '"$0\peraluz.ini"' \
    "$INSTDIR\peraluz.exe" 0
  ; "Executar como administrador" is a bit of the shortcut's flags
  ; (RunAsUser, 0x2000 in the 32 bits at offset 0x14), which CreateShortcut
  ; does not set.
  FileOpen $1 "$SMPROGRAMS\Peraluz\Editar configuração.lnk" a
  FileSeek $1 0x15 SET
  FileReadByte $1 $2
  IntOp $2 $2 | 0x20
  FileSeek $1 0x15 SET
  FileWriteByte $1 $2
  FileClose $1

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Peraluz"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Peraluz"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\peraluz.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; The task first, so that no run starts while the files go.
  nsExec::ExecToLog '"$SYSDIR\schtasks.exe" /Delete /TN Peraluz /F'
  Pop $1
  Delete "$INSTDIR\peraluz-tarefa.xml"
  !insertmacro PERALUZ_FILES REMOVE_FILE
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\styles"
  RMDir "$INSTDIR\plugin"
  RMDir "$INSTDIR\translations"
  Delete "$SMPROGRAMS\Peraluz\Peraluz.lnk"
  Delete "$SMPROGRAMS\Peraluz\Testar conexões.lnk"
  Delete "$SMPROGRAMS\Peraluz\Editar configuração.lnk"
  RMDir "$SMPROGRAMS\Peraluz"
  Delete "$SMPROGRAMS\Peraluz.lnk"
  Delete "$INSTDIR\desinstalar.exe"
  ; The school's files in ProgramData\Peraluz stay, and so do a peraluz.ini,
  ; sys.txt and banco.txt left in the program's folder, with the folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
