#!/usr/bin/env bash
# A single rally chosen through the menus: from the main menu to the rally's set-up, the third car
# of the list with the manual gearbox, then the name, and past the service screen by its continue
# item. The game must load the first stage of the first country with that car, the settings and
# the game's data must hold the name and the choices, and the stage must count down and start.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"
source "$(dirname "$0")/stage_run.bash"

demo_home "$home/demo"

# Virtual keys: 38 up, 39 right, 40 down, 13 Return, letters as themselves.
t=2600
{
    key 39 400; key 13 1300
    key 38; key 38; key 38; key 39; key 39
    echo "$t dump car.bmp"
    key 40; key 39
    key 40; key 40; key 13 1000
    type_keys "BOB"; key 13 0
    continue_service 2700
    watch_start
} >script.txt
run_game "$game"

grep -aq 'Advance to the next player: gpQv_Shared_Data, gpGame_Data' "$log" || fail "the name entry did not hand over"
grep -aq 'ONE PLAYER GAME STARTED' "$log" || fail "no game started"
grep -aq 'Using d:\\game\\NZ\\1\\NZ1 for path in game' "$log" || fail "the rally's first stage was not loaded"
grep -aq 'Initialising car type 10' "$log" || fail "the chosen car is not the one driven"

PYTHONPATH=$(dirname "$0") python3 - demo/c/qvrally/save/zeVurud.cfg stage*.bmp <<'PY'
import sys
from frames import counts_down_then_starts, player_names, read_text

settings = open(sys.argv[1], "rb").read()
if player_names(settings) != ("BOB", "BOB"):
    sys.exit(f"the player is named {player_names(settings)} in the settings and the game's data")
if settings[384] & 3 != 1 or settings[385] != 0 or settings[386] & 7 != 0:
    sys.exit("the settings do not hold a one-player rally in the first country")
if settings[52 + 138] & 0x1F != 0x1A or settings[1492 + 358] & 0x1F != 1:
    sys.exit("the game's data does not hold the car with the manual gearbox in a one-player rally")
if read_text("car.bmp", 0.43, 0.82, 0.71, 0.89) != "VESPER":
    sys.exit("the set-up does not show the chosen car's picture")
if not counts_down_then_starts(sys.argv[2:]):
    sys.exit("the stage did not count down and start")
PY
