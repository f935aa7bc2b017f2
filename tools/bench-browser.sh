#!/usr/bin/env bash
# Builds and runs the registry browser's benchmark of a win64 build tree under that tree's Wine
# environment.
#   tools/bench-browser.sh [BUILD]      (default build/win64)
# End the tree's wineserver and display afterwards with: tools/wine-env.sh stop BUILD
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath -m "${1:-build/win64}")
cmake --build "$build" --target browser_bench >/dev/null
"$here/wine-env.sh" exec "$build" "$build/tests/browser_bench.exe"
