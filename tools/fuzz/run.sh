#!/usr/bin/env bash
# make fuzz: builds the native harnesses and fuzzes each for FUZZ_SECONDS (60 by
# default). New inputs collect in BUILD/fuzz-work/<name>; a finding (crash,
# sanitizer report, time-out) is written to BUILD/fuzz-findings/<name>/ and fails
# the run: fix the fault, then keep the input in fuzz/crashes/<name>/, which
# make test replays from then on.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build}")
seconds=${FUZZ_SECONDS:-60}
"$root/tools/fuzz/build.sh" "$build/fuzz-native"
failed=()
for name in $("$root/tools/fuzz/harnesses.sh"); do
  work=$build/fuzz-work/$name
  findings=$build/fuzz-findings/$name
  mkdir -p "$work" "$findings"
  seeds=("$root/fuzz/corpus/$name")
  [ -d "$root/fuzz/crashes/$name" ] && seeds+=("$root/fuzz/crashes/$name")
  echo "== fuzzing $name for ${seconds} s"
  if ! "$build/fuzz-native/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
       -artifact_prefix="$findings/" -print_final_stats=1 "$work" "${seeds[@]}" \
       >"$build/fuzz-work/$name.log" 2>&1; then
    tail -n 40 "$build/fuzz-work/$name.log"
    failed+=("$name")
  fi
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "$build/fuzz-work/$name.log" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (see $build/fuzz-findings)" >&2
  exit 1
fi
echo "no finding"
