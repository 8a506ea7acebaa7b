#!/usr/bin/env bash
# Escape during a time trial: the stage freezes under the pause menu and its clock stops; numeric-
# keypad / with V, and *, leave the menu and the frozen stage as they are (the developer's free
# cameras are not the player's); Escape again resumes and the clock goes on from where it stopped.
# The menu's restart, confirmed, starts the stage again from its count-down; its quit, confirmed,
# leaves the stage, and the front end's main menu comes back. Virtual keys: 27 Escape, 38 up arrow
# (accelerate, and up in the menus), 13 Return, 111 numeric-keypad /, 86 V, 106 numeric-keypad *.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

demo_home "$home/demo"

source "$(dirname "$0")/stage_run.bash"
{
    echo "7480 dump counting.bmp"
    echo "8480 key 38 down"
    echo "12480 key 38 up"
    echo "12980 dump driving.bmp"
    press 13480 27
    echo "13980 dump paused.bmp"
    press 14480 111
    press 14680 86
    echo "14980 dump keypad.bmp"
    press 15480 106
    echo "15980 dump still.bmp"
    press 16480 27
    echo "16980 dump resumed.bmp"
    echo "17980 dump later.bmp"
    press 18480 27
    press 18980 38
    press 19480 38
    echo "19780 dump menu.bmp"
    press 19980 13
    echo "20280 dump question.bmp"
    press 20480 38
    press 20980 13
    echo "26480 dump restarted.bmp"
    press 30480 27
    press 30980 38
    press 31480 13
    press 31980 38
    press 32480 13
    echo "44000 dump frontend.bmp"
    echo "45000 quit"
} >script.txt
run_stage "$game"
[ "$(grep -ac 'In DoPauseMode' "$log")" -eq 3 ] || fail "three presses of Escape on the road should pause three times"
[ "$(grep -ac 'LOADED TRACK AND HEIGHT DATA' "$log")" -eq 2 ] || fail "the restart did not load the stage again"
grep -aq 'Leaving from PauseGame' "$log" || fail "the pause menu's quit did not leave the stage"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$(dirname "$0") python3 - <<'PY'
import sys
from frames import count, region, stage_clock

# The menu's items not under the cursor are printed grey.
def menu_text(name):
    return count(region(name + ".bmp", 0.3, 0.3, 0.7, 0.7), lambda r, g, b: max(r, g, b) - min(r, g, b) <= 4 and
                 124 <= r <= 136)

def clock(name):
    time = stage_clock(name + ".bmp")
    if time is None:
        sys.exit(f"no stage time can be read in {name}.bmp")
    return time

if menu_text("driving") > 0:
    sys.exit("grey text in the middle of the road before the pause")
for frame in ("paused", "keypad", "still", "menu"):
    if menu_text(frame) < 20:
        sys.exit(f"no pause menu in {frame}.bmp")
view = lambda name: region(name + ".bmp", 0.0, 0.2, 1.0, 0.8)
if view("keypad") != view("paused"):
    sys.exit("numeric-keypad / and V changed the paused stage's picture")
if clock("paused") != clock("still"):
    sys.exit(f"the stage clock ran on while the game was paused: {clock('paused')} then {clock('still')}")
if menu_text("resumed") > 0:
    sys.exit("the pause menu stayed up after Escape resumed the game")
# Half a second after Escape the clock has gone on by that, less the tick that resumes.
gone = clock("resumed") - clock("still")
if not 30 <= gone <= 50:
    sys.exit(f"the clock went on by {gone} hundredths in the half second after resuming")
if clock("later") - clock("resumed") != 100:
    sys.exit("the stage clock did not run at its pace after resuming")
if count(region("question.bmp", 0.3, 0.3, 0.7, 0.45), lambda r, g, b: r > 240 and g > 240 and b < 40) < 20:
    sys.exit("no restart question after choosing restart")
if clock("counting") != 0 or clock("restarted") != 0:
    sys.exit("the restarted stage does not start from its count-down")

from frames import main_menu
if not main_menu("frontend.bmp"):
    sys.exit("the game did not hand back to the front end after the quit")
PY
