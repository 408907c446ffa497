#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The release's version is said once, in VERSION; the manual page made by the
# build, CHANGELOG.md and debian/changelog must all name that one.
#
#   release_version_test.sh SOURCE_DIR BUILD_DIR
set -u
src=$1
build=$2
fail() {
  echo "$*" >&2
  exit 1
}

version=$(sed -n '/^[0-9]/{p;q;}' "$src/VERSION")
case $version in
  [0-9]*.[0-9]*.[0-9]*) ;;
  *) fail "VERSION names no version of three numbers: '$version'" ;;
esac

header=$(grep -m 1 '^\.TH ' "$build/quox2.1")
case $header in
  *" \"quox2 $version\" "*) ;;
  *) fail "the manual page's header does not name quox2 $version: $header" ;;
esac

awk -v head="## $version (" 'index($0, head) == 1 { found = 1 } END { exit !found }' \
  "$src/CHANGELOG.md" || fail "CHANGELOG.md has no entry '## $version (date)'"

entry=$(grep -m 1 '^quox2 (' "$src/debian/changelog")
case $entry in
  "quox2 ($version-"[0-9]*")"*) ;;
  *) fail "debian/changelog's last entry is not for $version: $entry" ;;
esac
