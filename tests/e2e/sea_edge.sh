#!/usr/bin/env bash
# A time trial driven headless on a stage whose height data ends in the sea a little way ahead of
# the start: with the accelerator held the car drives onto the sea and on past the end of the
# data. A wheel that has left the data over the sea still counts its steps on the sea (twice a
# tick, so about four seconds after the car reached the sea) until the picture fades to black
# while the car is put back on the road; it must come back with the car in view.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/stage_run.bash"

"$mkdata" "$home/demo" >/dev/null
"$mkdata" --sea-edge "$home/demo/d/game/AU/1/AU1"

{
    echo "8480 key 38 down"
    for t in $(seq 9000 250 20000); do echo "$t dump frame$t.bmp"; done
    echo "20200 quit"
} >script.txt
run_stage "$game"

grep -aq 'LOADED TRACK AND HEIGHT DATA' "$log" || fail "the stage's track was not loaded"
grep -aq 'Height data refused' "$log" && fail "the stage's height data was refused"
grep -aq 'Setting initial shadow position' "$log" || fail "the race never ticked"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$here python3 - frame*.bmp <<'PY'
import re, sys
from frames import load

def region(frame, x0, y0, x1, y1):
    width, height, pixel = frame
    return [pixel(x, y) for y in range(int(y0 * height), int(y1 * height), 2)
            for x in range(int(x0 * width), int(x1 * width), 2)]

def dark(frame):
    pixels = region(frame, 0.1, 0.15, 0.9, 0.8)
    return sum(1 for p in pixels if max(p) < 24) > 0.9 * len(pixels)

def car(frame):
    return sum(1 for r, g, b in region(frame, 0.35, 0.5, 0.65, 0.9) if r > 150 and g < 80 and b < 80) > 100

paths = sorted(sys.argv[1:], key=lambda p: int(re.search(r"(\d+)", p).group(1)))
frames = [load(p) for p in paths]
shown = [i for i, f in enumerate(frames) if car(f)]
if not shown:
    sys.exit("the car is never in view")
faded = [i for i, f in enumerate(frames) if dark(f)]
if not faded:
    sys.exit("the picture never faded: the car that left the height data over the sea was not put back")
first = faded[0]
if first < shown[0] + 20:
    sys.exit(f"the picture faded at {paths[first]}, too soon after the car drove off (first seen at {paths[shown[0]]})")
back = [i for i in shown if i > faded[-1]]
if not back:
    sys.exit(f"the car did not come back into view after the fade at {paths[faded[-1]]}")
PY
