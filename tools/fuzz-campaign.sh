#!/usr/bin/env bash
# The long fuzzing campaign: every libFuzzer target for a number of executions each, on the
# corpora the short runs (tools/fuzz-*.sh) seed and grow. Prints, per target, the executions
# done, the time taken and whether a failing input was found; a finding is saved in BUILD_DIR as
# crash-<hash> and makes the exit status 1.
#   tools/fuzz-campaign.sh [BUILD_DIR [RUNS [TARGET...]]]   (defaults: build/fuzz, 10000000, all)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
runs=${2:-10000000}
shift 2 2>/dev/null || shift $#
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(regmerge_fuzz regmerge_fuzz_portable regcheck_fuzz regparse_fuzz updateinfo_fuzz
                                      catalogue_fuzz launcher_fuzz browsepath_fuzz tasktemplate_fuzz)
# Seed and build through the short runs (a few seconds each).
for script in fuzz-merge fuzz-regcheck fuzz-regparse fuzz-update fuzz-catalogue fuzz-rules; do
  tools/$script.sh "$build" 1 >/dev/null 2>&1 || { echo "$script: failed before the campaign"; exit 1; }
done
corpus_of() {
  case $1 in
    regmerge_fuzz|regmerge_fuzz_portable) echo "$build/corpus" ;;
    regcheck_fuzz) echo "$build/corpus-regcheck" ;;
    updateinfo_fuzz) echo "$build/corpus-update" ;;
    *) echo "$build/corpus-${1%_fuzz}" ;;
  esac
}
status=0
for target in "${targets[@]}"; do
  corpus=$(corpus_of "$target")
  [ -d "$corpus" ] || { echo "$target: no corpus at $corpus"; status=1; continue; }
  start=$(date +%s)
  out=$("$build/$target" -runs="$runs" -max_len=4096 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" 2>&1)
  rc=$?
  seconds=$(( $(date +%s) - start ))
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' <<<"$out" | grep -o '[0-9]*$')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' <<<"$out" | grep -o '[0-9]*$')
  if [ $rc -eq 0 ]; then verdict="no finding"; else verdict="FINDING (exit $rc)"; status=1; fi
  echo "$target: ${execs:-?} executions in ${seconds} s (${rate:-?}/s): $verdict"
  [ $rc -eq 0 ] || grep -m 3 -E 'ERROR|SUMMARY|artifact' <<<"$out"
done
exit $status
