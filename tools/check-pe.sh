#!/usr/bin/env bash
# check-pe.sh FILE MACHINE SUBSYSTEM [admin] [nowindow] [late=DLL,...]
# Checks a built Windows program: MACHINE i386 or x86-64, SUBSYSTEM gui or console, with "admin"
# that its manifest requests administrator rights, with "nowindow" that it imports nothing that
# makes a window or a message box, with "late=" that the DLLs named are not loaded at its start
# (at most delay-loaded); also that no mingw DLL is imported.
set -euo pipefail
file=$1; machine=$2; subsystem=$3; shift 3
admin=""; nowindow=""; late=""
for flag in "$@"; do
  case $flag in
    admin) admin=admin ;;
    nowindow) nowindow=nowindow ;;
    late=*) late=${flag#late=} ;;
    *) echo "unknown flag: $flag"; exit 1 ;;
  esac
done
[ -f "$file" ] || { echo "missing: $file"; exit 1; }
case $machine in
  i386)   objdump=i686-w64-mingw32-objdump; fmt="pei-i386" ;;
  x86-64) objdump=x86_64-w64-mingw32-objdump; fmt="pei-x86-64" ;;
esac
header=$($objdump -p "$file")
grep -q "file format $fmt" <<<"$header" || { echo "$file: not $fmt"; exit 1; }
case $subsystem in
  gui)     want="Subsystem		00000002" ;;
  console) want="Subsystem		00000003" ;;
esac
grep -qF "$want" <<<"$header" || { echo "$file: subsystem is not $subsystem"; grep Subsystem <<<"$header"; exit 1; }
if grep -iE 'DLL Name: (libstdc|libgcc|libwinpthread)' <<<"$header"; then echo "$file: needs a mingw DLL"; exit 1; fi
if [ "$admin" = admin ]; then
  grep -q 'level="requireAdministrator"' "$file" || { echo "$file: no administrator manifest"; exit 1; }
fi
if [ "$nowindow" = nowindow ]; then
  if grep -E '^\s+[0-9a-f]+\s+[0-9]+\s+(CreateWindow|CreateDialog|DialogBox|MessageBox)' <<<"$header"; then
    echo "$file: imports window functions"; exit 1
  fi
fi
for dll in ${late//,/ }; do
  # A DLL loaded at the start is a "DLL Name" row of the import table; a delay-loaded one is none.
  if grep -iqE "DLL Name: $dll(\.dll)?\s*\$" <<<"$header"; then echo "$file: $dll is loaded at the start"; exit 1; fi
done
echo "$file: $fmt, $subsystem${admin:+, $admin}${nowindow:+, $nowindow}${late:+, late: $late} - ok"
