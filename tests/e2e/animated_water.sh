#!/usr/bin/env bash
# A time trial on a test track whose car stands still after the count-down: the pond beside the
# road ahead of the start ripples, its water's picture changing every four game ticks and
# coming back to the first after its four frames, while the rest of the view stands still. The
# stage's animation file names the water; once no model had a texture for it to animate.
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"
source "$(dirname "$0")/stage_run.bash"

demo_home "$home/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg stage=NZ1 night=0
{
    # Every 80 ms, two game ticks, over two turns of the water's frames (16 ticks each).
    for t in $(seq 12000 80 13280); do echo "$t dump still$t.bmp"; done
    echo "13500 quit"
} >script.txt
run_game "$game" 'd:\game\NZ\1\NZ1.c3d'
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$(dirname "$0") python3 - still*.bmp <<'PY'
import sys
from frames import count, region

paths = sorted(sys.argv[1:], key=lambda p: int(p[5:-4]))
water = lambda r, g, b: b > 120 and b > r + 40 and b > g + 10
# The pond lies right of the road beyond its barrier; the trees and hills above it stand still.
pond = [tuple(region(p, 0.8, 0.52, 0.95, 0.545)) for p in paths]
still = [tuple(region(p, 0.0, 0.2, 1.0, 0.5)) for p in paths]
if count(pond[0], water) < 0.3 * len(pond[0]):
    sys.exit(f"no water lies beside the road: {count(pond[0], water)} blue pixels of {len(pond[0])}")
if len(set(still)) != 1:
    sys.exit("the view around the pond moves: the water's changes cannot be told from it")
# Two dumps a frame of the water, four frames a turn.
if len(set(pond[:8])) != 4:
    sys.exit(f"the water shows {len(set(pond[:8]))} pictures over a turn of its frames, not 4")
if any(pond[i] == pond[i + 2] for i in range(6)):
    sys.exit("the water's picture does not change from one frame to the next")
if pond[8:16] != pond[:8]:
    sys.exit("the water's frames do not come round again in the same order")
PY
