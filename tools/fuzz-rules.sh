#!/usr/bin/env bash
# Builds the libFuzzer targets of the small parsers (the launcher's command line, the browser's
# address box, the logon task tool's texts) with clang and runs each for a while.
#   tools/fuzz-rules.sh [BUILD_DIR [SECONDS]]     (defaults: build/fuzz, 30 each)
# Seeds go into BUILD_DIR/corpus-<target>; an input that fails is saved in BUILD_DIR as
# crash-<hash>. Exit status 0 when no input made a target fail.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${2:-30}
targets=(launcher_fuzz browsepath_fuzz tasktemplate_fuzz)
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null

python3 - "$build" <<'SEEDS'
import os, sys
seeds = {
    "launcher_fuzz": [b"\x10\"C:\\Program Files\\Tessarel\\hivekeep64.exe\" /e \"C:\\x.reg\" \"HKEY_CURRENT_USER\\Software\"",
                      b"\x05a.exe -h --help", b"\x00x --help=1 -hx", b"\x03abc /s C:\\f.reg"],
    "browsepath_fuzz": [b"Arbeitsplatz\\HKEY_CURRENT_USER\\Software\\Kestrava",
                        b"hkey_local_machine\\SOFTWARE\\\\x\xffHKEY_LOCAL_MACHINE\\software\xffHKEY_USERS",
                        "HKEY_CURRENT_USER\\Gr\u00fc\u00dfe\\\u65e5\u672c".encode()],
    "tasktemplate_fuzz": [b"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Task><Actions><Exec><Command/></Exec></Actions></Task>\n",
                          b"/Task/Principals/Principal", b"x /delete y /create", b"<?xml version='1.0'?>\r\r\n\n"],
}
for target, items in seeds.items():
    corpus = os.path.join(sys.argv[1], "corpus-" + target.removesuffix("_fuzz"))
    os.makedirs(corpus, exist_ok=True)
    for i, body in enumerate(items):
        with open(os.path.join(corpus, "seed-%d" % i), "wb") as f:
            f.write(body)
SEEDS

status=0
for target in "${targets[@]}"; do
  echo "--- $target"
  "$build/$target" -max_total_time="$seconds" -max_len=2048 -print_final_stats=1 -artifact_prefix="$build/" \
    "$build/corpus-${target%_fuzz}" 2>&1 | tail -n 4 || status=1
done
exit $status
