#!/usr/bin/env bash
# A headless start with the log switched on and without the data disc, ended by the script's
# quit while the program waits for the disc: it exits with 0, it asked for the disc once, and
# the log ends with the three closing lines.
source "$(dirname "$0")/lib/scratch.bash"
make_bare_home "$home"

cat >script.txt <<SCRIPT
# the processor-clock measurement takes the first second
1500 quit
SCRIPT
QV_HOME=$home QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 60 "$game" 2>stderr.txt || {
    echo "Game exited with $?"; cat stderr.txt; exit 1
}

prompt='[Error Message] PLEASE INSERT QUORVEL RALLY CD-ROM INTO DRIVE OR PRESS ESCAPE TO EXIT'
[ "$(cat stderr.txt)" = "$prompt" ] || { echo "not the insert-disc prompt once:"; head -n 5 stderr.txt; exit 1; }

log=$home/c/error.txt
[ -f "$log" ] || { echo "no log at $log"; ls -la "$home"; exit 1; }
stars='*****************************'
printf '%s\r\n* Program finished normally *\r\n%s\r\n' "$stars" "$stars" >expected.txt
tail -c "$(stat -c %s expected.txt)" "$log" >closing.txt
cmp -s expected.txt closing.txt || { echo "log does not end with the closing lines:"; tail -n 5 "$log"; exit 1; }
head -n 1 "$log" | grep -q '^LOWLEVEL DEBUG INFORMATION' || { echo "log does not start as expected"; exit 1; }
