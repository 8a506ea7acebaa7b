#!/usr/bin/env bash
# The hover bonus on the generated stage named on the command line, headless: the red car stands
# at the start without a key pressed, and once the start's random shot is over it rises to hover
# over its folded wheels and bobs there. Frames dumped every 100 ms once the count-down and its
# start sign are over must show the body rising and falling against its wheels, which stand still
# with the chase camera, by a fifth of a unit (a dozen rows at 640x480) about every 1.8 s; the
# program must end normally.
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"
source "$(dirname "$0")/stage_run.bash"

demo_home "$PWD/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg screen=2 car=0 bonus=38.1
{
    for t in $(seq 10800 100 14400); do echo "$t dump frame$t.bmp"; done
    echo "14500 quit"
} >script.txt
run_stage "$game"
grep -aq 'Setting initial shadow position' "$log" || fail "the race never ticked"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$(dirname "$0") python3 - frame*.bmp <<'PY'
import re, sys
from frames import load

def red(c):
    return c[0] > 150 and c[1] < 60 and c[2] < 60

def dark(c):
    return max(c) < 40

# The lowest row of the red body in the middle of the view, and the lowest dark row of the wheels
# folded out beside it.
def rows(path):
    width, height, pixel = load(path)
    body = [y for y in range(height // 2, height) for x in range(int(width * 0.35), int(width * 0.65))
            if red(pixel(x, y))]
    if len(body) < 500:
        sys.exit(f"{path}: no car in the middle of the view ({len(body)} red pixels)")
    sides = [x for a, b in ((0.34, 0.38), (0.62, 0.66)) for x in range(int(width * a), int(width * b))]
    wheels = [y for y in range(height // 2, height) for x in sides if dark(pixel(x, y))]
    if not wheels:
        sys.exit(f"{path}: no wheels beside the car")
    return max(body), max(wheels)

paths = sorted(sys.argv[1:], key=lambda p: int(re.search(r"(\d+)", p).group(1)))
times = [int(re.search(r"(\d+)", p).group(1)) for p in paths]
bottoms, wheels = zip(*(rows(p) for p in paths))
if max(wheels) - min(wheels) > 2:
    sys.exit(f"the wheels moved in the view ({min(wheels)} to {max(wheels)}): the camera did not settle")
swing = max(bottoms) - min(bottoms)
if swing < 10:
    sys.exit(f"the hovering body does not bob against its wheels "
             f"(its lowest row only from {min(bottoms)} to {max(bottoms)})")
# The body's lowest places: the middle of each run of frames within two rows of the deepest.
lows, run = [], []
for t, b in zip(times, bottoms):
    if b >= max(bottoms) - 2:
        run.append(t)
    elif run:
        lows.append(sum(run) / len(run))
        run = []
if run:
    lows.append(sum(run) / len(run))
gaps = [b - a for a, b in zip(lows, lows[1:])]
if len(lows) < 2 or any(not 1500 <= g <= 2100 for g in gaps):
    sys.exit(f"the body's lowest places at {lows} ms are not a bob of about 1.8 s")
PY
