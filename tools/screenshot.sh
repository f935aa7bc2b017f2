#!/usr/bin/env bash
# screenshot.sh [BUILD] [OUT.png] [DPI] [MODE]: starts the main program under Wine on the build's
# Xvfb screen, waits for its window and saves a picture of it (docs/main-window.png by default).
# With a DPI the program runs in the build's DPI prefix with that system DPI (see tools/dpi-run.sh).
# Every mode but "demo" starts from an empty program key of the build's prefix. MODE:
#   main     the main window (the default)
#   about    the about window, opened through the Hilfe menu
#   config   the settings dialog, opened through the Einstellungen menu
#   browser  first writes an example program's key and a job for it, so that the browser opens on
#            that key with its values and the job list shows the job
#   wizard   the job wizard through "Auftrag erstellen": its pages as OUT-easy.png, OUT-keys.png,
#            OUT-schedule.png (and its month days as OUT-schedule-month.png), OUT-finish.png (and with "Datum & Uhrzeit anfügen" and "Nur die neuesten [N] Sicherungen behalten"
#            ticked as OUT-finish-keep.png), and the key picker opened from the key list as
#            OUT-picker.png
#   update   the update window against a throw-away local update server that offers a newer
#            version (the setting UpdateServer points there)
#   update-states  the update window in its states, each from a check of its own: no update server
#            (OUT-no-server.png), the installed version offered (OUT-same.png), a newer one
#            (OUT-newer.png), and "Download" of a file without a signature (OUT-failed-download.png)
#   recover  the browser's example job with a missed fixed-time run: one scheduler tick (posted)
#            shows the missed-run dialog (OUT-recover.png); catching up asks first
#            (OUT-confirm.png); running shows the progress window (OUT-progress.png)
#   compare  the browser's example key backed up by the registry editor for its job, then changed
#            (a value changed, one added, one deleted, a subkey added and one deleted); the job
#            chosen in the job list and "Sicherung vergleichen" of its pop-up menu
#   demo     the main window as the program key stands (scripts/run.sh: the job "Demo")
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
  update | update-states) command=104 ;; # TFormMain::kMenuAktualisierung
  recover) command="timer 2" ;; # TFormMain::kTimerBackup: the scheduler's tick
  compare) command="320 208" ;; # TJobListPanel::kMenuJobsCompare on the job panel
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
[ "$which" = demo ] || "$env" shell "$build" /usr/lib/wine/wine64 reg delete 'HKCU\Software\Kestrava\Tessarel' /f >/dev/null 2>&1 || true
if [ "$which" = browser ] || [ "$which" = recover ] || [ "$which" = compare ]; then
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
if [ "$which" = recover ]; then
  # Its fixed time passed yesterday while the program was not running; it asks before a run and
  # before catching up. A large second key keeps the progress window up long enough for a picture.
  reg add 'HKCU\Software\Kestrava\Tessarel' /v AutoUpdate /t REG_DWORD /d 0 /f # the tick asks no update server
  reg add "$job" /v AddDate /t REG_DWORD /d 0 /f
  reg add "$job" /v Confirm /t REG_DWORD /d 1 /f
  reg add "$job" /v Recover /t REG_DWORD /d 2 /f
  reg add "$job" /v Time /d "$(date -d '+2 hours' +%H:%M)" /f
  yesterday=$(python3 -c 'import datetime, struct
t = datetime.datetime.now() - datetime.timedelta(days=1)
days = (t - datetime.datetime(1899, 12, 30)).total_seconds() / 86400
print(struct.pack("<d", days).hex())')
  reg add "$job" /v NextBackup /t REG_BINARY /d "$yesterday" /f
  reg add "$job\Keys" /v 'HKEY_LOCAL_MACHINE\SOFTWARE\Classes' /t REG_DWORD /d 1 /f
fi
if [ "$which" = compare ]; then
  # The job's backup where the job names it, made by the prefix's registry editor; then the
  # changes since.
  reg add "$job" /v AddDate /t REG_DWORD /d 0 /f
  "$env" shell "$build" sh -c 'mkdir -p "$WINEPREFIX/drive_c/Sicherung"'
  "$env" shell "$build" /usr/lib/wine/wine64 regedit /e 'C:\Sicherung\Texteditor.reg' 'HKEY_CURRENT_USER\Software\Beispiel Software\Texteditor' >/dev/null 2>&1
  reg add "$example" /v Schriftgrad /t REG_DWORD /d 14 /f
  reg add "$example" /v Zeilennummern /t REG_DWORD /d 1 /f
  reg delete "$example" /v Fensterlage /f
  reg add "$example\Rechtschreibung" /v Sprache /d 'Deutsch (Schweiz)' /f
  reg delete "$example\Verlauf" /f
fi
server_pid=""
# A local update server for the pictures, never the real one.
start_server() {
  timeout 120 python3 -m http.server "$port" --bind 127.0.0.1 --directory "$served" >/dev/null 2>&1 &
  server_pid=$!
  for _ in $(seq 1 50); do
    python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$port" 2>/dev/null && return 0
    sleep 0.1
  done
}
offer() { printf '[data full]\nversion=%s\nsize=2345 KB\n' "$1" >"$served/update.ini"; }
if [ "$which" = update ] || [ "$which" = update-states ]; then
  served=$(mktemp -d "$build/wine-state/update-shot.XXXXXX")
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$env" shell "$build" /usr/lib/wine/wine64 reg add 'HKCU\Software\Kestrava\Tessarel' /v UpdateServer /d "http://127.0.0.1:$port" /f >/dev/null 2>&1
  if [ "$which" = update ]; then
    offer 2.0.0.0 # the next version
    start_server
  fi
fi
"$env" exec "$build" "$build/src/hivekeep.exe" &
pid=$!

# Wine without a window manager: every window of the program is a top-level X window named
# "Tessarel" (hidden ones sit at +0+0), but for the compare window, named by its caption. Prints
# the geometry of the largest shown one, or with an
# argument the largest one narrower than that many pixels.
titles='"Tessarel"'
window_geometry() {
  DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -E "$titles" \
    | grep -oE '[0-9]+x[0-9]+\+[0-9]+\+[0-9]+' | grep -v '+0+0$' \
    | awk -Fx -v below="${1:-0}" '{ split($2, p, "+"); if (below == 0 || $1 < below) print $1 * p[1], $0 }' \
    | sort -n | tail -n 1 | cut -d' ' -f2 || true
}

# Whatever happens: the program, the update server, the example keys and the prefix's server go.
finish() {
  kill "$pid" 2>/dev/null || true
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "${served:-}" ] || rm -rf "$served"
  case $which in
    browser | recover) "$env" shell "$build" /usr/lib/wine/wine64 reg delete 'HKCU\Software\Beispiel Software' /f >/dev/null 2>&1 || true ;;
    compare)
      "$env" shell "$build" /usr/lib/wine/wine64 reg delete 'HKCU\Software\Beispiel Software' /f >/dev/null 2>&1 || true
      rm -rf "${TESSAREL_WINEPREFIX:-$build/wineprefix}/drive_c/Sicherung"
      ;;
  esac
  # The example jobs and settings go too, so that no later start of the prefix meets them.
  [ "$which" = demo ] || "$env" shell "$build" /usr/lib/wine/wine64 reg delete 'HKCU\Software\Kestrava\Tessarel' /f >/dev/null 2>&1 || true
  "$env" stop "$build"
}
trap finish EXIT

