#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Executions a second, one worker, for each target: all of them at once,
# each from a fresh copy of its seeds, for SECONDS (libFuzzer's own count,
# stat::number_of_executed_units, over the time).
#
#   fuzz/speed.sh BUILD SECONDS [TARGET...]
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/targets.sh"
take_arguments "$0 BUILD SECONDS [TARGET...]" "$@"
seconds=$length
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in "${targets[@]}"; do
  cp -r "$(target_seeds "$target")" "$work/corpus-$target"
  target_options "$target"
  (cd "$work" && "$build/fuzz/fuzz_$target" "${options[@]}" -max_total_time="$seconds" \
    -print_final_stats=1 "$work/corpus-$target" >"$work/$target.log" 2>&1) &
done
wait
printf '| %-21s | %13s |\n' target 'a second' '---' '---:'
for target in "${targets[@]}"; do
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$work/$target.log")
  printf '| %-21s | %13s |\n' "\`$target\`" "$((${runs:-0} / seconds))"
done
