#!/usr/bin/env bash
# A time trial whose driver reverses from the start line. On the stage as the game ships it the
# barrier behind the start stops the car on its ground, and the player sees what stopped it: the
# stage's tape strung across the road between the camera and the car, and along the road's sides. On a test track whose wall
# lines are taken away, so that no barrier stands behind its start, the car goes on beyond the
# stage's ground: wherever the scene draws nothing the frame shows the stage's
# sky (the daylight's haze at the stage's light level), the same in consecutive frames, never what
# earlier frames left there; and the stage clock stays legible as it runs, where smeared frames
# piled its digits into blocks.
# Virtual keys: 40 down arrow (brake, then reverse).
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"
fail() { echo "$1"; exit 1; }

demo_home "$home/full" full
"$mkdata" --settings full/c/qvrally/save/zeVurud.cfg stage=AU1 night=0
printf '8480 key 40 down\n22000 dump stopped.bmp\n22500 quit\n' >stopped.txt
QV_HOME=$home/full QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/stopped.txt timeout 240 "$game" 'd:\game\AU\1\AU1.c3d' \
    >/dev/null 2>stderr.txt || {
    echo "Game exited with $?"; tail -c 2000 stderr.txt; exit 1
}
grep -aq 'Program finished normally' "$home/full/c/error.txt" || fail "the program did not finish normally"
if grep -aq 'That point is off the height data' "$home/full/c/error.txt"; then
    fail "the car reversed past the barrier behind the start and off the stage's ground"
fi
PYTHONPATH=$(dirname "$0") python3 - stopped.bmp <<'PY'
import sys
from frames import count, region

# The tape's red stripes (the red earth is yellower, the car's body and the bend boards' chevrons
# a deeper red): across the view below the car's roof on both sides of the car, and along both
# sides of the road ahead.
tape = lambda r, g, b: r > 120 and 2.1 * g < r < 3.5 * g and r > 2.2 * b
places = {"behind the car, left of it": (0.0, 0.7, 0.3, 0.85), "behind the car, right of it": (0.7, 0.7, 1.0, 0.85),
          "along the road's left": (0.0, 0.5, 0.35, 0.68), "along the road's right": (0.65, 0.5, 1.0, 0.68)}
for place, box in places.items():
    if count(region(sys.argv[1], *box), tape) < 100:
        sys.exit(f"the car stopped against the barrier, but no barrier stands {place}")
PY

demo_home "$home/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg stage=AU1 night=0
rm -f "$home/demo/d/game/AU/1/AU1.dat"

{
    echo "8480 key 40 down"
    for t in 22000 22040 22080; do echo "$t dump back$t.bmp"; done
    echo "22500 quit"
} >script.txt
QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 240 "$game" 'd:\game\AU\1\AU1.c3d' \
    >/dev/null 2>stderr.txt || {
    echo "Game exited with $?"; tail -c 2000 stderr.txt; exit 1
}
log=$home/demo/c/error.txt
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"
grep -aq 'That point is off the height data' "$log" || fail "the car never left the stage's ground"
light=$(grep -a -m1 'Track r, g, b : ' "$log" | sed 's/.*: \([0-9]*\),.*/\1/')
[ -n "$light" ] || fail "the log gives no track light"

PYTHONPATH=$(dirname "$0") python3 - "$light" back22000.bmp back22040.bmp back22080.bmp <<'PY'
import sys
from collections import Counter
from frames import region, stage_clock

light = int(sys.argv[1])
paths = sys.argv[2:]
sky = [round(c * light / 255) for c in (196, 222, 255)]

# Left of the car, between the horizon and the stage clock: beyond the ground's end nothing is
# drawn there.
colours = []
for path in paths:
    (colour, count), = Counter(region(path, 0.03, 0.6, 0.3, 0.85)).most_common(1)
    if count < 0.99 * len(region(path, 0.03, 0.6, 0.3, 0.85)):
        sys.exit(f"{path}: the empty view below the horizon is not one colour ({count} pixels of {colour})")
    if any(abs(a - b) > 8 for a, b in zip(colour, sky)):
        sys.exit(f"{path}: the empty view shows {colour}, not the sky {sky}")
    colours.append(colour)
if len(set(colours)) != 1:
    sys.exit(f"the empty view changes between consecutive frames: {colours}")

clocks = [stage_clock(path) for path in paths]
if None in clocks or clocks != sorted(clocks) or clocks[0] == clocks[-1]:
    sys.exit(f"the stage clock is not legible and running: {clocks}")
PY
