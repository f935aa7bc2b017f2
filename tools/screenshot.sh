#!/usr/bin/env bash
# screenshot.sh [BUILD] [OUT.png]: starts the main program under Wine on a fresh Xvfb screen,
# waits for its window and saves a picture of the screen (docs/main-window.png by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-$PWD/build/win64}
out=${2:-docs/main-window.png}
env=tools/wine-env.sh
unset DISPLAY
# The program speaks German: so does the clock in the picture.
export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8
"$env" ensure "$build"
display=$(cat "$build/wine-state/display")
"$env" shell "$build" /usr/lib/wine/wine64 reg delete 'HKCU\Software\Kestrava\Tessarel' /f >/dev/null 2>&1 || true
"$env" exec "$build" "$build/src/hivekeep.exe" &
pid=$!
geometry=""
for _ in $(seq 1 60); do
  # Wine without a window manager: every window of the program is a top-level X window named
  # "Tessarel"; the main window is the largest one.
  geometry=$(DISPLAY=$display xwininfo -root -tree | grep '"Tessarel"' \
             | grep -oE '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+' \
             | awk -Fx '{split($2, p, "+"); print $1 * p[1], $0}' | sort -n | tail -n 1 | cut -d' ' -f2 || true)
  case $geometry in *+0+0|"") geometry=""; sleep 0.5 ;; *) break ;; esac
done
[ -n "$geometry" ] || { echo "no main window appeared" >&2; kill "$pid"; "$env" stop "$build"; exit 1; }
sleep 2 # let it paint
DISPLAY=$display import -window root -crop "$geometry" +repage "$out"
kill "$pid" 2>/dev/null || true
"$env" stop "$build"
echo "saved $out"
