; The installer of Brevix for 64-bit Windows (NSIS 3, Unicode). scripts/windows-package.sh runs
; makensis with:
;   VERSION            the program's version (1.2.3)
;   OUTFILE            the installer to write
;   STAGE              the program folder to install (the portable zip's contents)
;   FILES              a folder with install-files.nsh and uninstall-files.nsh, the explicit
;                      lists of what is installed and what the uninstaller removes
;   ICON               brevix.ico
;   ESTIMATED_SIZE_KB  the installed size, for Windows' list of installed programs
;
; It installs into Program Files, adds a Start menu entry for all users and the entry in the list
; of installed programs, and copies the settings template to %ProgramData%\brevix\brevix.ini,
; the settings of every user, when there is none. /S installs silently. The uninstaller removes
; the program's files, the Start menu entry and the registry key; the settings (%ProgramData%\brevix,
; each user's %APPDATA%\brevix) and what the program wrote for its users (logs, layout file and
; journal in %LOCALAPPDATA%\brevix) stay.

; A 64-bit installer for a 64-bit program (also what runs under a 64-bit-only Wine).
Target amd64-unicode
Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Brevix"
; "Brevix 帳單修改": the name of the Start menu entry and of the installed program.
!define DISPLAY_NAME "Brevix 帳單修改"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brevix"

Name "${DISPLAY_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An earlier install's folder, unless /D= names another.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1028 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1028 "FileDescription" "${DISPLAY_NAME} ${VERSION} 安裝程式"
VIAddVersionKey /LANG=1028 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1028 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1028 "LegalCopyright" "Brevix"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The finish page offers no "run now": the program would run as the elevated installer's user.
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "TradChinese"
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${DISPLAY_NAME} 需要 64 位元的 Windows。$\r$\n${PRODUCT} needs a 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Brevix"
  SetShellVarContext all
  !include "${FILES}/install-files.nsh"
  ; The commented settings template; under the name brevix.ini beside brevix.exe it would make
  ; the installed folder a portable one.
  SetOutPath "$INSTDIR"
  File "/oname=brevix-template.ini" "${STAGE}/brevix.ini"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${DISPLAY_NAME}.lnk" "$INSTDIR\brevix.exe" "" "$INSTDIR\brevix.exe" 0

  ; The settings of every user of the workstation (%ProgramData%\brevix\brevix.ini; under the
  ; "all" context $APPDATA is ProgramData), from the template unless there is one: a user's own
  ; %APPDATA%\brevix\brevix.ini, when there is one, wins over it.
  ${IfNot} ${FileExists} "$APPDATA\brevix\brevix.ini"
    CreateDirectory "$APPDATA\brevix"
    CopyFiles /SILENT "$INSTDIR\brevix-template.ini" "$APPDATA\brevix\brevix.ini"
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${DISPLAY_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\brevix.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${DISPLAY_NAME}.lnk"
  !include "${FILES}/uninstall-files.nsh"
  Delete "$INSTDIR\brevix-template.ini"
  Delete "$INSTDIR\uninstall.exe"
  ; Not /r: a file someone put into the program's folder keeps it.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
