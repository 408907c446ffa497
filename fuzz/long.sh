#!/usr/bin/env bash
# A long run: every target in turn on all cores (libFuzzer's fork mode, one
# worker a core), sharing HOURS between them, then one row per target added
# to the table at the end of fuzz/README.md.
#
#   fuzz/long.sh BUILD HOURS [TARGET...]
#
# FUZZ_WORKERS sets the number of workers (default: every core). Each target
# starts from its seeds and from what earlier runs found (BUILD/fuzz-work,
# as fuzz/run.sh); a finding does not stop the run: its input is kept in
# BUILD/fuzz-work/crashes and named in the row. Exits non-zero when there
# was one.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/targets.sh"
take_arguments "$0 BUILD HOURS [TARGET...]" "$@"
hours=$length
workers=${FUZZ_WORKERS:-$(nproc)}
seconds=$(awk -v h="$hours" -v n=${#targets[@]} 'BEGIN { s = int(h * 3600 / n); print s }')
if ! [ "$seconds" -gt 0 ] 2>/dev/null; then
  echo "$0: HOURS must be a positive number, not '$hours'" >&2
  exit 2
fi
readme="$here/README.md"
commit=$(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)
git -C "$here" diff --quiet HEAD -- "$here/.." 2>/dev/null || commit="$commit+changes"

work="$build/fuzz-work"
mkdir -p "$work/crashes" "$work/logs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1

echo "fuzz-long: ${#targets[@]} targets, ${seconds} s each on $workers workers"
found=0
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  if [ ! -x "$binary" ]; then
    echo "fuzz_$target: not built in $build" >&2
    found=1
    continue
  fi
  log="$work/logs/$target-long.log"
  mark="$work/logs/$target-long.start"
  touch "$mark"
  mkdir -p "$work/corpus/$target"
  target_options "$target"
  "$binary" "${options[@]}" "-artifact_prefix=$work/crashes/$target-" -fork="$workers" \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_total_time="$seconds" \
    "$work/corpus/$target" "$(target_seeds "$target")" >"$log" 2>&1
  # The parent's last status line: #EXECUTIONS: cov: C ft: F corp: N exec/s ...
  status=$(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1)
  runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$status")
  took=$(sed -nE 's/.* time: ([0-9]+)s.*/\1/p' <<<"$status")
  # The coverage of the corpus the run leaves, from one replay of it: fork
  # mode's own cov starts from the features of the corpus it resumes.
  replay=$("$binary" "${options[@]}" -runs=0 "$work/corpus/$target" 2>&1 |
    grep -E '^#[0-9]+.*(INITED|DONE)' | tail -n 1)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$replay")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$replay")
  findings=$(find "$work/crashes" -name "$target-*" -newer "$mark" -printf '%f ' | sed 's/ $//')
  if [ -z "$status" ]; then
    echo "fuzz_$target: no status line (log: $log)" >&2
    found=1
    continue
  fi
  per_worker=$((runs / (took > 0 ? took : 1) / workers))
  echo "fuzz_$target: $runs executions in ${took} s, $per_worker a second a worker," \
    "cov $cov, ft $ft, findings: ${findings:-none} (log: $log)"
  [ -z "$findings" ] || found=1
  printf '| %s | %s | `%s` | %s | %s | %s | %s | %s | %s | %s |\n' "$(date -u +%F)" "$commit" \
    "$target" "$took" "$workers" "$runs" "$per_worker" "$cov" "$ft" "${findings:-none}" >>"$readme"
done
exit $found
