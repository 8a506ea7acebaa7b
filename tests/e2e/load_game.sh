#!/usr/bin/env bash
# A championship saved in the third slot after the first stage of the first country is loaded
# from the main menu's load-game item. The menu must list that slot with its player, the slots
# whose files hold no game to go on with (written over, cut short, a championship past its last
# stage) as damaged, never empty, and left as they are, and the others as empty; the game must go
# on from the slot's next stage, the second, with the saved player and car, counting down and
# starting.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"
source "$(dirname "$0")/stage_run.bash"

demo_home "$home/demo"
"$mkdata" --saveslot demo/c/qvrally/save/SAVESLOT2.qvs stage=NZ1 skill=1 car=2 name=SAVED
head -c 1708 /dev/zero | tr '\0' '#' >demo/c/qvrally/save/SAVESLOT5.qvs
head -c 1000 demo/c/qvrally/save/SAVESLOT2.qvs >demo/c/qvrally/save/SAVESLOT8.qvs
"$mkdata" --saveslot demo/c/qvrally/save/SAVESLOT10.qvs stage=UK7 skill=1 car=2 name=OVER
damaged=$(cd demo/c/qvrally/save && md5sum SAVESLOT5.qvs SAVESLOT8.qvs SAVESLOT10.qvs)

# Virtual keys: 37 left, 13 Return.
t=2600
{
    key 37 400; key 37 400; key 13 1200
    echo "$t dump slots.bmp"
    key 13 100
    watch_start
} >script.txt
run_game "$game"

grep -aq 'Init LoadGameSlotSelect_Initialise 1' "$log" || fail "the load-game menu did not open"
grep -aq 'Calling step onto next stage from init game' "$log" || fail "the game did not go on from the saved stage"
grep -aq 'Using d:\\game\\NZ\\2\\NZ2 for path in game' "$log" || fail "the stage after the saved one was not loaded"
grep -aq 'Initialising car type 2' "$log" || fail "the saved car is not the one driven"
[ "$(cd demo/c/qvrally/save && md5sum SAVESLOT5.qvs SAVESLOT8.qvs SAVESLOT10.qvs)" = "$damaged" ] ||
    fail "the damaged slots were not left as they are"

PYTHONPATH=$(dirname "$0") python3 - demo/c/qvrally/save/zeVurud.cfg stage*.bmp <<'PY'
import sys
from frames import counts_down_then_starts, player_names, read_text

lines = [read_text("slots.bmp", 0.2, (57 + 17 * line) / 480, 0.8, (75 + 17 * line) / 480) for line in range(12)]
damaged = (5, 8, 10)
if not lines[2].startswith("SAVED:") or any(line != ("DAMAGEDSLOT" if n in damaged else "EMPTY")
                                             for n, line in enumerate(lines) if n != 2):
    sys.exit(f"the slots are listed as {lines}")
settings = open(sys.argv[1], "rb").read()
if player_names(settings) != ("SAVED", "SAVED") or settings[1492 + 358] & 3 != 0:
    sys.exit("the game's data does not hold the saved championship's player")
if not counts_down_then_starts(sys.argv[2:]):
    sys.exit("the stage did not count down and start")
PY
