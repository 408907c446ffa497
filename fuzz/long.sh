#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A long run: every target in turn, each on FUZZ_WORKERS independent
# workers sharing one corpus (each worker a libFuzzer process of its own,
# started again after a finding until the target's time is up), HOURS
# shared between the targets. The corpus the run leaves is minimised with
# -merge=1 back into fuzz/corpus/TARGET, so that the next run, on any
# machine, resumes from it; then one row per target is added to the table
# at the end of fuzz/README.md, with the target's running total.
#
#   fuzz/long.sh BUILD HOURS [TARGET...]
#
# FUZZ_WORKERS sets the number of workers (default: every core). A finding
# does not stop the run: its input is kept in BUILD/fuzz-work/crashes and
# named in the row. Exits non-zero when there was one.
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

work="$build/fuzz-work"
mkdir -p "$work/crashes" "$work/logs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1

# One worker: libFuzzer on the shared corpus until `end` (seconds since the
# epoch), started again after each finding. Each start leaves a log.
worker() {
  local n=$1 end=$2 start=0 left
  while left=$((end - $(date +%s))) && [ "$left" -gt 2 ]; do
    "$binary" "${options[@]}" "-artifact_prefix=$work/crashes/$target-" -max_total_time="$left" \
      -print_final_stats=1 "$corpus" >"$work/logs/$target-long-$n-$start.log" 2>&1
    start=$((start + 1))
  done
}

# The number of executions in a worker's log: libFuzzer's final count, or
# where a finding cut it short before that was printed, its last status line.
executions_in() {
  local runs
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$1" | tail -n 1)
  [ -n "$runs" ] || runs=$(sed -nE 's/^#([0-9]+).*/\1/p' "$1" | tail -n 1)
  echo "${runs:-0}"
}

# The executions of every earlier row of `target` in the table below.
earlier_executions() {
  awk -F'|' -v t="\`$1\`" '$4 ~ "^ *" t " *$" { gsub(/ /, "", $7); s += $7 } END { print s + 0 }' "$readme"
}

echo "fuzz-long: ${#targets[@]} targets, ${seconds} s each on $workers workers"
found=0
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  if [ ! -x "$binary" ]; then
    echo "fuzz_$target: not built in $build" >&2
    found=1
    continue
  fi
  commit=$(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown)
  # What the runs themselves change (the table, the corpus) is no change.
  git -C "$here" diff --quiet HEAD -- "$here/.." ":(exclude)$here/README.md" \
    ":(exclude)$here/corpus" 2>/dev/null || commit="$commit+changes"
  kept="$here/corpus/$target"
  seeds=$(target_corpus "$target")
  corpus="$work/corpus/$target"
  rm -rf "$corpus" "$work/logs/$target-long-"*
  mkdir -p "$corpus"
  cp "$seeds"/* "$corpus"/
  mark="$work/logs/$target-long.start"
  touch "$mark"
  target_options "$target"
  began=$(date +%s)
  end=$((began + seconds))
  for n in $(seq 1 "$workers"); do worker "$n" "$end" & done
  wait
  took=$(($(date +%s) - began))
  runs=0
  for log in "$work/logs/$target-long-"*.log; do runs=$((runs + $(executions_in "$log"))); done

  # The corpus kept: the named inputs (the seeds, and the inputs of findings
  # once fixed) as they are, and of the rest what adds coverage to them.
  merged="$work/merged-$target"
  rm -rf "$merged" && mkdir -p "$merged"
  find "$seeds" -maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' \
    -exec cp {} "$merged"/ \;
  "$binary" "${options[@]}" -merge=1 "$merged" "$corpus" >"$work/logs/$target-merge.log" 2>&1 ||
    { echo "fuzz_$target: the merge failed (log: $work/logs/$target-merge.log)" >&2; found=1; continue; }
  rm -rf "$kept" && mkdir -p "$kept" && cp "$merged"/* "$kept"/
  files=$(find "$kept" -type f | wc -l)
  bytes=$(du -sb "$kept" | cut -f1)

  # The coverage of the corpus kept, from one replay of it.
  replay=$("$binary" "${options[@]}" -runs=0 "$kept" 2>&1 |
    grep -E '^#[0-9]+.*(INITED|DONE)' | tail -n 1)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$replay")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$replay")
  findings=$(find "$work/crashes" -name "$target-*" -newer "$mark" -printf '%f ' | sed 's/ $//')
  per_worker=$((runs / (took > 0 ? took : 1) / workers))
  total=$(($(earlier_executions "$target") + runs))
  echo "fuzz_$target: $runs executions in ${took} s, $per_worker a second a worker," \
    "cov $cov, ft $ft, corpus $files files ($bytes bytes), total $total," \
    "findings: ${findings:-none}"
  [ -z "$findings" ] || found=1
  printf '| %s | %s | `%s` | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$(date -u +%F)" \
    "$commit" "$target" "$took" "$workers" "$runs" "$per_worker" "$cov" "$ft" "$files" "$total" \
    "${findings:-none}" >>"$readme"
done
exit $found
