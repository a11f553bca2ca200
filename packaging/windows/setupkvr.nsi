; setupkvr.exe: the installer of Kvor Pro for Windows, built by scripts/windows-installer.sh with
; makensis from the laid-out program folder (build-windows/dist).
;
; What it keeps:
; - It installs for the user who runs it (no administrator rights), into the program folder
;   ...\pelmar\trivan05\kvor05, so that the program can write its kvor.ini, data\ and saved texts
;   there and reads Trivan05.ini one folder up.
; - /DIR=<folder> (quoted or not, a trailing backslash allowed) names the program folder: the
;   program's own update hand-off passes it for an installation on a removable drive.
; - It replaces the program's files only; kvor.ini, data\, the saved texts and Trivan05.ini stay
;   as they are (Trivan05.ini is made from its example only when missing). The uninstaller takes
;   away what the installer brought and leaves the user's files.
; - Over an existing installation (the update hand-off) it asks nothing: it waits until the
;   ending program has let go of its file, installs, and starts the new program.
;
;   makensis -DDIST=<folder> -DFILELIST=<uninstall lines> -DTRIVAN=<Trivan05.ini> \
;            -DVERSION=<a.b.c.d> -DOUTFILE=<setupkvr.exe> setupkvr.nsi

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!ifndef DIST
  !error "DIST: the laid-out program folder"
!endif
!ifndef FILELIST | TRIVAN
  !error "FILELIST: the Delete and RMDir lines of the uninstaller; TRIVAN: the example Trivan05.ini"
!endif
!ifndef VERSION
  !define VERSION 1.0.0.0
!endif
!ifndef OUTFILE
  !define OUTFILE setupkvr.exe
!endif

!define PRODUCT "Kvor Pro"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KvorPro"
!define MENU_FOLDER "$SMPROGRAMS\Kvor Pro"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\pelmar\trivan05\kvor05"
ShowInstDetails nevershow
VIProductVersion ${VERSION}
VIAddVersionKey /LANG=1029 ProductName "${PRODUCT}"
VIAddVersionKey /LANG=1029 FileDescription "Instalace programu ${PRODUCT}"
VIAddVersionKey /LANG=1029 FileVersion ${VERSION}
VIAddVersionKey /LANG=1029 ProductVersion ${VERSION}
VIAddVersionKey /LANG=1029 LegalCopyright "Pelmar"

Var Update ; 1: a program is already installed in the folder

!define MUI_ABORTWARNING
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUpdating
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUpdating
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUpdating
!define MUI_FINISHPAGE_RUN "$INSTDIR\kvor.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Spustit ${PRODUCT}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Czech"

; The folder of "/DIR=" on the command line into $R9, "" without one. The program's hand-off
; passes /DIR="E:\program files\...\kvor05\" as it stands; a caller that quotes the whole
; argument ("/DIR=C:\program files\...") is understood too. The value ends at its closing quote, or
; at the first blank when it is not quoted. Uses $R0 to $R4.
Function DirArgument
  StrCpy $R9 ""
  ${GetParameters} $R0
  StrLen $R1 $R0
  StrCpy $R2 0
  ${DoWhile} $R2 < $R1
    StrCpy $R3 $R0 5 $R2
    ${If} $R3 == "/DIR="
      ${Break}
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
  ${If} $R2 >= $R1
    Return
  ${EndIf}
  ; $R4: the character that ends the value.
  StrCpy $R4 " "
  ${If} $R2 > 0
    IntOp $R3 $R2 - 1
    StrCpy $R3 $R0 1 $R3
    ${If} $R3 == '"'
      StrCpy $R4 '"'
    ${EndIf}
  ${EndIf}
  IntOp $R2 $R2 + 5
  StrCpy $R3 $R0 1 $R2
  ${If} $R3 == '"'
    StrCpy $R4 '"'
    IntOp $R2 $R2 + 1
  ${EndIf}
  ${DoWhile} $R2 < $R1
    StrCpy $R3 $R0 1 $R2
    ${If} $R3 == $R4
      ${Break}
    ${EndIf}
    StrCpy $R9 "$R9$R3"
    IntOp $R2 $R2 + 1
  ${Loop}
  ; A trailing backslash names the same folder.
  StrCpy $R3 $R9 1 -1
  ${If} $R3 == "\"
    StrCpy $R9 $R9 -1
  ${EndIf}
FunctionEnd

Function .onInit
  Call DirArgument
  ${If} $R9 != ""
    StrCpy $INSTDIR $R9
  ${EndIf}
  StrCpy $Update 0
  ${If} ${FileExists} "$INSTDIR\kvor.exe"
    StrCpy $Update 1
  ${EndIf}
FunctionEnd

Function SkipWhenUpdating
  ${If} $Update == 1
    Abort
  ${EndIf}
FunctionEnd

; The program that started this installer ends right after; its file stays open for a moment.
Function WaitForTheProgram
  ${IfNot} ${FileExists} "$INSTDIR\kvor.exe"
    Return
  ${EndIf}
  StrCpy $3 0
  ${Do}
    ClearErrors
    FileOpen $4 "$INSTDIR\kvor.exe" a
    ${IfNot} ${Errors}
      FileClose $4
      Return
    ${EndIf}
    IntOp $3 $3 + 1
    ${If} $3 > 60
      Return ; the copy below reports a file that stays locked
    ${EndIf}
    Sleep 500
  ${Loop}
FunctionEnd

Section "Program"
  SetShellVarContext current
  ${If} $Update == 1
    SetAutoClose true
  ${EndIf}
  Call WaitForTheProgram
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File /r "${DIST}/*"
  CreateDirectory "$INSTDIR\data"
  ; The shared settings of the product family lie one folder up; an existing file is the user's.
  ${IfNot} ${FileExists} "$INSTDIR\..\Trivan05.ini"
    File "/oname=$INSTDIR\..\Trivan05.ini" "${TRIVAN}"
  ${EndIf}

  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "${MENU_FOLDER}"
  CreateShortcut "${MENU_FOLDER}\${PRODUCT}.lnk" "$INSTDIR\kvor.exe" "" "$INSTDIR\kvor.exe" 0
  CreateShortcut "${MENU_FOLDER}\Odinstalovat ${PRODUCT}.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Pelmar"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kvor.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; An update started by the program goes on in the new program; a silent install only installs.
  ${If} $Update == 1
  ${AndIfNot} ${Silent}
    Exec '"$INSTDIR\kvor.exe"'
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  !include "${FILELIST}"
  Delete "$INSTDIR\uninstall.exe"
  Delete "${MENU_FOLDER}\${PRODUCT}.lnk"
  Delete "${MENU_FOLDER}\Odinstalovat ${PRODUCT}.lnk"
  RMDir "${MENU_FOLDER}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Left when the user's files are in it (kvor.ini, data\, saved texts).
  RMDir "$INSTDIR\data"
  RMDir "$INSTDIR"
SectionEnd
