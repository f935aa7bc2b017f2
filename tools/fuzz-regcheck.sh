#!/usr/bin/env bash
# Builds the libFuzzer target of the completeness check of exports (and of job key paths) with
# clang and runs it for a while.
#   tools/fuzz-regcheck.sh [BUILD_DIR [SECONDS]]     (defaults: build/fuzz, 30)
# Seeds are written into BUILD_DIR/corpus-regcheck; what the fuzzer finds beyond them stays there
# too, and an input that fails is saved in BUILD_DIR as crash-<hash>.
# Exit status 0 when no input made the target fail.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${2:-30}
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target regcheck_fuzz >/dev/null

corpus="$build/corpus-regcheck"
mkdir -p "$corpus"
# One mode byte, then an export (bit 7 clear) or a UTF-8 key path (bit 7 set): complete exports
# in each encoding with each kind of line, cut ones, a key whose name holds a line break, and key
# paths good and bad.
python3 - "$corpus" <<'SEEDS'
import os, sys
head = "Windows Registry Editor Version 5.00\r\n\r\n"
full = (head + "[HKEY_CURRENT_USER\\Software\\Tä]\r\n@=\"a\\\"b\\\\c\\r\\n\"\r\n\"d\"=dword:0000002a\r\n"
        "\"e\"=hex(2):41,00,\\\r\n  42,00,00,00\r\n\"f\"=hex:\r\n\"g\"=-\r\n\r\n[-HKEY_USERS\\x]\r\n\r\n")
seeds = {
    "utf16": (0x01, b"\xff\xfe" + full.encode("utf-16-le")),
    "utf16be": (0x02, b"\xfe\xff" + full.encode("utf-16-be")),
    "utf8": (0x05, full.encode()),
    "utf8lf": (0x11, full.replace("\r\n", "\n").encode()),
    "utf8bom": (0x22, b"\xef\xbb\xbf" + full.encode()),
    "cut": (0x03, b"\xff\xfe" + (head + "[HKEY_USERS\\a]\r\n\"x\"=hex:00,01,\\\r\n  02,0").encode("utf-16-le")),
    "multiline": (0x09, (head + "[HKEY_USERS\\a]\r\n\"q\"=\"one\r\ntwo\"\r\n\r\n").encode()),
    "wide": (0x3f, b"\xff\xfe" + (head + "[HKEY_LOCAL_MACHINE\\Software\\中]\r\n\"😀\"=hex(b):01,02,03,04,05,06,07,08\r\n\r\n").encode("utf-16-le")),
    "cr": (0x07, b"\xff\xfe" + (head + "[HKEY_CLASSES_ROOT\\.reg]\r\n@=\"x\"\r\n\r").encode("utf-16-le")),
    "namebreak": (0x0b, b"\xff\xfe" + (head + "[HKEY_USERS\\a]\r\n\r\n[HKEY_USERS\\a\\b\r\nc]\r\n\"v\"=\"1\"\r\n\r\n").encode("utf-16-le")),
    "key": (0x80, "HKEY_CURRENT_USER\\Software\\a b/c".encode()),
    "keyroot": (0x81, b"hkey_users"),
    "keybad": (0x82, b"HKCU\\\\x\\"),
}
for name, (mode, body) in seeds.items():
    with open(os.path.join(sys.argv[1], "seed-" + name), "wb") as f:
        f.write(bytes([mode]) + body)
SEEDS

"$build/regcheck_fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" 2>&1 | tail -n 6
