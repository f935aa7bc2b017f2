#!/usr/bin/env bash
# Builds and runs the benchmark of a run of one job from the command line in a win64 build tree
# under that tree's Wine environment: "hivekeep.exe /run" of a job with three keys (about 2.6 MB of
# registry data, written into a throw-away key of the build's prefix) against the registry
# editor's three bare exports of the same keys, in the same run. hivekeep.exe runs as the package
# ships it: a stripped copy in BUILD/bench.
#   tools/bench-run.sh [BUILD [ROUNDS]]      (defaults: build/win64, 7)
# End the tree's wineserver and display afterwards with: tools/wine-env.sh stop BUILD
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath -m "${1:-build/win64}")
rounds=${2:-7}
cmake --build "$build" --target hivekeep run_bench >/dev/null
bench="$build/bench"
mkdir -p "$bench/run"
x86_64-w64-mingw32-strip -o "$bench/hivekeep.exe" "$build/src/hivekeep.exe"
win=Z:${bench//\//\\}
"$here/wine-env.sh" exec "$build" "$build/tests/run_bench.exe" "$win\\hivekeep.exe" "$win\\run" "$rounds"
rm -rf "$bench/run"
