#!/usr/bin/env bash
# Builds the libFuzzer target of the catalogue files with clang and runs it for a while.
#   tools/fuzz-catalogue.sh [BUILD_DIR [SECONDS]]     (defaults: build/fuzz, 30)
# Seeds are written into BUILD_DIR/corpus-catalogue (files separated by bytes 0xFF); what the
# fuzzer finds beyond them stays there too, and an input that fails is saved in BUILD_DIR as
# crash-<hash>. Exit status 0 when no input made the target fail.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${2:-30}
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target catalogue_fuzz >/dev/null

corpus="$build/corpus-catalogue"
mkdir -p "$corpus"
# The shipped files themselves, and a few odd ones: blank lines, lone CR, an odd line count.
cat keys/tuning.ini keys/system.ini > "$corpus/seed-shipped" 2>/dev/null || true
printf 'A\r\nHKEY_USERS\\ab\r\n\xffB\nHKEY_USERS\\c\n\n\xffC\rHKEY_CURRENT_USER\\x\r\xff\xff\xffodd' > "$corpus/seed-odd"
python3 - "$corpus" <<'SEEDS'
import os, sys
files = ["Prog %d\r\nHKEY_CURRENT_USER\\Software\\P%d\r\n" % (i, i) for i in range(9)]
with open(os.path.join(sys.argv[1], "seed-nine"), "wb") as f:
    f.write(b"\xff".join(x.encode("latin-1") for x in files))
SEEDS

"$build/catalogue_fuzz" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" 2>&1 | tail -n 6
