#!/usr/bin/env bash
# Builds the libFuzzer target of the .reg parser with clang and runs it for a while.
#   tools/fuzz-regparse.sh [BUILD_DIR [SECONDS]]     (defaults: build/fuzz, 30)
# Seeds are written into BUILD_DIR/corpus-regparse; what the fuzzer finds beyond them stays there
# too, and an input that fails is saved in BUILD_DIR as crash-<hash>.
# Exit status 0 when no input made the target fail.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${2:-30}
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target regparse_fuzz >/dev/null

corpus="$build/corpus-regparse"
mkdir -p "$corpus"
# One mode byte (bits 0-1 small bounds, bit 2 the editor's export form, the rest chunk sizes),
# then a file: every value type, escapes, continuation lines, deletions and comments, in UTF-16LE,
# UTF-8 and REGEDIT4's Windows-1252, cut ones, and a key whose name holds a line break.
python3 - "$corpus" <<'SEEDS'
import os, sys
head = "Windows Registry Editor Version 5.00\r\n\r\n"
body = ("[HKEY_CURRENT_USER\\Software\\Tä]\r\n@=\"a\\\"b\\\\c\\r\\n\\0\"\r\n\"d\"=dword:0000002a\r\n"
        "\"e\"=hex(2):41,00,\\\r\n  42,00,00,00\r\n\"f\"=hex:\r\n\"g\"=-\r\n\"m\"=hex(7):61,00,00,00,00,00\r\n"
        "\"q\"=hex(b):01,02,03,04,05,06,07,08\r\n\"n\"=hex(0):\r\n\"t\"=hex(12345678):ff\r\n"
        "\"lines\"=\"one\r\ntwo\"\r\n\r\n[-HKEY_USERS\\x]\r\n\r\n")
seeds = {
    "utf16": (0x08, b"\xff\xfe" + (head + body).encode("utf-16-le")),
    "export": (0x0c, b"\xff\xfe" + (head + body).encode("utf-16-le")),
    "utf16be": (0x10, b"\xfe\xff" + (head + body).encode("utf-16-be")),
    "utf8lf": (0x20, (head + body).replace("\r\n", "\n").encode()),
    "comments": (0x18, b"\xff\xfe" + ("Windows Registry Editor Version 5.00\r\n; c\r\n[HKEY_USERS\\a]\r\n;x\r\n\"v\"=\"w\"").encode("utf-16-le")),
    "regedit4": (0x28, ("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\\x80]\r\n\"s\"=\"\xe4\x81\"\r\n"
                        "\"x\"=hex(2):25,e4,25,00\r\n\"b\"=hex:80\r\n").encode("latin-1")),
    "bounds": (0x03, b"\xff\xfe" + (head + "[HKEY_USERS\\abcdef]\r\n\"name\"=\"text\"\r\n\"h\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e\r\n").encode("utf-16-le")),
    "cut": (0x30, b"\xff\xfe" + (head + "[HKEY_USERS\\a]\r\n\"x\"=hex:00,01,\\\r\n  02,0").encode("utf-16-le")),
    "brokenkey": (0x0c, b"\xff\xfe" + (head + "[HKEY_USERS\\a]\r\n\r\n[HKEY_USERS\\a\\b\r\nc]\r\n\"v\"=-\r\n\r\n").encode("utf-16-le")),
    "cr": (0x40, b"\xff\xfe" + (head + "[HKEY_CLASSES_ROOT\\.reg]\r\n@=\"x\"\r\n\r").encode("utf-16-le")),
}
for name, (mode, content) in seeds.items():
    with open(os.path.join(sys.argv[1], "seed-" + name), "wb") as f:
        f.write(bytes([mode]) + content)
SEEDS

"$build/regparse_fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" 2>&1 | tail -n 6
