#!/usr/bin/env bash
# The full crash campaign: the real hivekeep.exe killed at 50 random instants of job runs (merged
# and one key), browser exports and wizard saves, each outcome checked (tests/win/CrashTest.cpp).
#   tools/crash-campaign.sh [BUILD [KILLS [SEED [GTEST_ARGS...]]]]   (default build/win64, 50 kills, a fresh seed)
# Prints one line per kill and a summary per kind with the seed; the same seed repeats the instants.
# End the tree's wineserver and display afterwards with: tools/wine-env.sh stop BUILD
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath -m "${1:-build/win64}")
export TESSAREL_CRASH_KILLS=${2:-50}
export TESSAREL_CRASH_SEED=${3:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
cmake --build "$build" --target crash_tests hivekeep >/dev/null
echo "crash campaign: $TESSAREL_CRASH_KILLS kills, seed $TESSAREL_CRASH_SEED"
echo "repeat with: tools/crash-campaign.sh $build $TESSAREL_CRASH_KILLS $TESSAREL_CRASH_SEED"
"$here/wine-env.sh" ensure "$build"
"$here/wine-env.sh" exec "$build" "$build/tests/crash_tests.exe" "${@:4}"
