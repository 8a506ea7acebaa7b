#!/usr/bin/env bash
# A headless start with the log switched on, ended by the script's quit: the program exits with
# 0 and its log ends with the three closing lines.
set -euo pipefail
game=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

printf '# the processor-clock measurement takes the first second\n1500 quit\n' >script.txt
QV_HOME=$home QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 60 "$game" 2>stderr.txt || {
    echo "Game exited with $?"; cat stderr.txt; exit 1
}

log=$home/c/error.txt
[ -f "$log" ] || { echo "no log at $log"; ls -la "$home"; exit 1; }
stars='*****************************'
printf '%s\r\n* Program finished normally *\r\n%s\r\n' "$stars" "$stars" >expected.txt
tail -c "$(stat -c %s expected.txt)" "$log" >closing.txt
cmp -s expected.txt closing.txt || { echo "log does not end with the closing lines:"; tail -n 5 "$log"; exit 1; }
head -n 1 "$log" | grep -q '^LOWLEVEL DEBUG INFORMATION' || { echo "log does not start as expected"; exit 1; }
