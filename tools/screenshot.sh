#!/usr/bin/env bash
# screenshot.sh [BUILD] [OUT.png] [DPI] [main|about]: starts the main program under Wine on the
# build's Xvfb screen, waits for its window and saves a picture of it (docs/main-window.png by
# default). With a DPI the program runs in the build's DPI prefix with that system DPI (see
# tools/dpi-run.sh); "about" opens the about window through the Hilfe menu and saves that one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-$PWD/build/win64}")
out=${2:-docs/main-window.png}
dpi=${3:-}
which=${4:-main}
env=tools/wine-env.sh
kMenuHilfeInfo=106 # TFormMain::kMenuHilfeInfo
unset DISPLAY
# The program speaks German: so does the clock in the picture.
export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8
if [ -n "$dpi" ]; then
  export TESSAREL_WINEPREFIX=$build/wineprefix-dpi
  "$env" dpi "$build" "$dpi"
else
  "$env" ensure "$build"
fi
display=$(cat "$build/wine-state/display")
"$env" shell "$build" /usr/lib/wine/wine64 reg delete 'HKCU\Software\Kestrava\Tessarel' /f >/dev/null 2>&1 || true
"$env" exec "$build" "$build/src/hivekeep.exe" &
pid=$!

# Wine without a window manager: every window of the program is a top-level X window named
# "Tessarel" (hidden ones sit at +0+0). Prints the geometry of the largest shown one, or with an
# argument the largest one narrower than that many pixels.
window_geometry() {
  DISPLAY=$display xwininfo -root -tree | grep '"Tessarel"' \
    | grep -oE '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+' | grep -v '+0+0$' \
    | awk -Fx -v below="${1:-0}" '{ split($2, p, "+"); if (below == 0 || $1 < below) print $1 * p[1], $0 }' \
    | sort -n | tail -n 1 | cut -d' ' -f2 || true
}

geometry=""
for _ in $(seq 1 60); do
  geometry=$(window_geometry)
  [ -n "$geometry" ] && break
  sleep 0.5
done
[ -n "$geometry" ] || { echo "no main window appeared" >&2; kill "$pid"; "$env" stop "$build"; exit 1; }
if [ "$which" = about ]; then
  main_width=${geometry%%x*}
  "$env" exec "$build" "$build/tests/post_command.exe" TFormMain "$kMenuHilfeInfo"
  geometry=""
  for _ in $(seq 1 20); do
    sleep 0.5
    geometry=$(window_geometry "$main_width")
    [ -n "$geometry" ] && break
  done
  [ -n "$geometry" ] || { echo "no about window appeared" >&2; kill "$pid"; "$env" stop "$build"; exit 1; }
fi
sleep 2 # let it paint
DISPLAY=$display import -window root -crop "$geometry" +repage "$out"
kill "$pid" 2>/dev/null || true
"$env" stop "$build"
echo "saved $out ($geometry)"
