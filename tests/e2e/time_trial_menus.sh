#!/usr/bin/env bash
# A time trial chosen through the menus: from the main menu to the time trial's set-up, Australia
# and the second car of the list; at the name entry the bonus name that opens every stage, then
# the name; at the stage select the fifth stage alone, then the service screen's continue item.
# The game must load that stage with that car, the name must be the player's in the game's data
# and the settings, the name entry must show the typed name, and the stage must count down and
# start.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"
source "$(dirname "$0")/stage_run.bash"

demo_home "$home/demo"

# Virtual keys: 37 left, 38 up, 39 right, 40 down, 13 Return; type_keys presses letters and spaces.
t=2600
{
    key 39; key 39 400; key 13 1300
    key 38; key 39; key 39; key 39
    key 38; key 38; key 39
    key 40; key 40; key 40; key 13 1000
    type_keys "OPEN ROADS"; key 13 1000
    type_keys "ACE"
    echo "$t dump name.bmp"
    key 13 1300
    echo "$t dump stages.bmp"
    key 40; key 40; key 40; key 40; key 13
    key 40; key 40; key 40; key 13 0
    continue_service
    watch_start
} >script.txt
run_game "$game"

grep -aq 'Stage select: gpQv_Shared_Data, gpGame_Data' "$log" || fail "the stage select did not hand the game over"
grep -aq 'ONE PLAYER GAME STARTED' "$log" || fail "no game started"
grep -aq 'Using d:\\game\\AU\\5\\AU5 for path in game' "$log" || fail "the fifth Australian stage was not loaded"
grep -aq 'Initialising car type 6' "$log" || fail "the chosen car is not the one driven"

PYTHONPATH=$(dirname "$0") python3 - demo/c/qvrally/save/zeVurud.cfg stage*.bmp <<'PY'
import sys
from frames import counts_down_then_starts, player_names, read_text

settings = open(sys.argv[1], "rb").read()
if player_names(settings) != ("ACE", "ACE"):
    sys.exit(f"the player is named {player_names(settings)} in the settings and the game's data")
if settings[384] & 3 != 2 or settings[385] != 3 or settings[364 + 2 * 3] != 0x10:
    sys.exit("the settings do not hold a time trial of the fifth Australian stage")
red = lambda r, g, b: r > 200 and g < 60 and b < 60
if read_text("name.bmp", 0.55, 0.42, 0.9, 0.52, red) != "ACE":
    sys.exit("the name entry does not show the typed name")
if not counts_down_then_starts(sys.argv[2:]):
    sys.exit("the stage did not count down and start")
PY
