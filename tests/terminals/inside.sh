#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What a terminal of the suite runs (run.sh): notes its TERM and whether it
# says it has left and right margins (DECRQM for mode 69, as the reader
# asks), then runs the command in the issue's folder and notes how it ended
# and the terminal's modes afterwards. With --closing TITLE instead it
# shows what the shell should show after the reader: the reference.
work=$1 issue=$2
shift 2
if [ "$1" = --closing ]; then
  clear
  printf '%s\ncontinuing the fine tradition.\n' "$2"
  exec sleep 60
fi
echo "$TERM" >"$work/term"
stty raw -echo
printf '\033[?69$p'
answer=
IFS= read -r -s -t 1 -d y answer
stty sane
answer=${answer#*69;}
printf '%s\n' "${answer%%\$*}" >"$work/margins"
clear
cd "$issue" && "$@"
echo "$?" >"$work/ended"
stty -a >"$work/stty" 2>&1
exec sleep 60
