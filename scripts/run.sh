#!/usr/bin/env bash
# Sets up the machine, builds the Windows programs and shows the program's main job under Wine:
# a backup job of two registry keys is run once by the real program (hivekeep.exe /run), which
# has the real registry editor export each key and merges the exports into one .reg file. The
# demo keys live below HKEY_CURRENT_USER\Software\TessarelDemo of the build's own Wine prefix; the
# job is "Demo" in the program's key there; the backup is build/win64/demo/Backup.reg. Then the
# program is started once more for a picture of its main window with the job "Demo" in its job
# list, saved beside the backup (build/win64/demo/Hauptfenster.png).
#   scripts/run.sh [BUILD_DIR]      (default build/win64)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=$(realpath -m "${1:-build/win64}")
cmake --preset win64 -B "$build" >/dev/null
# The main program (with the catalogue beside it) is all the demo and its picture need: no tests,
# no help document.
cmake --build "$build" --target hivekeep

env=tools/wine-env.sh
wine=/usr/lib/wine/wine64
out="$build/demo"
mkdir -p "$out"
rm -f "$out/Backup.reg"
reg() { "$env" shell "$build" "$wine" reg add "$@" /f >/dev/null; }

# Two keys to back up.
demo='HKCU\Software\TessarelDemo'
reg "$demo\Einstellungen" /v Zuletzt /d "$(date '+%Y-%m-%d %H:%M')"
reg "$demo\Einstellungen" /v Fenster /t REG_DWORD /d 2
reg "$demo\Einstellungen\Ansicht" /v Ordner /t REG_EXPAND_SZ /d '%USERPROFILE%\Dokumente'
reg "$demo\Verlauf" /v 0 /d 'HKEY_CURRENT_USER\Software'
reg "$demo\Verlauf" /v Daten /t REG_BINARY /d 00ff10ef

# The job, as the job wizard writes it: target file, no date in the name, no confirmation, every
# 60 minutes.
job='HKCU\Software\Kestrava\Tessarel\Backups\Demo'
target="Z:${out//\//\\}\\Backup.reg"
reg "$job" /v Title /d Demo
reg "$job" /v SaveTo /d "$target"
reg "$job" /v AddDate /t REG_DWORD /d 0
reg "$job" /v Confirm /t REG_DWORD /d 0
reg "$job" /v IntEnabled /t REG_DWORD /d 1
reg "$job" /v Intervall /t REG_DWORD /d 60
reg "$job\Keys" /v 'HKEY_CURRENT_USER\Software\TessarelDemo\Einstellungen' /t REG_DWORD /d 1
reg "$job\Keys" /v 'HKEY_CURRENT_USER\Software\TessarelDemo\Verlauf' /t REG_DWORD /d 1

echo "Running the backup job \"Demo\" once: hivekeep.exe /run Demo ..."
status=0
"$env" exec "$build" "$build/src/hivekeep.exe" /run Demo || status=$?
"$env" stop "$build"

if [ "$status" -ne 0 ] || [ ! -s "$out/Backup.reg" ]; then
  echo "The backup failed (exit status $status)." >&2
  exit 1
fi
echo "The merged backup is $out/Backup.reg ($(stat -c %s "$out/Backup.reg") bytes, UTF-16LE). Its first lines:"
iconv -f UTF-16 -t UTF-8 "$out/Backup.reg" | tr -d '\r' | head -n 16

# The main window with the job "Demo" in its job list and the demo key in its browser.
rm -f "$out/Hauptfenster.png"
reg 'HKCU\Software\Kestrava\Tessarel' /v LastKey /d 'HKEY_CURRENT_USER\Software\TessarelDemo\Einstellungen'
if tools/screenshot.sh "$build" "$out/Hauptfenster.png" "" demo >/dev/null && [ -s "$out/Hauptfenster.png" ]; then
  echo "A picture of the main window with the job \"Demo\" is $out/Hauptfenster.png"
else
  echo "The picture of the main window could not be taken." >&2
  exit 1
fi
