#!/usr/bin/env bash
# The rally school after a championship's podium: the game saved before the last rally's
# super-special stage is won as in the championship's end, through the podium stage and the
# credits to the front end; from there the rally school's first easy lesson loads its own task
# with the school's yellow car, not the podium stage a second time.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

demo_home "$home/demo"
"$mkdata" --settings "$home/demo/c/qvrally/save/zeVurud.cfg" mode=championship skill=1
"$mkdata" --saveslot "$home/demo/c/qvrally/save/SAVESLOT0.qvs" country=7 stage=5 skill=1 car=0 points=1:10 repair=3,40,36

# Virtual keys: 38 up and 40 down arrows, 39 right arrow, 13 Return.
{
    # The service: the engine repaired, then its continue item; the super-special stage driven.
    press 3000 38; press 3300 38; press 3600 13
    press 3900 40; press 4200 40; press 4500 13
    echo "10000 key 38 down"
    echo "20500 key 38 up"
    # The end-of-stage pages, the podium stage and the credits, ended by Return.
    for k in 0 1 2 3 4 5 6 7 8; do press $((26200 + k * 1000)) 13; done
    press 61000 13
    # The main menu's rally-school item, the easy level and its first task.
    press 67500 39; press 67900 39; press 68300 39; press 68700 13
    press 70100 13
    press 70500 13
    echo "81700 dump lesson.bmp"
    echo "82700 quit"
} >script.txt
run_game "$game" 0

grep -aq 'UK83.REP) for podium stage' "$log" || fail "the podium stage did not run"
school=$(grep -an 'GOING INTO THE RALLY SCHOOL FRONTEND' "$log" | head -n 1 | cut -d: -f1)
[ -n "$school" ] || fail "the main menu did not hand over to the school"
# Kept in a file: grep -q ends at its first match, and a pipe into it would kill a writer that
# still had lines to write, which pipefail counts as a failure.
tail -n +"$school" "$log" >school.log
grep -aq 'Podium filename' school.log && fail "the lesson loaded the podium stage"
grep -aq 'RS               level:0, task 0' school.log || fail "the first easy lesson did not start"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$here python3 - <<'PY'
import sys
import frames

yellow = lambda r, g, b: r > 150 and g > 120 and b < 80
if frames.count(frames.region("lesson.bmp", 0.3, 0.6, 0.7, 0.95), yellow) < 2000:
    sys.exit("the lesson does not show the school's yellow car")
PY
