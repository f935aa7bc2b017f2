#!/usr/bin/env bash
# Sets up the machine, builds the four presets and runs every test: the portable tests natively
# and under sanitizers, the Windows tests under 64-bit Wine, and the checks of the built programs.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh || exit 1

status=0
summary=()
for preset in native native-asan win64 win32; do
  echo "=== build $preset"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; }; then
    echo "build of $preset failed"; exit 1
  fi
done

passed=0; failed=0
for preset in native native-asan win64 win32; do
  echo "=== test $preset"
  log="build/$preset/ctest.log"
  ctest --test-dir "build/$preset" --output-on-failure -j2 --timeout 600 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] || status=1
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$line" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.*tests passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad)); failed=$((failed + bad))
    summary+=("$preset: $((total - bad)) of $total passed")
  elif [ "$rc" -ne 0 ]; then
    failed=$((failed + 1)); summary+=("$preset: ctest failed before running tests")
  fi
done

# The .reg merge's reader under libFuzzer (ASan, UBSan) for a short while: one more test.
echo "=== fuzz the merge reader"
if tools/fuzz-merge.sh build/fuzz 20; then
  passed=$((passed + 1)); summary+=("fuzz: passed")
else
  failed=$((failed + 1)); status=1; summary+=("fuzz: failed")
fi
echo "=== fuzz the export check"; if tools/fuzz-regcheck.sh build/fuzz 20; then passed=$((passed + 1)); summary+=("fuzz check: passed"); else failed=$((failed + 1)); status=1; summary+=("fuzz check: failed"); fi
echo "=== fuzz the .reg parser"; if tools/fuzz-regparse.sh build/fuzz 20; then passed=$((passed + 1)); summary+=("fuzz parser: passed"); else failed=$((failed + 1)); status=1; summary+=("fuzz parser: failed"); fi
echo "=== fuzz the update.ini reader"; if tools/fuzz-update.sh build/fuzz 20; then passed=$((passed + 1)); summary+=("fuzz update: passed"); else failed=$((failed + 1)); status=1; summary+=("fuzz update: failed"); fi

echo "=== fuzz the catalogue files"; if tools/fuzz-catalogue.sh build/fuzz 20; then passed=$((passed + 1)); summary+=("fuzz catalogue: passed"); else failed=$((failed + 1)); status=1; summary+=("fuzz catalogue: failed"); fi
echo "=== fuzz the launcher, address and task texts"; if tools/fuzz-rules.sh build/fuzz 10; then passed=$((passed + 1)); summary+=("fuzz rules: passed"); else failed=$((failed + 1)); status=1; summary+=("fuzz rules: failed"); fi

echo "=== native tests under valgrind"; if tools/valgrind-native.sh build/native; then passed=$((passed + 1)); summary+=("valgrind: passed"); else failed=$((failed + 1)); status=1; summary+=("valgrind: failed"); fi

echo "=== summary"
printf '%s\n' "${summary[@]}"
echo "Tests: $passed passed, $failed failed"
exit $status
