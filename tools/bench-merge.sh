#!/usr/bin/env bash
# Builds the merge benchmark (native, optimised) and runs it: three exports of TOTAL_MB in all are
# merged, checked for completeness and, in the same run, copied with cat. Prints the time ratios
# and each one's peak memory.
#   tools/bench-merge.sh [BUILD_DIR [TOTAL_MB ...]]    (defaults: build/native, 120 and 12)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/native}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(120 12)
cmake --preset native -B "$build" >/dev/null
cmake --build "$build" --target merge_bench >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/merge-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/tests/merge_bench" "$work" "${sizes[@]}"
