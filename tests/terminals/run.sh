#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The reader in real terminal emulators under Xvfb (make test-terminals).
# Each terminal gets a display of its own, DejaVu Sans Mono 12 and 80 x 25
# cells. In each, a fixed walk (the menu, Tab to the other pictures, an
# article opened, line and page steps) is compared at every checkpoint
# with the screen the reader draws from scratch on Ctrl-L: no pixel may
# differ by more than a quarter (`compare -metric AE -fuzz 25%`;
# anti-aliasing at cell edges differs by less). Each checkpoint must also
# differ from the one before, so a walk the keys never reached cannot pass.
# Then Esc, y must end the reader and leave the shell's terminal as it was:
# its modes (stty) and the screen, pixel for pixel the title and closing
# line on the normal screen with the cursor shown after them, as the same
# terminal shows them printed by the shell. GNU screen and tmux run inside
# xterm for Esc then y. A terminal that cannot run is skipped, saying why.
#
# Usage: run.sh QUOX2 ISSUE_DIR [CASE...]; the cases: xterm kitty alacritty
# urxvt st xfce4-terminal konsole screen tmux (all when none are named).
# It fails when any case fails.
set -uo pipefail
quox2=$(realpath -- "$1")
issue=$(realpath -- "$2")
shift 2
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(xterm kitty alacritty urxvt st xfce4-terminal konsole screen tmux)
here=$(dirname "$(realpath -- "$0")")
work=$(mktemp -d)
xvfb=
term_pid=
finish() {
  [ -n "$term_pid" ] && kill "$term_pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
font="DejaVu Sans Mono"
title=$("$quox2" '/?' | sed -n 2p)
failed=0
results=()

# A display of its own: Xvfb picks a free number and says it.
start_display() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || return 1
  export DISPLAY=":$(head -1 "$work/display")"
  # Said ready is not always taking clients yet: wait until it answers.
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.05; done
  return 1
}

stop_display() {
  [ -n "$term_pid" ] && kill "$term_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  term_pid= xvfb=
}

# Starts terminal $1 running inside.sh with the rest as its words.
launch() {
  local terminal=$1
  shift
  local run=("$here/inside.sh" "$work" "$issue" "$@")
  case "$terminal" in
    xterm) xterm -fa "$font" -fs 12 -geometry 80x25 -e "${run[@]}" ;;
    kitty) LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o font_family="$font" -o font_size=12 \
      -o initial_window_width=80c -o initial_window_height=25c -o remember_window_size=no \
      -o cursor_blink_interval=0 -o enable_audio_bell=no "${run[@]}" ;;
    alacritty) LIBGL_ALWAYS_SOFTWARE=1 alacritty -o "font.normal.family=\"$font\"" \
      -o font.size=12 -o window.dimensions.columns=80 -o window.dimensions.lines=25 \
      -e "${run[@]}" ;;
    urxvt) urxvt -fn "xft:$font:size=12" -geometry 80x25 -e "${run[@]}" ;;
    st) st -f "$font:size=12" -g 80x25 -e "${run[@]}" ;;
    xfce4-terminal) dbus-run-session -- xfce4-terminal --disable-server --hide-menubar --hide-scrollbar --font="$font 12" \
      --geometry=80x25 -x "${run[@]}" ;;
    konsole) dbus-run-session -- konsole --nofork --separate -p "Font=$font,12" \
      -p TerminalColumns=80 -p TerminalRows=25 -e "${run[@]}" ;;
  esac >"$work/terminal.err" 2>&1 &
  term_pid=$!
}

