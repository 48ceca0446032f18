; The installer for schools: per machine, into Program Files, with a Start-menu
; entry and an uninstall entry. An administrator deploys it silently with
;   zorivek-1.00-windows-x64-setup.exe /S
; and removes it with "uninstall.exe /S" from the folder it installed into.
; makensis -DSTAGE=<portable folder> -DFILES=<file list> -DICON=<.ico> -DOUT=<setup.exe>
;          -DVERSION=1.00 -DVERSION_QUAD=1.0.0.0 zorivek.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorivek"

Name "Зоривек"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Зоривек"
BrandingText "Зоривек ${VERSION}"

VIProductVersion ${VERSION_QUAD}
VIFileVersion ${VERSION_QUAD}
VIAddVersionKey /LANG=1049 ProductName "Зоривек"
VIAddVersionKey /LANG=1049 FileDescription "Установка Зоривека, кроссворда по физике"
VIAddVersionKey /LANG=1049 CompanyName "Разработчики Зоривека"
VIAddVersionKey /LANG=1049 LegalCopyright "© Разработчики Зоривека, лицензия MIT"
VIAddVersionKey /LANG=1049 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1049 ProductVersion "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Зоривек.lnk" "$INSTDIR\zorivek.exe" "" "$INSTDIR\zorivek.exe" 0 \
        SW_SHOWNORMAL "" "Кроссворд по физике"
    WriteRegStr HKLM "${KEY}" "DisplayName" "Зоривек"
    WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${KEY}" "Publisher" "Разработчики Зоривека"
    WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\zorivek.exe"
    WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section Uninstall
    Delete "$SMPROGRAMS\Зоривек.lnk"
    ; Only what was installed: the folder may have been chosen by hand.
    !include "${FILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${KEY}"
SectionEnd
