#!/usr/bin/env bash
# The rally school's first looping lesson, driven straight on from the start under the finish gate
# and on across the pad: the barrier round the pad stops the car on its ground, in view, with the
# barrier's tape across the view on both sides of the car and the grass beyond it reaching the
# horizon's land. Once the car left the pad's ground and stood over an empty pale view.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

demo_home "$home/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg school=0,1

# Virtual-key codes: 39 right, 13 Return, 38 accelerate. The accelerator is let go a few seconds
# before the car reaches the barrier, which it meets coasting.
{
    press 2600 39; press 3000 39; press 3400 39; press 3800 13 # the main menu's rally-school item
    press 5200 13                                              # the easy level
    press 5600 13                                              # its second task, a looping one
    echo "17500 key 38 down"
    echo "19000 dump gate.bmp"
    echo "25500 key 38 up"
    for ms in 33500 36500; do echo "$ms dump stopped$ms.bmp"; done
    echo "37000 quit"
} >script.txt
QV_HOME=$PWD/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$PWD/script.txt timeout 240 "$game" >/dev/null 2>stderr.txt || {
    echo "Game exited with $?"; tail -c 2000 stderr.txt; exit 1
}
log=$PWD/demo/c/error.txt

grep -aq 'RS               level:0, task 1' "$log" || fail "the looping lesson did not start"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"
if grep -aq 'That point is off the height data' "$log"; then
    fail "the car drove past the pad's edge and off its ground"
fi

PYTHONPATH=$here python3 - <<'PY'
import sys
from frames import count, region

banner_red = lambda r, g, b: r > 180 and g < 80 and b < 80
tape = lambda r, g, b: r > 120 and 2.1 * g < r < 3.5 * g and r > 2.2 * b
car_yellow = lambda r, g, b: r > 150 and g > 120 and b < 0.5 * g
sky = lambda r, g, b: b > r + 30 and b > g

if count(region("gate.bmp", 0, 0, 1, 0.5), banner_red) < 1000:
    sys.exit("the finish gate does not stand ahead of the car driven straight on")
car = (0.25, 0.5, 0.75, 1.0)
stopped = [region(f"stopped{ms}.bmp", *car) for ms in (33500, 36500)]
if count(stopped[0], car_yellow) < 2000:
    sys.exit("the car is not in view at the pad's edge")
if stopped[0] != stopped[1]:
    sys.exit("the car did not stop at the pad's edge")
for side, box in {"left": (0.0, 0.45, 0.35, 0.75), "right": (0.65, 0.45, 1.0, 0.75)}.items():
    if count(region("stopped36500.bmp", *box), tape) < 200:
        sys.exit(f"no barrier stands {side} of the car stopped at the pad's edge")
# Below the horizon, above the car and on both sides of it, the ground reaches the horizon's land.
for box in ((0, 0.5, 1, 0.62), (0, 0.62, 0.3, 1), (0.7, 0.62, 1, 1)):
    if count(region("stopped36500.bmp", *box), sky) > 0:
        sys.exit(f"below the horizon the view shows the sky where the ground should reach ({box})")
PY
