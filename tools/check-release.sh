#!/usr/bin/env bash
# check-release.sh zip ZIP REGTASK KEYS MACHINE: unpacks the portable ZIP and checks that it holds
#   exactly the program folder "Tessarel\" — the three programs (hivekeep.exe and logontask.exe of
#   MACHINE, hivekeep64.exe always x86-64; none with debug sections), the task template as built
#   (REGTASK), the catalogue files as in KEYS, and the help document (a PDF).
# check-release.sh installer SETUP MACHINE: the installer is a windowed MACHINE program that asks
#   for administrator rights.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "check-release: $*"; exit 1; }

case ${1:?mode} in
  installer)
    "$here/check-pe.sh" "${2:?setup}" "${3:?machine}" gui admin
    ;;
  zip)
    zip=$(realpath "${2:?zip}"); regtask=${3:?regtask}; keys=${4:?keys}; machine=${5:?machine}
    [ -f "$zip" ] || fail "missing: $zip"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && cmake -E tar xf "$zip")
    expected=$( { printf '%s\n' Tessarel/hivekeep.exe Tessarel/hivekeep64.exe Tessarel/logontask.exe \
                    Tessarel/regtask.xml Tessarel/hilfe.pdf
                  for f in "$keys"/*.ini; do echo "Tessarel/keys/$(basename "$f")"; done; } | sort)
    actual=$(cd "$work" && find . -type f | sed 's|^\./||' | sort)
    [ "$expected" = "$actual" ] || fail "$(printf 'content differs (expected, then found):\n%s\n--\n%s' "$expected" "$actual")"
    folder="$work/Tessarel"
    "$here/check-pe.sh" "$folder/hivekeep.exe" "$machine" gui admin
    "$here/check-pe.sh" "$folder/logontask.exe" "$machine" gui admin nowindow
    "$here/check-pe.sh" "$folder/hivekeep64.exe" x86-64 console
    for program in hivekeep.exe logontask.exe hivekeep64.exe; do
      if x86_64-w64-mingw32-objdump -h "$folder/$program" 2>/dev/null | grep -q '\.debug_' ||
         i686-w64-mingw32-objdump -h "$folder/$program" 2>/dev/null | grep -q '\.debug_'; then
        fail "$program carries debug sections"
      fi
    done
    cmp "$regtask" "$folder/regtask.xml" || fail "regtask.xml differs from the built template"
    for f in "$keys"/*.ini; do cmp "$f" "$folder/keys/$(basename "$f")" || fail "keys/$(basename "$f") differs"; done
    [ "$(head -c 5 "$folder/hilfe.pdf")" = "%PDF-" ] || fail "hilfe.pdf is no PDF"
    echo "$zip: $(echo "$actual" | wc -l) files, programs $machine (hivekeep64.exe x86-64) - ok"
    ;;
  *) fail "unknown mode $1" ;;
esac
