#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# make install's PREFIX, as make reads it (make -n runs nothing): one with a
# space is taken whole; an empty one, or one with a quote, a backslash, a
# backquote or a $, is refused with a line naming PREFIX, and make fails.
#
#   makefile_prefix_test.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$(realpath --relative-to="$1" "$2")
fail() {
  echo "$*" >&2
  exit 1
}

out=$(make -s -n -C "$src" BUILD="$build" install PREFIX="/opt/pre fix" 2>&1) ||
  fail "PREFIX='/opt/pre fix': make failed: $out"
case $out in
  *'-DCMAKE_INSTALL_PREFIX="/opt/pre fix"'*) ;;
  *) fail "PREFIX='/opt/pre fix' not taken whole: $out" ;;
esac

for bad in "/opt/it's" '/opt/a"b' '/opt/a\b' '/opt/`id`' '/opt/$HOME' ''; do
  if out=$(make -s -n -C "$src" BUILD="$build" install PREFIX="$bad" 2>&1); then
    fail "PREFIX='$bad' taken: $out"
  fi
  case $out in
    *PREFIX*) ;;
    *) fail "PREFIX='$bad' refused without a word on PREFIX: $out" ;;
  esac
done
