#!/usr/bin/env bash
# A window that cannot be created (no video driver of that name: no display) ends the run at
# once, yet in order: the report, no pass of the loop, the normal shut-down and its closing
# lines; the terminal gets one line saying so, and the exit code tells the failure.
source "$(dirname "$0")/lib/scratch.bash"
make_bare_home "$home"

status=0
QV_HOME=$home QV_LOG=1 SDL_VIDEODRIVER=no-such-driver timeout 60 "$game" 2>stderr.txt || status=$?
[ "$status" -eq 1 ] || { echo "Game exited with $status, not 1"; cat stderr.txt; exit 1; }
[ "$(wc -l <stderr.txt)" -eq 1 ] && grep -q '^Game: no display (.*QV_HEADLESS=1' stderr.txt || {
    echo "not the one line about the display:"; cat stderr.txt; exit 1
}
log=$home/c/error.txt
tr -d '\r' <"$log" >log.txt
grep -q '^Horror, window create failed!$' log.txt || { echo "no window report"; cat log.txt; exit 1; }
grep -q '^Abort ! Abort ! InitGameWindow failed to initialise....!$' log.txt || { echo "no abort report"; exit 1; }
[ "$(tail -n 2 log.txt | head -n 1)" = '* Program finished normally *' ] || { echo "no closing lines"; exit 1; }
