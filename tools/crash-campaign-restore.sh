#!/usr/bin/env bash
# The crash campaign of restores: the real hivekeep.exe killed at seeded instants of
# "/restore <backup>" (a job key of 1,500 values and more, changed since its backup), each outcome
# checked: the key as the backup holds it or as before, every undo file complete, and once the
# import has begun the undo file brings the state before back (tests/win/CrashTest.cpp).
#   tools/crash-campaign-restore.sh [BUILD [KILLS [SEED]]]   (default build/win64, 40 kills, a fresh seed)
# `ctest -R CrashSafety` runs the same test with 4 kills and a fresh seed.
# End the tree's wineserver and display afterwards with: tools/wine-env.sh stop BUILD
set -euo pipefail
here=$(dirname "$(realpath "$0")")
build=$(realpath -m "${1:-build/win64}")
export TESSAREL_CRASH_RESTORE_KILLS=${2:-40}
export TESSAREL_CRASH_SEED=${3:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
cmake --build "$build" --target crash_tests hivekeep >/dev/null
echo "restore crash campaign: $TESSAREL_CRASH_RESTORE_KILLS kills, seed $TESSAREL_CRASH_SEED"
echo "repeat with: tools/crash-campaign-restore.sh $build $TESSAREL_CRASH_RESTORE_KILLS $TESSAREL_CRASH_SEED"
"$here/wine-env.sh" ensure "$build"
"$here/wine-env.sh" exec "$build" "$build/tests/crash_tests.exe" \
  --gtest_filter=CrashSafety.RestoresKilledLeaveTheBackupOrTheStateBeforeAndACompleteUndoFile
