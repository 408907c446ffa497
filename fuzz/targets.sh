# What fuzz/run.sh and fuzz/long.sh share: the targets, their seeds and
# their options. Sourced, with `here` set to this folder.

all_targets=(decoder decoder_split loader console present present_ascii present_shown
  present_shown_ascii terminfo)

# The variants of a target share its seeds: decoder_split decoder's, the
# four screen writers present's.
target_seeds() {
  local seeds=${1%_ascii}
  seeds=${seeds%_shown}
  echo "$here/corpus/${seeds%_split}"
}

# libFuzzer's options for a target, into the array `options`.
target_options() {
  options=(-timeout=10)
  [[ $1 = decoder* ]] && options+=("-dict=$here/decoder.dict")
  # A screen writer's input is one frame of 4000 bytes, the cursor (3),
  # an offset (2) and a second frame's worth at most: longer inputs hold
  # nothing more to read.
  # A frame costs the writer one pass over the cells still to draw for
  # each pen (colour pair) they use: an input of many colours takes many
  # times as long as a real screen. Picking cheaper inputs more often gives
  # about three times as many executions.
  [[ $1 = present* ]] && options+=(-max_len=8005 -entropic_scale_per_exec_time=1)
  return 0
}
