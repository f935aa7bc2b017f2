#!/usr/bin/env bash
# Builds the libFuzzer target of the .reg merge reader with clang and runs it for a while.
#   tools/fuzz-merge.sh [BUILD_DIR [SECONDS]]     (defaults: build/fuzz, 30)
# Seeds are written into BUILD_DIR/corpus; what the fuzzer finds beyond them stays there too,
# and an input that fails is saved in BUILD_DIR as crash-<hash>.
# Exit status 0 when no input made either target fail.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${2:-30}
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null

corpus="$build/corpus"
mkdir -p "$corpus"
# One mode byte, then an export: UTF-16LE as the editor writes it, UTF-8 with and without a mark,
# UTF-16BE, odd lengths and bare line ends.
seed() { printf "$2" >"$corpus/seed-$1"; }
seed le    '\x00\xff\xfeW\x00\r\x00\n\x00\r\x00\n\x00[\x00K\x00]\x00\r\x00\n\x00'
seed le2   '\x85\xff\xfeh\x00\r\x00\n\x00\r\x00\n\x00x\x00\xff\xfeh\x00\n\x00\n\x00y\x00\r\x00'
seed utf8  '\x13\xef\xbb\xbfh\r\n\r\n[K]\r\n"\xc3\xa4"="\xe2\x82\xac"\r\n'
seed plain '\x2ah\n\n[K]\nlast'
seed be    '\x09\xfe\xff\x00h\x00\r\x00\r\x00x\x00'
seed odd   '\x01\xff\xfeh\x00\n\x00\n\x00x\x00A'
seed bad   '\x3fh\n\n\xe2\x82A\xff\xc0\xaf\xf0\x9f\x98'

# Both scans share the corpus and the time.
half=$(( (seconds + 1) / 2 ))
for target in regmerge_fuzz regmerge_fuzz_portable; do
  echo "--- $target"
  "$build/$target" -max_total_time="$half" -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" 2>&1 | tail -n 6
done
