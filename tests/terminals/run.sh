#!/usr/bin/env bash
# The reader in real terminal emulators under Xvfb (make test-terminals):
# in each, the menu after Tab and the viewer after a line and a page step
# are compared with the screen the reader draws from scratch on Ctrl-L
# (pixels that differ by more than a quarter, `compare -metric AE -fuzz
# 25%`), then Esc, y must end the reader. GNU screen and tmux run inside
# xterm for Esc then y. A terminal that cannot run is skipped, saying why.
# Usage: run.sh QUOX2 ISSUE_DIR [TERMINAL...]
set -uo pipefail
quox2=$(realpath -- "$1")
issue=$(realpath -- "$2")
shift 2
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=(xterm kitty alacritty urxvt st xfce4-terminal konsole screen tmux)
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
font="DejaVu Sans Mono"
failed=0

# One display of its own: Xvfb picks a free number and says it.
start_display() {
  exec {fd}<> <(:)
  Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp >"$work/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -1 "$work/display")
}

# The command a terminal runs: quox2 in the issue's folder, then a mark that
# it ended and the shell's state after it.
inner() {
  printf 'cd %q && %s; echo "$?" > %q; stty -a > %q 2>&1; sleep 30' \
    "$issue" "$1" "$work/ended" "$work/stty"
}

launch() {  # name: starts the terminal on the display, 80 x 25
  local cmd
  cmd=$(inner "$2")
  case "$1" in
    xterm) xterm -fa "$font" -fs 12 -geometry 80x25 -e sh -c "$cmd" & ;;
    kitty) LIBGL_ALWAYS_SOFTWARE=1 kitty -o font_family="$font" -o font_size=12 \
      -o initial_window_width=80c -o initial_window_height=25c -o remember_window_size=no \
      sh -c "$cmd" & ;;
    alacritty) LIBGL_ALWAYS_SOFTWARE=1 alacritty -o "font.normal.family=\"$font\"" \
      -o font.size=12 -o window.dimensions.columns=80 -o window.dimensions.lines=25 \
      -e sh -c "$cmd" & ;;
    urxvt) urxvt -fn "xft:$font:size=12" -geometry 80x25 -e sh -c "$cmd" & ;;
    st) st -f "$font:size=12" -g 80x25 -e sh -c "$cmd" & ;;
    xfce4-terminal) dbus-run-session xfce4-terminal --disable-server --font="$font 12" \
      --geometry=80x25 -x sh -c "$cmd" & ;;
    konsole) dbus-run-session konsole --nofork -p "Font=$font,12" -p TerminalColumns=80 \
      -p TerminalRows=25 -e sh -c "$cmd" & ;;
  esac
  term_pid=$!
}

window_of() {
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | tail -1)
    [ -z "$win" ] && win=$(xdotool search --onlyvisible --name . 2>/dev/null | tail -1)
    [ -n "$win" ] && return 0
    sleep 0.1
  done
  return 1
}

key() { xdotool windowfocus "$win" 2>/dev/null; xdotool key --delay 80 "$@" 2>/dev/null; sleep 0.6; }
shot() { import -window "$win" "$work/$1.png" 2>/dev/null; }

# The screen as reached against the Ctrl-L redraw.
checkpoint() {
  shot reached
  key ctrl+l
  shot redrawn
  local differ
  differ=$(compare -metric AE -fuzz 25% "$work/reached.png" "$work/redrawn.png" null: 2>&1)
  if [ "$differ" != 0 ]; then
    echo "  FAIL $name: $1: $differ pixels differ from the redraw"
    cp "$work/reached.png" "$work/../terminals-$name-reached.png" 2>/dev/null
    ok=0
  else
    echo "  ok   $name: $1"
  fi
}

run_case() {  # name, how quox2 is started
  name=$1
  rm -f "$work/ended" "$work/stty"
  start_display
  if ! command -v "${1/screen/xterm}" >/dev/null 2>&1 && ! { [ "$1" = tmux ] || [ "$1" = screen ]; }; then
    echo "  skip $name: not installed"; kill $xvfb; return
  fi
  launch "$3" "$2"
  if ! window_of "$term_pid"; then
    echo "  skip $name: no window came up (no GL, or the terminal failed)"
    kill $term_pid $xvfb 2>/dev/null; wait 2>/dev/null; return
  fi
  sleep 3
  ok=1
  if [ "$4" = walk ]; then
    key Tab; sleep 1.5
    checkpoint "the menu after Tab"
    key Down Down Return; sleep 1
    checkpoint "the viewer opened"
    key Down Down
    checkpoint "line steps"
    key Next
    checkpoint "a page step"
    key Escape
  fi
  key Escape; key y; sleep 1.5
  if [ ! -f "$work/ended" ]; then
    echo "  FAIL $name: Esc then y did not end the reader"; ok=0
  elif [ "$(cat "$work/ended")" != 0 ] || ! grep -q ' echo' "$work/stty" || ! grep -q ' icanon' "$work/stty"; then
    echo "  FAIL $name: the shell's terminal not given back ($(cat "$work/ended"))"; ok=0
  else
    echo "  ok   $name: Esc then y ends the reader, the terminal's modes back"
  fi
  [ $ok = 1 ] || failed=1
  kill $term_pid $xvfb 2>/dev/null; wait 2>/dev/null
}

for t in "${wanted[@]}"; do
  case "$t" in
    screen) command -v screen >/dev/null || { echo "  skip screen: not installed"; continue; }
      run_case screen "screen -q $quox2" xterm esc ;;
    tmux) command -v tmux >/dev/null || { echo "  skip tmux: not installed"; continue; }
      run_case tmux "tmux -L quox2test -f /dev/null new-session \\\"$quox2\\\" \\; set -sg escape-time 10" xterm esc ;;
    *) run_case "$t" "$quox2" "$t" walk ;;
  esac
done
exit $failed