# The terminal's window, once it is mapped.
find_window() {
  win=
  for _ in $(seq 150); do
    win=$(xdotool search --onlyvisible --name . 2>/dev/null | tail -1)
    [ -n "$win" ] && return 0
    kill -0 "$term_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

key() {
  xdotool windowfocus "$win" 2>/dev/null
  xdotool key --delay 100 "$@" 2>/dev/null
  sleep 0.7
}

shot() {
  xdotool windowfocus "$win" 2>/dev/null
  sleep 0.3
  import -window "$win" "$work/$1.png" 2>/dev/null
}

# Pixels of two pictures that differ by more than a quarter.
differ() {
  compare -metric AE -fuzz 25% "$work/$1.png" "$work/$2.png" null: 2>&1
}

fail() {
  echo "  FAIL $name: $*"
  ok=0
}

pass() {
  echo "  ok   $name: $*"
}

# The screen reached against its redraw, and against the checkpoint before.
checkpoint() {
  shot reached
  local moved
  moved=$(differ reached before)
  key ctrl+l
  shot redrawn
  local wrong
  wrong=$(differ reached redrawn)
  if [ "$moved" = 0 ]; then
    fail "$1: the screen did not change (keys not taken?)"
  elif [ "$wrong" != 0 ]; then
    fail "$1: $wrong pixels differ from the Ctrl-L redraw"
    [ -n "${TERMINALS_KEEP:-}" ] && cp "$work/reached.png" "$TERMINALS_KEEP/$name-reached.png" &&
      cp "$work/redrawn.png" "$TERMINALS_KEEP/$name-redrawn.png"
  else
    pass "$1: as redrawn"
  fi
  cp "$work/redrawn.png" "$work/before.png"
}

# The closing screen in terminal $1 as the shell prints it.
reference_closing() {
  launch "$1" --closing "$title"
  find_window || return 1
  sleep 2
  shot closing-reference
  stop_display
}

# name, terminal, walk|esc, command...
run_case() {
  name=$1
  local terminal=$2 what=$3
  shift 3
  ok=1
  local program=$terminal
  [ "$terminal" = urxvt ] && program=urxvt
  if ! command -v "$program" >/dev/null; then
    echo "  skip $name: $program is not installed"
    results+=("$name: skipped, not installed")
    return
  fi
  if [ "$terminal" != "$name" ] && ! command -v "$name" >/dev/null; then
    echo "  skip $name: $name is not installed"
    results+=("$name: skipped, not installed")
    return
  fi
  rm -f "$work"/{ended,stty,term,inner-term,margins,*.png}
  if ! start_display; then
    echo "  skip $name: Xvfb did not start: $(tail -1 "$work/xvfb.err")"
    results+=("$name: skipped, no display")
    return
  fi
  launch "$terminal" "$@"
  # A display that went away under the terminal is the machine's fault, not
  # the terminal's: once more on a new one.
  if ! find_window && grep -q "Can't open display" "$work/terminal.err"; then
    stop_display
    start_display && launch "$terminal" "$@"
  fi
  if [ -z "$win" ] && ! find_window; then
    echo "  skip $name: no window came up: $(grep -v '^$' "$work/terminal.err" | tail -2 | tr '\n' ' ')"
    results+=("$name: skipped, no window")
    stop_display
    return
  fi
  sleep 3  # the banner's pause and the margins' question
  if [ "$what" = walk ]; then
    shot before
    key Tab
    sleep 1.5  # the 25-step reveal
    checkpoint "the menu after Tab (the ansi pictures)"
    key Down Down Return
    sleep 0.5
    checkpoint "an article opened"
    key Down Down Down
    checkpoint "three line steps"
    key Next
    checkpoint "a page step"
    key Prior Up
    checkpoint "a page and a line back"
    key Escape
    checkpoint "back in the menu"
  fi
  key Escape
  key y
  sleep 1
  if [ ! -f "$work/ended" ]; then
    fail "Esc then y did not end the reader"
  elif [ "$(cat "$work/ended")" != 0 ]; then
    fail "the reader ended with status $(cat "$work/ended")"
  elif ! grep -qE '(^| )echo( |$)' "$work/stty" || ! grep -qE '(^| )icanon( |$)' "$work/stty"; then
    fail "the terminal's modes not given back: $(head -c 200 "$work/stty")"
  else
    pass "Esc then y ends the reader, the terminal's modes as they were"
  fi
  local term margins
  term=$(cat "$work/term" 2>/dev/null)
  margins=$(cat "$work/margins" 2>/dev/null)
  if [ "$what" = walk ] && [ -f "$work/ended" ]; then
    shot closing
    stop_display
    start_display
    if reference_closing "$terminal"; then
      local wrong
      wrong=$(differ closing closing-reference)
      if [ "$wrong" = 0 ]; then
        pass "the shell's screen after it: the closing lines, the cursor shown after them, nothing else"
      else
        fail "the shell's screen after it differs from the closing lines in $wrong pixels"
        [ -n "${TERMINALS_KEEP:-}" ] && cp "$work/closing.png" "$TERMINALS_KEEP/$name-closing.png" &&
          cp "$work/closing-reference.png" "$TERMINALS_KEEP/$name-closing-reference.png"
      fi
    else
      fail "the reference closing screen did not come up"
    fi
  fi
  stop_display
  # The reader's own TERM, inside screen or tmux theirs; it uses margins
  # where TERM is xterm's kind and the terminal knows mode 69 (1 to 3).
  [ -s "$work/inner-term" ] && term="$(cat "$work/inner-term") in $term"
  case "$term:$margins" in
    xterm*:1 | xterm*:2 | xterm*:3) margins="margins used" ;;
    *) margins="margins not used (mode 69 answer: ${margins:-none})" ;;
  esac
  results+=("$name: TERM=$term, $margins, $([ $ok = 1 ] && echo passed || echo FAILED)")
  [ $ok = 1 ] || failed=1
}

# Inside screen or tmux: their TERM noted, then the reader.
noting_term="echo \"\$TERM\" > '$work/inner-term'; exec \"\$1\""
for c in "${cases[@]}"; do
  case "$c" in
    screen) run_case screen xterm esc screen -q sh -c "$noting_term" - "$quox2" ;;
    tmux) run_case tmux xterm esc tmux -L quox2-terminals -f /dev/null new-session \
      "sh -c '$noting_term' - '$quox2'" \; set -s escape-time 10 ;;
    xterm | kitty | alacritty | urxvt | st | xfce4-terminal | konsole) run_case "$c" "$c" walk "$quox2" ;;
    *) echo "unknown case: $c" >&2; exit 2 ;;
  esac
done
echo "--- the terminals"
printf '%s\n' "${results[@]}"
exit $failed
