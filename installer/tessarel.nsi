; The installer of Tessarel, built with makensis from a staged program folder:
;
;   makensis -DVERSION=a.b.c.d -DSTAGE=<folder> -DOUTFILE=<file> -DTARGET=x86-unicode|amd64-unicode
;            -DARTWORK=<res/art> tessarel.nsi
;
; It installs the program folder, a Start-menu folder (none with "/noicons") and an uninstaller
; registered in "Programs and Features", and has the program start at logon unless the user switched
; that off. "/silent" runs it without pages; "/restart" starts the program once the files are in
; place: the update of the running program starts it with "/SP- /silent /noicons /restart". Run
; with pages, its last page offers to start the program. The uninstaller deletes the logon task
; before the files and leaves the user's jobs, settings and backups alone.
Unicode true
Target ${TARGET}
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WinVer.nsh

!define PRODUCT "Tessarel"
!define VENDOR "Kestrava Software"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessarel"
; The single-instance mutexes of the main program: the window copy and a run from the command line.
!define PROGRAM_MUTEX "Tessarel"
!define RUN_MUTEX "Tessarel.Run"
!define PROGRAM_KEY "Software\Kestrava\Tessarel"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${VENDOR}"
; The shipped 32-bit program belongs into the 32-bit program folder, the amd64 build into the native one.
!if "${TARGET}" == "amd64-unicode"
  InstallDir "$PROGRAMFILES64\${VENDOR}\${PRODUCT}"
!else
  InstallDir "$PROGRAMFILES\${VENDOR}\${PRODUCT}"
!endif
; An update goes where the installed program is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"

Var NoIcons
Var Restart

!define MUI_ICON "${ARTWORK}/hivekeep.ico"
!define MUI_UNICON "${ARTWORK}/hivekeep.ico"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\hivekeep.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

VIAddVersionKey /LANG=${LANG_GERMAN} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_GERMAN} "CompanyName" "${VENDOR}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "LegalCopyright" "${VENDOR}"

; Switches anywhere on the command line, in any letter case; others (such as "/SP-") are ignored.
Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/silent" $1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
  StrCpy $NoIcons 0
  ClearErrors
  ${GetOptions} $0 "/noicons" $1
  ${IfNot} ${Errors}
    StrCpy $NoIcons 1
  ${EndIf}
  StrCpy $Restart 0
  ClearErrors
  ${GetOptions} $0 "/restart" $1
  ${IfNot} ${Errors}
    StrCpy $Restart 1
  ${EndIf}
FunctionEnd

; Waits up to 10 s for the running program to end: the update starts the installer first and then
; ends the program, whose files cannot be replaced while it runs. $0 is 1 when it is still running.
!macro WaitForProgramEnd un
Function ${un}WaitForProgramEnd
  StrCpy $1 0
  ${Do}
    StrCpy $0 0
    ${ForEach} $2 1 2 + 1
      ${If} $2 == 1
        StrCpy $3 "${PROGRAM_MUTEX}"
      ${Else}
        StrCpy $3 "${RUN_MUTEX}"
      ${EndIf}
      System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w r3) p.r4'
      ${If} $4 != 0
        System::Call 'kernel32::CloseHandle(p r4)'
        StrCpy $0 1
      ${EndIf}
    ${Next}
    ${If} $0 == 0
    ${OrIf} $1 >= 100
      ${Break}
    ${EndIf}
    Sleep 100
    IntOp $1 $1 + 1
  ${Loop}
FunctionEnd
!macroend
!insertmacro WaitForProgramEnd ""
!insertmacro WaitForProgramEnd "un."

Section "Tessarel"
  Call WaitForProgramEnd
  SetOutPath "$INSTDIR"
  File "${STAGE}/hivekeep.exe"
  File "${STAGE}/hivekeep64.exe"
  File "${STAGE}/logontask.exe"
  File "${STAGE}/regtask.xml"
  File "${STAGE}/hilfe.pdf"
  SetOutPath "$INSTDIR\keys"
  File "${STAGE}/keys/*.ini"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${VENDOR}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\hivekeep.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ${If} $NoIcons == 0
    SetShellVarContext all
    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\hivekeep.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Hilfe.lnk" "$INSTDIR\hilfe.pdf"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} deinstallieren.lnk" "$INSTDIR\uninstall.exe"
  ${EndIf}

  ; Start at logon, as the settings dialog switches it, on every install (an update included), so
  ; that the task names this folder. logontask.exe creates and runs the task and does nothing
  ; while the user has switched autostart off (StartWithWindows 0); before Vista the Run value
  ; is written instead, under the same rule.
  ${If} ${AtLeastWinVista}
    ExecWait '"$INSTDIR\logontask.exe" /create'
  ${Else}
    ClearErrors
    ReadRegDWORD $0 HKCU "${PROGRAM_KEY}" "StartWithWindows"
    ${If} ${Errors}
    ${OrIf} $0 <> 0
      WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\hivekeep.exe"'
      WriteRegDWORD HKCU "${PROGRAM_KEY}" "StartWithWindows" 1
    ${EndIf}
  ${EndIf}

  ; The update ended the program to replace it: it comes back. With pages the last one offers it.
  ${If} $Restart == 1
  ${AndIf} ${Silent}
    Exec '"$INSTDIR\hivekeep.exe"'
  ${EndIf}
SectionEnd

; Removes what the installer made, nothing else: the jobs and settings below
; HKEY_CURRENT_USER\Software\Kestrava\Tessarel, the data folder and the backups stay.
Section "Uninstall"
  Call un.WaitForProgramEnd
  ${If} $0 == 1
    MessageBox MB_OK|MB_ICONEXCLAMATION "Tessarel wird noch ausgeführt. Bitte beenden Sie Tessarel und starten Sie die Deinstallation erneut." /SD IDOK
    Abort
  ${EndIf}
  ; The logon task starts hivekeep.exe from this folder: it goes while logontask.exe is still here.
  ${If} ${FileExists} "$INSTDIR\logontask.exe"
    ExecWait '"$INSTDIR\logontask.exe" /delete'
  ${EndIf}
  ; Before Vista the Run value started it, when it names this folder's program.
  ReadRegStr $0 HKCU "${RUN_KEY}" "${PRODUCT}"
  ${If} $0 == '"$INSTDIR\hivekeep.exe"'
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}

  Delete "$INSTDIR\hivekeep.exe"
  Delete "$INSTDIR\hivekeep64.exe"
  Delete "$INSTDIR\logontask.exe"
  Delete "$INSTDIR\regtask.xml"
  Delete "$INSTDIR\hilfe.pdf"
  Delete "$INSTDIR\keys\backup.ini"
  Delete "$INSTDIR\keys\e-mail.ini"
  Delete "$INSTDIR\keys\internet.ini"
  Delete "$INSTDIR\keys\komprimierung.ini"
  Delete "$INSTDIR\keys\multimedia.ini"
  Delete "$INSTDIR\keys\office.ini"
  Delete "$INSTDIR\keys\sicherheit.ini"
  Delete "$INSTDIR\keys\system.ini"
  Delete "$INSTDIR\keys\tuning.ini"
  RMDir "$INSTDIR\keys"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever the user put into the folder stays, and the folder with it.
  RMDir "$INSTDIR"
  ${GetParent} "$INSTDIR" $0
  ${GetFileName} $0 $1
  ${If} $1 == "${VENDOR}"
    RMDir $0
  ${EndIf}

  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Hilfe.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} deinstallieren.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
