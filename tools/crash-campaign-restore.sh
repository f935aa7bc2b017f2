#!/usr/bin/env bash
# The crash campaign of restores: the real hivekeep.exe killed at seeded instants of
# "/restore <backup>" (a job key of 1,500 values and more, changed since its backup), each outcome
# checked: the key as the backup holds it or as before, every undo file complete, and once the
# import has begun the undo file brings the state before back (tests/win/CrashTest.cpp).
#   tools/crash-campaign-restore.sh [BUILD [KILLS [SEED]]]   (default build/win64, 40 kills, a fresh seed)
# `ctest -R CrashSafety` runs the same test with 4 kills and a fresh seed.
# End the tree's wineserver and display afterwards with: tools/wine-env.sh stop BUILD
set -euo pipefail
export TESSAREL_CRASH_RESTORE_KILLS=${2:-40}
echo "restore kills: $TESSAREL_CRASH_RESTORE_KILLS"
exec "$(dirname "$(realpath "$0")")/crash-campaign.sh" "${1:-build/win64}" 0 "${3:-}" \
  --gtest_filter=CrashSafety.RestoresKilledLeaveTheBackupOrTheStateBeforeAndACompleteUndoFile
