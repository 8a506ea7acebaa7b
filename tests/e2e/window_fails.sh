#!/usr/bin/env bash
# A window that cannot be created (no video driver of that name) ends the run at once, yet in
# order: the report, no pass of the loop, the normal shut-down and its closing lines.
set -euo pipefail
game=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

QV_HOME=$home QV_LOG=1 SDL_VIDEODRIVER=no-such-driver timeout 60 "$game" 2>stderr.txt || {
    echo "Game exited with $?"; cat stderr.txt; exit 1
}
log=$home/c/error.txt
tr -d '\r' <"$log" >log.txt
grep -q '^Horror, window create failed!$' log.txt || { echo "no window report"; cat log.txt; exit 1; }
grep -q '^Abort ! Abort ! InitGameWindow failed to initialise....!$' log.txt || { echo "no abort report"; exit 1; }
[ "$(tail -n 2 log.txt | head -n 1)" = '* Program finished normally *' ] || { echo "no closing lines"; exit 1; }
