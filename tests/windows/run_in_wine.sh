#!/usr/bin/env bash
# Runs a Windows program under Wine in the build's private prefix: headless (no display), quiet
# (WINEDEBUG=-all), and within a time limit, so a hang fails instead of stalling the suite.
# The prefix is made on first use (wineboot), once, under a lock.
# Usage: run_in_wine.sh PREFIX SECONDS PROGRAM [ARGS...]
#        run_in_wine.sh PREFIX --shutdown      (ends the prefix's wineserver)
set -euo pipefail
prefix=$1
limit=$2
shift 2
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installers: nothing here needs .NET or HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ "$limit" = --shutdown ]; then
    timeout 30 wineserver -k 2>/dev/null || true
    exit 0
fi

mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
        timeout 120 wineboot -i >/dev/null 2>&1
        timeout 60 wineserver -w
    fi
) 9>"$prefix.lock"

# The program's output goes through a file: the wineserver that wine starts inherits the program's
# output, and would hold a pipe open (and the test runner waiting) for as long as it lingers.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
timeout -k 5 "$limit" wine "$@" >"$log" 2>&1 || status=$?
cat "$log"
exit "$status"
