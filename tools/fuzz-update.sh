#!/usr/bin/env bash
# Builds the libFuzzer target of the reading of "update.ini" (and of the update server's address)
# with clang and runs it for a while.
#   tools/fuzz-update.sh [BUILD_DIR [SECONDS]]     (defaults: build/fuzz, 30)
# Seeds are written into BUILD_DIR/corpus-update; what the fuzzer finds beyond them stays there
# too, and an input that fails is saved in BUILD_DIR as crash-<hash>.
# Exit status 0 when no input made the target fail.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${2:-30}
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target updateinfo_fuzz >/dev/null

corpus="$build/corpus-update"
mkdir -p "$corpus"
# One mode byte (bits 0-6: the installed version; bit 7: build a data block around the rest),
# then the answer: newer, same, cut, two lines, CR LF, the data line late, an address.
python3 - "$corpus" <<'SEEDS'
import os, sys
seeds = {
    "newer": (0x20, b"[info]\nname=Tessarel\n[data full]\nversion=2.0.0.7\nsize=2345 KB\n"),
    "same": (0x20, b"[data full]\nversion=2.0.0.6\nsize=2345 KB\n"),
    "cut": (0x20, b"x\n[data full]\nversion=2.0.0.7\nsize=2345 KB"),
    "two": (0x00, b"[data full]\nversion=2.0.0.7\n"),
    "crlf": (0x31, b"[data full]\r\nversion=3.1.0.0\r\nsize=12 MB\r\n"),
    "late": (0x20, b"a\nb\n[data full]\n"),
    "utf8": (0x20, "[data full]\nversion=2.0.0.7\nsize=1 Kö\n".encode()),
    "address": (0x00, b"https://mirror.intern/tessarel/"),
    "built": (0x80, b"2007 2345 KB"),
    "builtbad": (0x85, b"9x9\n"),
}
for name, (mode, body) in seeds.items():
    with open(os.path.join(sys.argv[1], "seed-" + name), "wb") as f:
        f.write(bytes([mode]) + body)
SEEDS

"$build/updateinfo_fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" 2>&1 | tail -n 6
