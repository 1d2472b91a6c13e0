; The KORVEL installer for 64-bit Windows. makensis builds it from what the
; Windows build installs (cmake/WindowsPackage.cmake, target korvel_setup),
; with these defines:
;   VERSION       the program's version, such as 1.5
;   VERSION_QUAD  the same in four numbers, for the version resource
;   STAGING       the folder the build was installed into
;   ICON          korvel.ico
;   OUTFILE       the installer to write
;   HOMEPAGE, BUGTRACKER  links for Apps & features, when the packager gave them
; "/S" installs without a window, "/D=FOLDER" (last) chooses the folder; the
; uninstaller takes "/S" too.

; A 64-bit installer: the programs are 64-bit, and a 32-bit stub would not
; even start where only 64-bit Windows programs run (Wine without wine32).
Target amd64-unicode
ManifestDPIAware true
; Program Files, the all-users Start menu and HKLM need an administrator.
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KORVEL"
!define PUBLISHER "The KORVEL developers"
!define MENU_FOLDER "$SMPROGRAMS\KORVEL"
; The Explorer's verb on folders, for the user who installs.
!define FOLDER_VERB_KEY "Software\Classes\Directory\shell\KORVEL"

Name "KORVEL ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KORVEL"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "KORVEL ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvel.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\$(GuideFile)"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "$(GuideShow)"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Japanese first: the window speaks Japanese, and a system in any language
; other than English gets the installer in Japanese.
!insertmacro MUI_LANGUAGE "Japanese"
!insertmacro MUI_LANGUAGE "English"

LangString GuideFile ${LANG_JAPANESE} "guide-ja.txt"
LangString GuideFile ${LANG_ENGLISH} "guide-en.txt"
LangString GuideShow ${LANG_JAPANESE} "使い方ガイドを表示する(&S)"
LangString GuideShow ${LANG_ENGLISH} "&Show the player's guide"
LangString FolderVerb ${LANG_JAPANESE} "KORVEL で譜面リストを作成"
LangString FolderVerb ${LANG_ENGLISH} "Open with KORVEL"

; The version resource of the installer itself, in both languages.
VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
!macro VERSION_KEYS LANGUAGE DESCRIPTION
  VIAddVersionKey /LANG=${LANGUAGE} "ProductName" "KORVEL"
  VIAddVersionKey /LANG=${LANGUAGE} "ProductVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANGUAGE} "FileVersion" "${VERSION}"
  VIAddVersionKey /LANG=${LANGUAGE} "FileDescription" "${DESCRIPTION}"
  VIAddVersionKey /LANG=${LANGUAGE} "CompanyName" "${PUBLISHER}"
  VIAddVersionKey /LANG=${LANGUAGE} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"
!macroend
!insertmacro VERSION_KEYS ${LANG_JAPANESE} "KORVEL セットアップ"
!insertmacro VERSION_KEYS ${LANG_ENGLISH} "KORVEL setup"

; The files are named one by one, here and in the uninstaller, so that it
; removes exactly these and never a file of the user's in a folder chosen
; for KORVEL.
Section "KORVEL"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGING}\korvel.exe"
  File "${STAGING}\korvel-list.exe"
  File "${STAGING}\guide-ja.txt"
  File "${STAGING}\guide-en.txt"
  File "${STAGING}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\KORVEL.lnk" "$INSTDIR\korvel.exe"
  CreateShortcut "${MENU_FOLDER}\KORVEL 使い方ガイド.lnk" "$INSTDIR\guide-ja.txt"
  CreateShortcut "${MENU_FOLDER}\KORVEL guide (English).lnk" "$INSTDIR\guide-en.txt"

  ; Apps & features (and Programs and Features) list KORVEL from this key.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "KORVEL"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvel.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  !ifdef HOMEPAGE
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  !endif
  !ifdef BUGTRACKER
    WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "${BUGTRACKER}"
  !endif

  ; A folder's context menu opens KORVEL on it, searched and listed at once.
  WriteRegStr HKCU "${FOLDER_VERB_KEY}" "" "$(FolderVerb)"
  WriteRegStr HKCU "${FOLDER_VERB_KEY}" "Icon" "$INSTDIR\korvel.exe,0"
  WriteRegStr HKCU "${FOLDER_VERB_KEY}\command" "" '"$INSTDIR\korvel.exe" "%1"'
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "${MENU_FOLDER}\KORVEL.lnk"
  Delete "${MENU_FOLDER}\KORVEL 使い方ガイド.lnk"
  Delete "${MENU_FOLDER}\KORVEL guide (English).lnk"
  RMDir "${MENU_FOLDER}"

  Delete "$INSTDIR\korvel.exe"
  Delete "$INSTDIR\korvel-list.exe"
  Delete "$INSTDIR\guide-ja.txt"
  Delete "$INSTDIR\guide-en.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: the user may have put pages of their own there.
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; What the programs kept for the user who uninstalls: the result cache in
  ; %LOCALAPPDATA%\KORVEL and the window's settings in HKCU\Software\KORVEL.
  ; Other users' own stay, as the uninstaller cannot reach them.
  SetShellVarContext current
  RMDir /r "$LOCALAPPDATA\KORVEL"
  DeleteRegKey HKCU "Software\KORVEL"
  DeleteRegKey HKCU "${FOLDER_VERB_KEY}"
SectionEnd
