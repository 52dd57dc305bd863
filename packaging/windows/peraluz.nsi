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
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; Every file the program loads. The uninstaller removes exactly these.
!macro PERALUZ_FILES DO
  !insertmacro ${DO} "" "peraluz.exe"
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

Section "Peraluz"
  SetShellVarContext all
  !insertmacro PERALUZ_FILES INSTALL_FILE

  ; The school's own settings: written once, then never replaced.
  SetOutPath "$INSTDIR"
  ${IfNot} ${FileExists} "$INSTDIR\peraluz.ini"
    File "/oname=peraluz.ini" "${STAGE}\peraluz.ini.exemplo"
  ${EndIf}

  WriteUninstaller "$INSTDIR\desinstalar.exe"
  CreateShortcut "$SMPROGRAMS\Peraluz.lnk" "$INSTDIR\peraluz.exe"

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
  !insertmacro PERALUZ_FILES REMOVE_FILE
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\styles"
  RMDir "$INSTDIR\plugin"
  RMDir "$INSTDIR\translations"
  Delete "$SMPROGRAMS\Peraluz.lnk"
  Delete "$INSTDIR\desinstalar.exe"
  ; peraluz.ini, sys.txt and banco.txt stay, and with them the folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
