#!/usr/bin/env bash
# The rally school left for the main menu can be entered again in the same run of the program: into
# the school, out of it by Escape, into it again from the main menu, where its menus show and its
# first easy lesson starts.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/stage_run.bash"
source "$here/lib/demo_home.bash"

demo_home "$home/demo"
# Virtual keys: 39 right, 13 Return, 27 Escape.
t=2600
{
    key 39 400; key 39 400; key 39 400; key 13 2200   # the main menu's rally-school item
    key 27 4000                                       # out of the school
    key 13 1400                                       # the same item again
    echo "$t dump menus.bmp"
    key 13 400; key 13                                # the easy level, its first task
    echo "22000 quit"
} >script.txt
run_game "$game"

[ "$(grep -ac "Using '.*RallSchl.*' as a path" "$log")" -eq 2 ] || fail "the school's menus did not load again"
grep -aq 'RS               level:0, task 0' "$log" || fail "the first easy lesson did not start on the second visit"
grep -aq 'No display has been set up' "$log" && fail "the school's screens were closed again with nothing open"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"
PYTHONPATH=$here python3 - <<'PY'
import sys
import frames

school_blue = lambda p: abs(p[0] - 30) < 10 and abs(p[1] - 60) < 10 and abs(p[2] - 110) < 10
pixels = frames.region("menus.bmp", 0, 0, 1, 1)
if sum(1 for p in pixels if school_blue(p)) / len(pixels) < 0.6:
    sys.exit("the school's menus do not show on the second visit")
PY
