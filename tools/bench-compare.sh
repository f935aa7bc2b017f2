#!/usr/bin/env bash
# Builds and runs the benchmark of the compare of a backup with the registry in a win64 build tree
# under that tree's Wine environment: a backup of 100,000 values (written into a throw-away key of
# the build's prefix and exported by the real registry editor), read and compared with the
# registry, against the bare registry reads of the same keys, in the same run.
#   tools/bench-compare.sh [BUILD [ROUNDS]]      (defaults: build/win64, 5)
# End the tree's wineserver and display afterwards with: tools/wine-env.sh stop BUILD
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath -m "${1:-build/win64}")
rounds=${2:-5}
cmake --build "$build" --target compare_bench >/dev/null
"$here/wine-env.sh" exec "$build" "$build/tests/compare_bench.exe" "$rounds"
