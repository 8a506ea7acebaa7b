#!/usr/bin/env bash
# A championship saved after New Zealand's second stage, in the demo home whose stages have their
# own lengths, is continued from the main menu's load-game item. The game must go on into the
# third stage (the first that the short test tracks never held), load it whole, count down and
# start after the service screen, and the car must drive away down the stage with the accelerator held.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"
source "$(dirname "$0")/stage_run.bash"

demo_home "$home/demo" full
"$mkdata" --saveslot demo/c/qvrally/save/SAVESLOT2.qvs stage=NZ2 skill=1 car=2 name=SAVED

# Virtual keys: 37 left, 38 up, 13 Return. The accelerator is held from just after the start.
t=2600
{
    key 37 400; key 37 400; key 13 1200
    key 13 100
    continue_service
    echo "$((t + 6000)) key 38 down"
    watch_start
} >script.txt
run_game "$game"

grep -aq 'Calling step onto next stage from init game' "$log" || fail "the game did not go on from the saved stage"
grep -aq 'Using d:\\game\\NZ\\3\\NZ3 for path in game' "$log" || fail "the third stage was not loaded"
if grep -aqE "open(ing)? file '?d:.game.NZ.3.NZ3\.(c3d|hpc|srf|dat|obj|cat|csp|tsc|ars|hzn)" "$log"; then
    fail "a file of the third stage is missing"
fi

PYTHONPATH=$(dirname "$0") python3 - stage*.bmp <<'PY'
import sys
from frames import counts_down_then_starts, region, stage_clock

paths = sys.argv[1:]
if not counts_down_then_starts(paths):
    sys.exit("the third stage did not count down and start")
clocks = [c for c in (stage_clock(p) for p in paths) if c]
if not clocks or clocks[-1] < 300:
    sys.exit(f"the stage clock did not run on: {clocks}")
# Driving away, the road and the land ahead change: the last frame differs from the one at the
# start in much of the picture.
start = next(p for p, c in zip(paths, (stage_clock(p) for p in paths)) if c == 0)
before, after = region(start, 0.1, 0.3, 0.9, 0.6), region(paths[-1], 0.1, 0.3, 0.9, 0.6)
changed = sum(1 for a, b in zip(before, after) if sum(abs(x - y) for x, y in zip(a, b)) > 60)
if changed < len(before) // 5:
    sys.exit(f"the view hardly changed while driving: {changed} of {len(before)} pixels")
PY
