#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What the page's build (`need.sh web`) or its browser tests (`need.sh test`)
# need of the machine. As root with apt-get, what is missing is installed;
# otherwise the packages to install are named and the make stops.
set -euo pipefail
case "${1:-}" in
  web) wants=("command:emcc emscripten" "file:/usr/share/consolefonts/default8x16.psf.gz console-data"
              "command:c++ g++" "command:gzip gzip") ;;
  test) wants=("command:node nodejs" "command:npm npm") ;;
  *) echo "usage: need.sh web|test" >&2; exit 2 ;;
esac
# The browsers are looked for where the tests look: the environment, then PATH.
if [ "$1" = test ] && [ -z "${CHROMIUM:-}" ] && ! command -v chromium >/dev/null &&
   ! command -v chromium-browser >/dev/null && ! command -v google-chrome >/dev/null; then
  wants+=("command:chromium chromium")
fi
if [ "$1" = test ] && [ -z "${FIREFOX:-}" ] && ! command -v firefox-esr >/dev/null &&
   ! command -v firefox >/dev/null; then
  wants+=("command:firefox-esr firefox-esr")
fi
missing=()
for want in "${wants[@]}"; do
  what=${want%% *} package=${want#* }
  case "$what" in
    command:*) command -v "${what#command:}" >/dev/null || missing+=("$package") ;;
    file:*) [ -e "${what#file:}" ] || missing+=("$package") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null ||
    { apt-get update >/dev/null && apt-get install -y --no-install-recommends "${missing[@]}"; }
else
  echo "the page needs more packages: apt-get install ${missing[*]}" >&2
  exit 1
fi
