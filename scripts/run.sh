#!/usr/bin/env bash
# Sets up the machine, builds the Windows programs and shows the program's main job under Wine:
# a registry key is backed up into a .reg file through the system registry editor. The demo key
# lives below HKEY_CURRENT_USER\Software\TessarelDemo of the build's own Wine prefix; the backup
# is written to build/win64/demo/Backup.reg and printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset win64 >/dev/null
cmake --build --preset win64

build=$PWD/build/win64
env=tools/wine-env.sh
wine=/usr/lib/wine/wine64
out="$build/demo"
mkdir -p "$out"
rm -f "$out/Backup.reg"

key='HKCU\Software\TessarelDemo'
"$env" shell "$build" "$wine" reg add "$key" /v Zuletzt /d "$(date '+%Y-%m-%d %H:%M')" /f >/dev/null
"$env" shell "$build" "$wine" reg add "$key\Einstellungen" /v Fenster /t REG_DWORD /d 2 /f >/dev/null
"$env" shell "$build" "$wine" reg add "$key\Einstellungen" /v Ordner /t REG_EXPAND_SZ /d '%USERPROFILE%\Dokumente' /f >/dev/null

target="Z:${out//\//\\}\\Backup.reg"
echo "Backing up HKEY_CURRENT_USER\\Software\\TessarelDemo into $out/Backup.reg ..."
"$env" exec "$build" "$build/src/hivekeep64.exe" /e "$target" 'HKEY_CURRENT_USER\Software\TessarelDemo'
"$env" stop "$build"

if [ ! -s "$out/Backup.reg" ]; then
  echo "No backup was written." >&2
  exit 1
fi
iconv -f UTF-16 -t UTF-8 "$out/Backup.reg" | tr -d '\r'
