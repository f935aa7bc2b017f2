#!/usr/bin/env bash
# help-shots.sh BUILD OUT_DIR: takes the pictures of the help document (docs/help/fenster.txt
# names them) with tools/screenshot.sh, in the build's own Wine prefix and on its own Xvfb screen,
# with example data only. Leaves no Xvfb or wineserver running.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:?build dir}")
out=$(realpath -m "${2:?output folder}")
mkdir -p "$out"
work=$(mktemp -d "$out/.shots.XXXXXX")
trap 'rm -rf "$work"; "$here/wine-env.sh" stop "$build"' EXIT
# Each picture's output is shown only when it fails. A picture that fails is taken once more from
# a fresh start of the prefix (screenshot.sh stops it each time): once, in a loaded clean build, a
# start showed no window within the wait. Twice in a row fails the build.
shot() {
  local attempt
  for attempt in 1 2; do
    "$here/screenshot.sh" "$build" "$work/$1" "" "$2" >"$work/log" 2>&1 && return 0
    echo "help-shots: $1 failed (attempt $attempt):" >&2
    cat "$work/log" >&2
  done
  return 1
}
shot hauptfenster.png browser
shot info.png about
shot einstellungen.png config
shot assistent.png wizard
shot aktualisierung.png update
shot lauf.png recover
shot vergleich.png compare
mv "$work/assistent-schedule.png" "$work/assistent-zeitplan.png"
mv "$work/assistent-finish.png" "$work/assistent-abschluss.png"
mv "$work/assistent-finish-keep.png" "$work/assistent-behalten.png"
mv "$work/assistent-picker.png" "$work/schluesselauswahl.png"
mv "$work/lauf-recover.png" "$work/verpasst.png"
mv "$work/lauf-confirm.png" "$work/bestaetigung.png"
mv "$work/lauf-progress.png" "$work/fortschritt.png"
# Only a complete set replaces the pictures of the last build.
while IFS=$'\t' read -r _ picture; do
  [ -s "$work/$picture" ] || { echo "help-shots: $picture was not taken" >&2; exit 1; }
done < <(grep -v '^#' "$here/../docs/help/fenster.txt")
mv -f "$work"/*.png "$out"/
