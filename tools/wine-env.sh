#!/usr/bin/env bash
# Wine environment of one build tree: a project-local prefix (never ~/.wine), an Xvfb display when
# none is set, and a persistent wineserver so that each test process starts quickly.
#
#   wine-env.sh ensure BUILD          create what is missing
#   wine-env.sh exec   BUILD PROG...  run a Windows program in that environment (the CTest emulator)
#   wine-env.sh shell  BUILD CMD...   run a Linux command with the environment exported
#   wine-env.sh dpi    BUILD DPI      set the prefix's system DPI (restarts its wineserver if it changes)
#   wine-env.sh stop   BUILD          end the wineservers of the build's prefixes (flushes their
#                                     registries), our Xvfb, and unmount the small drives
#
# TESSAREL_WINEPREFIX selects another prefix than BUILD/wineprefix (the Xvfb display is shared);
# TESSAREL_SCREEN the size of a new Xvfb screen (WIDTHxHEIGHTxDEPTH).
set -euo pipefail

WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64

cmd=${1:?command}; build=$(realpath -m "${2:?build dir}"); shift 2
state="$build/wine-state"
mkdir -p "$state"
export WINEPREFIX="${TESSAREL_WINEPREFIX:-$build/wineprefix}"
export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# The system services belong to one prefix's wineserver.
services_marker="$state/services-started.$(basename "$WINEPREFIX")"

xvfb_alive() { [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; }

start_xvfb() {
  local n
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    # Large enough for the main window at 192 DPI (about 1600 x 1200 pixels).
    Xvfb ":$n" -screen 0 "${TESSAREL_SCREEN:-2560x1600x24}" -nolisten tcp >"$state/xvfb.log" 2>&1 9>&- &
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
  small_drive_locked
  # Daemons must not inherit our output pipe or the lock: the caller waits for the pipe's end.
  "$WINESERVER" -p >/dev/null 2>&1 9>&- || true
  if [ ! -f "$services_marker" ]; then
    # Start the system services now, with their output in a log, so that they are not started
    # later by a test program whose output pipe they would keep open.
    "$WINE64" cmd /c exit >"$state/services.log" 2>&1 9>&- </dev/null || true
    touch "$services_marker"
  fi
}

# Drive S: of the prefix is a small tmpfs of its own, so that tests can fill a drive. Mounting
# needs root; without it there is no S: and the tests that need it say they were skipped.
small_drive_dir() { echo "$state/small-drive.$(basename "$WINEPREFIX")"; }
small_drive_locked() {
  local dir link
  dir=$(small_drive_dir); link="$WINEPREFIX/dosdevices/s:"
  if ! mountpoint -q "$dir" 2>/dev/null; then
    [ "$(id -u)" = 0 ] || return 0
    mkdir -p "$dir"
    mount -t tmpfs -o size=128k,mode=0777 tessarel-small "$dir" 2>/dev/null || { rmdir "$dir" 2>/dev/null; return 0; }
  fi
  [ "$(readlink "$link" 2>/dev/null)" = "$dir" ] || ln -sfn "$dir" "$link"
}
small_drive_remove() {
  local dir
  dir=$(small_drive_dir)
  rm -f "$WINEPREFIX/dosdevices/s:"
  if mountpoint -q "$dir" 2>/dev/null; then umount "$dir" 2>/dev/null || umount -l "$dir" 2>/dev/null || true; fi
  rmdir "$dir" 2>/dev/null || true
}

ensure() {
  exec 9>"$state/lock"
  flock 9
  ensure_locked
  flock -u 9
  exec 9>&-
}

# Sets LogPixels, which the wineserver reads when it starts: a changed value needs a new server.
set_dpi() {
  local wanted=$1 current
  exec 9>"$state/lock"
  flock 9
  ensure_locked
  current=$("$WINE64" reg query 'HKCU\Control Panel\Desktop' /v LogPixels 2>/dev/null 9>&- \
            | tr -d '\r' | awk '/LogPixels/ { print $3 }' || true)
  [ -n "$current" ] && current=$((current)) # 0x90 -> 144
  if [ "$current" != "$wanted" ]; then
    "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$wanted" /f >/dev/null 2>&1 9>&-
    "$WINESERVER" -k 2>/dev/null 9>&- || true
    "$WINESERVER" -w 2>/dev/null 9>&- || true
    rm -f "$services_marker"
    ensure_locked
  fi
  flock -u 9
  exec 9>&-
}

# Runs a Windows program and passes its output on once it has ended. Should the prefix's server
# have gone meanwhile (ended from outside), the program starts a new one, and that daemon and the
# services it starts inherit the program's output: then they keep these files open, not the
# caller's pipe, for which CTest would wait until the test's time-out.
run_program() {
  local out err child rc
  out=$(mktemp "$state/out.XXXXXX")
  err=$(mktemp "$state/err.XXXXXX")
  "$WINE64" "$@" >"$out" 2>"$err" 9>&- &
  child=$!
  trap 'kill "$child" 2>/dev/null; wait "$child" 2>/dev/null; cat "$out"; cat "$err" >&2; rm -f "$out" "$err"; exit 143' TERM INT
  rc=0
  wait "$child" || rc=$?
  trap - TERM INT
  cat "$out"
  cat "$err" >&2
  rm -f "$out" "$err"
  return "$rc"
}

case "$cmd" in
  ensure) ensure ;;
  dpi)    set_dpi "${1:?dpi}" ;;
  exec)   ensure; run_program "$@"; exit $? ;;
  shell)  ensure; exec "$@" ;;
  stop)
    for prefix in "$WINEPREFIX" "$build"/wineprefix*; do
      [ -d "$prefix" ] || continue
      WINEPREFIX=$prefix "$WINESERVER" -k 2>/dev/null || true
      WINEPREFIX=$prefix "$WINESERVER" -w 2>/dev/null || true
      WINEPREFIX=$prefix small_drive_remove
    done
    if xvfb_alive; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
    rm -f "$state/xvfb.pid" "$state/display" "$state"/services-started*
    ;;
  *) echo "wine-env: unknown command $cmd" >&2; exit 2 ;;
esac
