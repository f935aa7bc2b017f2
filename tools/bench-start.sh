#!/usr/bin/env bash
# Builds and runs the start benchmark of a win64 build tree under that tree's Wine environment:
# hivekeep.exe until its window and tray icon are up with the nine catalogue files loaded (the
# files in keys/ beside it), against a minimal Win32 window program, in the same run.
#   tools/bench-start.sh [BUILD [ROUNDS]]      (defaults: build/win64, 7)
# End the tree's wineserver and display afterwards with: tools/wine-env.sh stop BUILD
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath -m "${1:-build/win64}")
rounds=${2:-7}
cmake --build "$build" --target hivekeep minimal_window start_bench >/dev/null
win=Z:${build//\//\\}
"$here/wine-env.sh" exec "$build" "$build/tests/start_bench.exe" "$win\\src\\hivekeep.exe" \
  "$win\\tests\\minimal_window.exe" "$rounds"
