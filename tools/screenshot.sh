#!/usr/bin/env bash
# screenshot.sh [BUILD] [OUT.png]: starts the main program under Wine on a fresh Xvfb screen,
# waits for its window and saves a picture of the screen (docs/main-window.png by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-$PWD/build/win64}
out=${2:-docs/main-window.png}
env=tools/wine-env.sh
unset DISPLAY
"$env" ensure "$build"
display=$(cat "$build/wine-state/display")
"$env" shell "$build" /usr/lib/wine/wine64 reg delete 'HKCU\Software\Kestrava\Tessarel' /f >/dev/null 2>&1 || true
"$env" exec "$build" "$build/src/hivekeep.exe" &
pid=$!
sleep 6
DISPLAY=$display import -window root -crop 800x610+240+207 +repage "$out"
kill "$pid" 2>/dev/null || true
"$env" stop "$build"
echo "saved $out"
