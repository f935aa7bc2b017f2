#!/usr/bin/env bash
# Builds and runs the start benchmark of a win64 build tree under that tree's Wine environment:
# hivekeep.exe until its window and tray icon are up with the nine catalogue files loaded (the
# files in keys/ beside it) and its start is done, against a minimal Win32 window program timed to
# the same point (its window shown and answering messages), in the same run. Both run as the package ships programs: stripped of their debugging information (which
# Wine would read in at every start: 26 of the 27 MB of a RelWithDebInfo hivekeep.exe), as copies
# in BUILD/bench.
#   tools/bench-start.sh [BUILD [ROUNDS]]      (defaults: build/win64, 7)
# End the tree's wineserver and display afterwards with: tools/wine-env.sh stop BUILD
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath -m "${1:-build/win64}")
rounds=${2:-7}
cmake --build "$build" --target hivekeep minimal_window start_bench >/dev/null
bench="$build/bench"
mkdir -p "$bench"
x86_64-w64-mingw32-strip -o "$bench/hivekeep.exe" "$build/src/hivekeep.exe"
x86_64-w64-mingw32-strip -o "$bench/minimal_window.exe" "$build/tests/minimal_window.exe"
rm -rf "$bench/keys"
cp -r "$build/src/keys" "$bench/keys"
win=Z:${bench//\//\\}
"$here/wine-env.sh" exec "$build" "$build/tests/start_bench.exe" "$win\\hivekeep.exe" "$win\\minimal_window.exe" "$rounds"
