#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the fuzz targets built in BUILD (cmake -DQUOX2_FUZZ=ON, with clang).
#
#   fuzz/run.sh BUILD SECONDS [TARGET...]
#
# SECONDS 0 replays the corpora in fuzz/corpus once; otherwise each target fuzzes for
# that long, starting from its seeds and from what earlier runs found (kept
# in BUILD/fuzz-work, never in the repository). Targets: decoder
# decoder_split loader console present present_ascii present_shown
# present_shown_ascii terminfo (default: all). Exits non-zero when any
# target finds a crash, a leak or a broken property; the input that did it
# is in BUILD/fuzz-work/crashes.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/targets.sh"
take_arguments "$0 BUILD SECONDS [TARGET...]" "$@"
seconds=$length
work="$build/fuzz-work"
mkdir -p "$work/crashes" "$work/logs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1

failed=()
for target in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$target"
  seeds=$(target_corpus "$target")
  log="$work/logs/$target.log"
  if [ ! -x "$binary" ]; then
    echo "fuzz_$target: not built in $build" >&2
    failed+=("$target")
    continue
  fi
  target_options "$target"
  options+=("-artifact_prefix=$work/crashes/$target-")
  if [ "$seconds" = 0 ]; then
    "$binary" "${options[@]}" -runs=0 "$seeds" >"$log" 2>&1
  else
    mkdir -p "$work/corpus/$target"
    "$binary" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      "$work/corpus/$target" "$seeds" >"$log" 2>&1
  fi
  status=$?
  # The last status line: executions, coverage (cov), features (ft), speed.
  summary=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  echo "fuzz_$target: ${summary:-no status line} (log: $log)"
  if [ $status -ne 0 ]; then
    echo "fuzz_$target FAILED (exit $status):" >&2
    grep -E 'property broken|ERROR|runtime error|SUMMARY|the screen writer sent|Test unit written' \
      "$log" | head -n 20 >&2
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
