# SPDX-License-Identifier: GPL-2.0-or-later
# What fuzz/run.sh and fuzz/long.sh share: the targets, their seeds and
# their options. Sourced, with `here` set to this folder.

all_targets=(decoder decoder_split loader console present present_ascii present_shown
  present_shown_ascii terminfo)

# The command line of every script here: BUILD, a length, then the
# targets (all when none is named). Sets build, length and targets.
take_arguments() {
  local usage=$1
  shift
  if [ $# -lt 2 ]; then
    echo "usage: $usage" >&2
    exit 2
  fi
  build=$(cd "$1" && pwd) || exit 2
  length=$2
  shift 2
  targets=("$@")
  [ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
}

# The seeds a target starts from, which its variants share: decoder_split
# decoder's, the four screen writers present's.
target_seeds() {
  local seeds=${1%_ascii}
  seeds=${seeds%_shown}
  echo "$here/corpus/${seeds%_split}"
}

# A target's corpus in the repository: its own folder once a long run has
# kept one (fuzz/long.sh), else its seeds.
target_corpus() {
  if [ -d "$here/corpus/$1" ]; then
    echo "$here/corpus/$1"
  else
    target_seeds "$1"
  fi
}

# libFuzzer's options for a target, into the array `options`.
target_options() {
  options=(-timeout=10)
  [[ $1 = decoder* ]] && options+=("-dict=$here/decoder.dict")
  # A screen writer's input is the cursor (3 bytes), a screen of 2000
  # cells and an update of as many, at most a cell a stretch of 3 bytes,
  # and an offset (2): longer inputs hold nothing more to read. A frame
  # costs the writer a pass over the cells still to draw for each pen
  # (colour pair) they use: picking the cheaper inputs more often gives
  # more executions.
  [[ $1 = present* ]] && options+=(-max_len=12005 -entropic_scale_per_exec_time=1)
  return 0
}