# Waits up to SECONDS for a shown window narrower than BELOW pixels (0: any) and prints its geometry;
# gives up early when the program has ended.
wait_window() {
  local g=""
  for _ in $(seq 1 $(($1 * 2))); do
    g=$(window_geometry "$2")
    [ -n "$g" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  echo "$g"
}
# Fails with what there is instead of the awaited window (NAME), for the log.
no_window() {
  echo "no $1 appeared" >&2
  if kill -0 "$pid" 2>/dev/null; then echo "the program is still running" >&2; else echo "the program has ended" >&2; fi
  echo "windows on $display:" >&2
  DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "' | sed 's/^ */  /' >&2 || true
  echo "processes:" >&2
  ps -eo pid,stat,etime,args | grep -E '[.]exe|wineserve[r]|Xvf[b]' | sed 's/^/  /' >&2 || true
  exit 1
}
shot() { sleep "${2:-1.5}"; DISPLAY=$display import -window root -crop "$geometry" +repage "${out%.png}-$1.png"; echo "saved ${out%.png}-$1.png"; }
post() { "$env" exec "$build" "$build/tests/post_command.exe" "$@"; }

geometry=$(wait_window 90 0) # slow on a busy machine
[ -n "$geometry" ] || no_window "main window"
if [ -n "$command" ]; then
  main_width=${geometry%%x*}
  # The job of the example, chosen in the job list (Home on TJobListPanel::kListJobs).
  [ "$which" = compare ] && post TFormMain key 36 208 203
  # shellcheck disable=SC2086 # the wizard's command names the job panel as well
  post TFormMain $command
  # The compare window is as wide as the main window: it is found by its caption instead.
  [ "$which" = compare ] && titles='"Sicherung vergleichen"' && main_width=0
  geometry=$(wait_window 30 "$main_width")
  [ -n "$geometry" ] || no_window "$which window"
fi
case $which in
  wizard)
    # The pages one after the other: Easy mode, Advanced mode ("Advanced Mode" clicked), the key
    # picker over it, then schedule and finish.
    shot easy
    post TFormWizard 102 # TFormWizard::kLabelEasyChangeMode
    shot keys
    wizard_geometry=$geometry
    post TFormWizard 105 # TFormWizard::kFlatButtonKeysAdd: the key picker, modal
    geometry=$(wait_window 30 "${wizard_geometry%%x*}")
    [ -n "$geometry" ] || no_window "key picker"
    shot picker
    post TFormKeys 2 # IDCANCEL: closed without a choice
    geometry=$wizard_geometry
    post TFormWizard 101 # TFormWizard::kButtonNext
    shot schedule
    post TFormWizard 116 # TFormWizard::kRadioButtonExecutionMonth: the month days
    shot schedule-month
    post TFormWizard 115 # TFormWizard::kRadioButtonExecutionWeek
    post TFormWizard 101
    shot finish
    # "Datum & Uhrzeit anfügen" ticked offers "Nur die neuesten [N] Sicherungen behalten"; ticked too.
    post TFormWizard click 126 # TFormWizard::kCheckBoxFinishDateTime
    post TFormWizard click 128 # TFormWizard::kCheckBoxFinishKeep
    shot finish-keep
    exit 0
    ;;
  recover)
    # The missed-run dialog, then "OK" with "Backup jetzt nachholen": the run asks first; "OK"
    # with "Backup durchführen" starts it. The three windows share their size and place.
    shot recover
    post TFormRecover 1 # TFormRecover::kButtonOK
    shot confirm
    post TFormProgress 1 # TFormProgress::kButtonCancel, captioned "OK" on the question page
    shot progress 0.8
    exit 0
    ;;
  update-states)
    # Nothing listens at the server's address yet. Each state is a check of its own: the window
    # checks each time it is shown.
    shot no-server 3
    installed=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    offer "$installed"
    mkdir -p "$served/download"
    head -c $((2345 * 1024)) /dev/zero >"$served/download/hivekeepVV.exe" # of the size offered, unsigned
    start_server
    post TFormUpdate 1 # TFormUpdate::kButtonClose
    post TFormMain 104
    shot same 3
    post TFormUpdate 1
    offer 2.0.0.0
    post TFormMain 104
    shot newer 3
    post TFormUpdate 101 # TFormUpdate::kButtonDownload: the file is refused with a message
    shot failed-download 3
    exit 0
    ;;
  update) sleep 4 ;; # the answer of the local server
  *) sleep 2 ;;      # let it paint
esac
DISPLAY=$display import -window root -crop "$geometry" +repage "$out"
echo "saved $out ($geometry)"
