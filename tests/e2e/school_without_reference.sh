#!/usr/bin/env bash
# A rally-school lesson whose reference run is damaged is driven as an ordinary stage: the first
# easy task is chosen from the school's menus with its ".rsf" file made of bytes that hold no run;
# the lesson's stage shows, starts from the count-down and drives to its end with no school state
# machine and no complaint about the game's state; then the school's menus come back.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/stage_run.bash"

"$mkdata" "$home/demo" >/dev/null
head -c 1001 /dev/urandom >demo/d/game/rallschl/tracks/easy/task1/task1.rsf
# Virtual keys: 39 right, 13 Return, 38 accelerate.
t=2600
{
    key 39; key 39; key 39; key 13 1200   # the main menu's rally-school item
    key 13 400; key 13                    # the easy level, its first task
    echo "16700 dump lesson.bmp"
    echo "16700 key 38 down"; echo "24700 key 38 up"
    echo "21700 dump driven.bmp"
    echo "34700 dump menus.bmp"
    echo "35700 quit"
} >script.txt
run_game "$game"

grep -aq 'Failed to init rally school - NOT IN RALLY SCHOOL' "$log" || fail "the damaged reference run was not refused"
grep -aq 'is not valid' "$log" && fail "the game lost its state"
grep -aq 'RS               level' "$log" && fail "the school's state machine ran"
[ "$(grep -ac "Using '.*RallSchl.*' as a path" "$log")" -eq 2 ] || fail "the school's menus did not come back"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"
PYTHONPATH=$here python3 - <<'PY'
import sys
import frames

def share(path, box, test):
    pixels = frames.region(path, *box)
    return sum(1 for p in pixels if test(p)) / len(pixels)

sky = lambda p: p[2] > 150 and p[2] > p[0] + 40
road = lambda p: abs(p[0] - p[1]) < 12 and abs(p[1] - p[2]) < 12 and 60 < p[0] < 200
for frame in ("lesson.bmp", "driven.bmp"):
    if share(frame, (0.2, 0.05, 0.8, 0.3), sky) < 0.5 or share(frame, (0.3, 0.6, 0.7, 0.95), road) < 0.2:
        sys.exit(f"{frame} does not show the stage")
if frames.stage_clock("lesson.bmp") == frames.stage_clock("driven.bmp"):
    sys.exit("the stage clock did not run")
school_blue = lambda p: abs(p[0] - 30) < 10 and abs(p[1] - 60) < 10 and abs(p[2] - 110) < 10
if share("menus.bmp", (0, 0, 1, 1), school_blue) < 0.6:
    sys.exit("the school's menus did not come back after the stage")
PY
