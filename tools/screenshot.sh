#!/usr/bin/env bash
# screenshot.sh [BUILD] [OUT.png] [DPI] [main|about|config|browser|wizard]: starts the main program under
# Wine on the build's Xvfb screen, waits for its window and saves a picture of it
# (docs/main-window.png by default). With a DPI the program runs in the build's DPI prefix with that
# system DPI (see tools/dpi-run.sh); "about" opens the about window through the Hilfe menu, "config"
# the settings dialog through the Einstellungen menu, and saves that one; "browser" first writes an
# example program's key and a job for it, so that the browser opens on that key with its values and
# the job list shows the job. "wizard" opens the job wizard through "Auftrag erstellen" and saves
# its pages as OUT-easy.png, OUT-keys.png, OUT-schedule.png and OUT-finish.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-$PWD/build/win64}")
out=${2:-docs/main-window.png}
dpi=${3:-}
which=${4:-main}
env=tools/wine-env.sh
case $which in # the menu command that opens the window: TFormMain::kMenuHilfeInfo, kMenuEinstellungen
  about) command=106 ;;
  config) command=102 ;;
  wizard) command="310 208" ;; # TJobListPanel::kSpeedButtonJobsNew on the job panel TFormMain::kJobPanel
  *) command="" ;;
esac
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
if [ "$which" = browser ]; then
  reg() { "$env" shell "$build" /usr/lib/wine/wine64 reg "$@" >/dev/null 2>&1; }
  example='HKCU\Software\Beispiel Software\Texteditor'
  reg delete 'HKCU\Software\Beispiel Software' /f || true
  reg add "$example" /ve /d 'Texteditor 4.2' /f
  reg add "$example" /v Sprache /d Deutsch /f
  reg add "$example" /v Vorlagen /t REG_EXPAND_SZ /d '%APPDATA%\Texteditor\Vorlagen' /f
  reg add "$example" /v Schriftgrad /t REG_DWORD /d 11 /f
  reg add "$example" /v Fensterlage /t REG_BINARY /d 0a0014001e002800 /f
  reg add "$example" /v 'Zuletzt benutzt' /t REG_MULTI_SZ /d 'Brief.txt\0Notizen.txt\0Liste.txt' /f
  reg add "$example\Erweiterungen" /f
  reg add "$example\Verlauf" /f
  reg add 'HKCU\Software\Kestrava\Tessarel' /v LastKey /d 'HKEY_CURRENT_USER\Software\Beispiel Software\Texteditor' /f
  job='HKCU\Software\Kestrava\Tessarel\Backups\Texteditor'
  reg add "$job" /v SaveTo /d 'C:\Sicherung\Texteditor.reg' /f
  reg add "$job" /v TimeEnabled /t REG_DWORD /d 1 /f
  reg add "$job" /v Time /d '18:30' /f
  reg add "$job" /v IntEnabled /t REG_DWORD /d 0 /f
  reg add "$job\Keys" /v 'HKEY_CURRENT_USER\Software\Beispiel Software\Texteditor' /t REG_DWORD /d 1 /f
fi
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
if [ -n "$command" ]; then
  main_width=${geometry%%x*}
  # shellcheck disable=SC2086 # the wizard's command names the job panel as well
  "$env" exec "$build" "$build/tests/post_command.exe" TFormMain $command
  geometry=""
  for _ in $(seq 1 20); do
    sleep 0.5
    geometry=$(window_geometry "$main_width")
    [ -n "$geometry" ] && break
  done
  [ -n "$geometry" ] || { echo "no $which window appeared" >&2; kill "$pid"; "$env" stop "$build"; exit 1; }
fi
if [ "$which" = wizard ]; then
  # The pages one after the other: Easy mode, Advanced mode ("Advanced Mode" clicked), schedule, finish.
  shot() { sleep 1.5; DISPLAY=$display import -window root -crop "$geometry" +repage "${out%.png}-$1.png"; echo "saved ${out%.png}-$1.png"; }
  wizard() { "$env" exec "$build" "$build/tests/post_command.exe" TFormWizard "$1"; }
  shot easy
  wizard 102 # TFormWizard::kLabelEasyChangeMode
  shot keys
  wizard 101 # TFormWizard::kButtonNext
  shot schedule
  wizard 101
  shot finish
  kill "$pid" 2>/dev/null || true
  "$env" stop "$build"
  exit 0
fi
sleep 2 # let it paint
DISPLAY=$display import -window root -crop "$geometry" +repage "$out"
kill "$pid" 2>/dev/null || true
[ "$which" = browser ] && "$env" shell "$build" /usr/lib/wine/wine64 reg delete 'HKCU\Software\Beispiel Software' /f >/dev/null 2>&1
"$env" stop "$build"
echo "saved $out ($geometry)"
