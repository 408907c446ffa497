#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Takes the README's pictures from the real program: quox2 on the bundled
# issue in an 80 x 25 xterm on a private Xvfb display, driven with xdotool,
# each picture the xterm window alone, saved as PNG in docs/pictures/; then
# the page (build-web/quox2.html) in headless Chromium on a turned phone and
# on a laptop (docs/page_pictures.js).
#
#   docs/make_pictures.sh [path/to/quox2]      (default: build/quox2)
#   docs/make_pictures.sh page                 (the page's pictures only)
#
# Needs: sudo apt-get install xterm xvfb x11-apps xdotool netpbm fonts-dejavu-core,
# and for the page `make web web-test-prerequisites`.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)

# The page's pictures, from the built page, through the browser tests' own
# puppeteer-core and Chromium.
page_pictures() {
  local html=$repo/build-web/quox2.html
  [ -f "$html" ] || { echo "make_pictures: no $html: run 'make web' first" >&2; exit 1; }
  [ -d "$repo/tests/web/node_modules/puppeteer-core" ] ||
    { echo "make_pictures: no puppeteer-core: run 'make web-test-prerequisites' first" >&2; exit 1; }
  mkdir -p "$repo/docs/pictures"
  QUOX2_PAGE=$html node "$repo/docs/page_pictures.js" "$repo/docs/pictures"
}
if [ "${1:-}" = page ]; then
  page_pictures
  exit 0
fi
quox2=$(realpath "${1:-$repo/build/quox2}")
out=$repo/docs/pictures
font="DejaVu Sans Mono"

fail() {
  echo "make_pictures: $*" >&2
  exit 1
}

[ -x "$quox2" ] || fail "no program at $quox2: run 'make build' first"
[ -f "$repo/issue/QUOX02.DAT" ] || fail "no issue/QUOX02.DAT: run 'make issue' first"
for tool in Xvfb xterm xwd xdotool xwdtopnm pnmtopng fc-match; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing: sudo apt-get install xterm xvfb x11-apps xdotool netpbm fonts-dejavu-core"
done
fc-match "$font" | grep -q DejaVu || fail "no $font: sudo apt-get install fonts-dejavu-core"

work=$(mktemp -d)
xvfb_pid="" xterm_pid=""
cleanup() {
  if [ -n "$xterm_pid" ]; then kill "$xterm_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and tells it when ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset XENVIRONMENT

window=""
capture() { # FILE: the xterm window as PNG
  xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng -compression 9 2>/dev/null >"$1"
}

# Waits until the window shows a picture other than PREVIOUS (when given)
# that stays the same over a short look, and saves it as FILE.
settle() { # FILE [PREVIOUS]
  local a=$work/a.png b=$work/b.png
  for _ in $(seq 100); do
    capture "$a"
    sleep 0.3
    capture "$b"
    if cmp -s "$a" "$b" && { [ -z "${2:-}" ] || ! cmp -s "$a" "$2"; }; then
      cp "$a" "$1"
      return
    fi
  done
  fail "the screen did not settle for $1"
}

# xterm ignores synthetic key events unless allowSendEvents is on, as shoot
# turns it on.
keys() { # KEY...
  xdotool key --window "$window" "$@" 2>/dev/null
}

# One run of the reader in MODE: the menu with the fourth entry highlighted,
# then that article ("simple hack") in the viewer; then Esc and y to leave.
shoot() { # MODE
  local mode=$1
  (cd "$repo/issue" &&
    exec xterm -geometry 80x25 -fa "$font" -fs 12 -tn xterm-256color \
      -bg black -fg '#aaaaaa' -title "quox2 /$mode" \
      -xrm 'XTerm*allowSendEvents: true' -e "$quox2" "/$mode") &
  xterm_pid=$!
  window=$(timeout 30 xdotool search --sync --pid "$xterm_pid" 2>/dev/null | head -n1)
  [ -n "$window" ] || fail "no xterm window"

  # The start-up banner stands still for 700 ms, then the menu replaces
  # it: whatever first settles, the menu is up a second later.
  capture "$work/blank.png"
  settle "$work/start.png" "$work/blank.png"
  sleep 1
  keys Down Down Down
  settle "$out/menu-$mode.png" "$work/start.png"
  keys Return
  settle "$out/viewer-$mode.png" "$out/menu-$mode.png"
  keys Escape
  settle "$work/back.png" "$out/viewer-$mode.png"
  keys Escape # the exit box; a lone Esc needs its short wait before the y
  settle "$work/box.png" "$work/back.png"
  keys y || true # the window may close before xdotool is done with it
  for _ in $(seq 100); do
    kill -0 "$xterm_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$xterm_pid" 2>/dev/null && fail "quox2 /$mode did not end on Esc y"
  wait "$xterm_pid" || true
  xterm_pid=""
}

mkdir -p "$out"
shoot ascii
shoot ansi
page_pictures
ls -l "$out"/*.png
