#!/usr/bin/env bash
# A disc whose rally-school screens lack their fonts and pictures: choosing the school from the main
# menu names the first missing file once on the terminal and ends the program through its normal
# shut-down with a failing status, without going on to look for, and name, every other file.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/stage_run.bash"

"$mkdata" "$home/demo" >/dev/null
rm -rf demo/d/game/rallschl/FONTS demo/d/game/rallschl/images
# Virtual keys: 39 right, 13 Return.
t=2600
{
    key 39; key 39; key 39; key 13 1200   # the main menu's rally-school item
    echo "30000 quit"
} >script.txt
status=0
QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 240 "$game" >stdout.txt 2>stderr.txt ||
    status=$?
log=$home/demo/c/error.txt

[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || { echo "the game exited with $status"; exit 1; }
reports=$(grep -c 'ERROR!!!  File not found.' stdout.txt || true)
[ "$reports" -eq 1 ] || { echo "$reports missing files were named, not the first alone"; head -n 6 stdout.txt; exit 1; }
grep -qi 'FONTS\\BLAKTIP.FON' stdout.txt || { echo "the first missing file was not named"; cat stdout.txt; exit 1; }
grep -aq 'Program finished normally' "$log" || { echo "the program did not shut down normally"; exit 1; }
