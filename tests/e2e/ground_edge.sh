#!/usr/bin/env bash
# A time trial on a test track whose driver reverses from the start line, back past the start and
# on over the grass: the barrier round the track's ground stops the car on it, in view, with the
# barrier's tape across the view between the camera and the car; the car never reaches a point
# off the height data. Once the car went on over a bare grey plain, where it sank out of sight.
# Virtual keys: 40 down arrow (brake, then reverse).
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"
source "$(dirname "$0")/stage_run.bash"

demo_home "$home/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg stage=NZ1 night=0
{
    echo "8480 key 40 down"
    for t in 22000 24000; do echo "$t dump back$t.bmp"; done
    echo "24500 quit"
} >script.txt
run_game "$game" 'd:\game\NZ\1\NZ1.c3d'
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"
if grep -aq 'That point is off the height data' "$log"; then
    fail "the car reversed past the start and off the track's ground"
fi

PYTHONPATH=$(dirname "$0") python3 - back22000.bmp back24000.bmp <<'PY'
import sys
from frames import count, region, stage_clock

tape = lambda r, g, b: r > 120 and 2.1 * g < r < 3.5 * g and r > 2.2 * b
car_red = lambda r, g, b: r > 150 and g < 80 and b < 80
for path in sys.argv[1:]:
    if count(region(path, 0.3, 0.55, 0.7, 0.95), car_red) < 4000:
        sys.exit(f"{path}: the car is not in view on the ground behind the start")
    if count(region(path, 0.7, 0.6, 1.0, 0.9), tape) < 500:
        sys.exit(f"{path}: no barrier's tape stands across the view behind the car")
clocks = [stage_clock(path) for path in sys.argv[1:]]
if None in clocks or clocks[0] >= clocks[1]:
    sys.exit(f"the stage clock is not legible and running: {clocks}")
PY
