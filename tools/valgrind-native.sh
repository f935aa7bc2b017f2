#!/usr/bin/env bash
# Runs the native test program under valgrind's memcheck: any invalid read or write, use of an
# uninitialised value, or memory definitely lost fails it.
#   tools/valgrind-native.sh [BUILD_DIR]     (default: build/native, built by the "native" preset)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/native}
cmake --build "$build" --target core_tests >/dev/null
valgrind --error-exitcode=9 --leak-check=full --errors-for-leak-kinds=definite,indirect -q \
  "$build/tests/core_tests" --gtest_brief=1
