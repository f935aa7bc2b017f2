#!/usr/bin/env bash
# Wine environment of one build tree: a project-local prefix (never ~/.wine), an Xvfb display when
# none is set, and a persistent wineserver so that each test process starts quickly.
#
#   wine-env.sh ensure BUILD          create what is missing
#   wine-env.sh exec   BUILD PROG...  run a Windows program in that environment (the CTest emulator)
#   wine-env.sh shell  BUILD CMD...   run a Linux command with the environment exported
#   wine-env.sh stop   BUILD          end the wineserver (flushes the registry) and our Xvfb
set -euo pipefail

WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64

cmd=${1:?command}; build=$(realpath -m "${2:?build dir}"); shift 2
state="$build/wine-state"
mkdir -p "$state"
export WINEPREFIX="${TESSAREL_WINEPREFIX:-$build/wineprefix}"
export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

xvfb_alive() { [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; }

start_xvfb() {
  local n
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$state/xvfb.log" 2>&1 9>&- &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && { echo ":$n" >"$state/display"; return 0; }
      kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "wine-env: could not start Xvfb" >&2
  return 1
}

ensure_locked() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb_alive || start_xvfb
    export DISPLAY; DISPLAY=$(cat "$state/display")
  fi
  if [ ! -f "$WINEPREFIX/.tessarel-ready" ]; then
    rm -rf "$WINEPREFIX"
    "$WINE64" wineboot -u >"$state/wineboot.log" 2>&1 9>&- || true
    # No window manager here: without this Wine waits about 2 s per destroyed window.
    "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 9>&-
    # A crash must fail the process at once instead of opening the debugger.
    "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1 9>&-
    "$WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f >/dev/null 2>&1 9>&-
    [ -f "$WINEPREFIX/drive_c/windows/regedit.exe" ] || { echo "wine-env: prefix has no regedit.exe" >&2; exit 1; }
    touch "$WINEPREFIX/.tessarel-ready"
  fi
  # Daemons must not inherit our output pipe or the lock: the caller waits for the pipe's end.
  "$WINESERVER" -p >/dev/null 2>&1 9>&- || true
  if [ ! -f "$state/services-started" ]; then
    # Start the system services now, with their output in a log, so that they are not started
    # later by a test program whose output pipe they would keep open.
    "$WINE64" cmd /c exit >"$state/services.log" 2>&1 9>&- </dev/null || true
    touch "$state/services-started"
  fi
}

ensure() {
  exec 9>"$state/lock"
  flock 9
  ensure_locked
  flock -u 9
  exec 9>&-
}

case "$cmd" in
  ensure) ensure ;;
  exec)   ensure; exec "$WINE64" "$@" ;;
  shell)  ensure; exec "$@" ;;
  stop)
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    if xvfb_alive; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
    rm -f "$state/xvfb.pid" "$state/display" "$state/services-started"
    ;;
  *) echo "wine-env: unknown command $cmd" >&2; exit 2 ;;
esac
