#!/usr/bin/env bash
# A time trial at night with the half-size-car bonus, seen from the chase camera after the
# count-down while the small car drives off and brakes: its lit lamps shine on its own tail,
# inside the small body's outline. Once they were drawn where the tail of a full-size car would be, as red specks
# behind the small car.
# Virtual keys: 102 numeric pad 6 (the next camera view), 38 up arrow (accelerate), 40 down arrow
# (brake).
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"
source "$(dirname "$0")/stage_run.bash"

demo_home "$home/demo"
settings=demo/c/qvrally/save/zeVurud.cfg
"$mkdata" --settings "$settings" stage=NZ1 night=1
# The half-size-car bonus: bit 2 of the settings' first bonus byte of the stage's options, next
# to the night bit that mkdata sets.
python3 - "$settings" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
if not data[45] & 0x80:
    sys.exit("the settings have no night bit where the half-size bonus sits beside it")
data[45] |= 0x04
open(path, "wb").write(bytes(data))
PY
{
    echo "9000 key 102 down"
    echo "9100 key 102 up"
    echo "9500 key 38 down"
    echo "10500 key 38 up"
    echo "10500 key 40 down"
    for t in 10800 11200; do echo "$t dump small$t.bmp"; done
    echo "11500 quit"
} >script.txt
run_game "$game" 'd:\game\NZ\1\NZ1.c3d'
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$(dirname "$0") python3 - small10800.bmp small11200.bmp <<'PY'
import sys
from frames import load

# The car's dark red paint at night, and its lamps' bright red, in the middle of the view where
# the small car stands, below the far barrier whose tape the headlamps light.
paint = lambda r, g, b: r >= 25 and 4 * g < r and 4 * b <= r
lamp = lambda r, g, b: r > 150 and g < 100 and b < 100
for path in sys.argv[1:]:
    width, height, pixel = load(path)
    xs = range(int(0.3 * width), int(0.7 * width))
    ys = range(int(0.58 * height), int(0.95 * height))
    body = [(x, y) for y in ys for x in xs if paint(*pixel(x, y))]
    lamps = [(x, y) for y in ys for x in xs if lamp(*pixel(x, y))]
    if len(body) < 300 or len(lamps) < 8:
        sys.exit(f"{path}: no small car with lit lamps in view ({len(body)} paint, {len(lamps)} lamp pixels)")
    left, right = min(x for x, _ in body), max(x for x, _ in body)
    top, bottom = min(y for _, y in body), max(y for _, y in body)
    if right - left > 0.15 * width:
        sys.exit(f"{path}: the car is {right - left} pixels wide, not a small car's")
    outside = [(x, y) for x, y in lamps if not (left <= x <= right and top <= y <= bottom)]
    if outside:
        sys.exit(f"{path}: {len(outside)} lamp pixels lie off the small car, such as {outside[0]}, "
                 f"outside ({left}, {top}) to ({right}, {bottom})")
PY
