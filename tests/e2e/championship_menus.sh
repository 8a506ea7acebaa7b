#!/usr/bin/env bash
# A championship chosen through the menus: from the main menu to the championship's set-up, the
# fourth car of the list, then the name, and past the service screen by its continue item; the
# Return that started the game, still held as that screen opens, is no press of its own. The
# game must load the first stage of the first country with that car, the name must be the
# player's in the game's data and the settings, and the stage must count down and start. The
# set-up's info box, drawn near the right of the screen, must end on the screen: its right rim
# stands before the edge.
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
    key 13 1300
    key 38; key 38; key 39; key 39; key 39
    echo "$t dump car.bmp"
    key 40; key 40; key 13 1000
    type_keys "CHAMP"
    # The Return that starts the game is held on into the service screen until its menus take
    # input: it is no press of theirs, so the screen is still left by its continue item.
    echo "$t key 13 down"
    echo "$((t + 3200)) key 13 up"
    continue_service 3300
    watch_start
} >script.txt
run_game "$game"

grep -aq 'Init ChampionshipNameEntryMenu_Initialise 1' "$log" || fail "the championship's name entry did not open"
grep -aq 'CLOSING SETUP/REPAIR' "$log" || fail "the service screen was not left by its continue item"
grep -aq 'ONE PLAYER GAME STARTED' "$log" || fail "no game started"
grep -aq 'Using d:\\game\\NZ\\1\\NZ1 for path in game' "$log" || fail "the championship's first stage was not loaded"
grep -aq 'Initialising car type 9' "$log" || fail "the chosen car is not the one driven"

PYTHONPATH=$(dirname "$0") python3 - demo/c/qvrally/save/zeVurud.cfg stage*.bmp <<'PY'
import sys
from frames import counts_down_then_starts, load, player_names, read_text

settings = open(sys.argv[1], "rb").read()
if player_names(settings) != ("CHAMP", "CHAMP"):
    sys.exit(f"the player is named {player_names(settings)} in the settings and the game's data")
if settings[384] & 3 != 0 or settings[385] != 0 or settings[1492 + 358] & 0x1F != 0:
    sys.exit("the settings do not hold a one-player championship from its first stage")
if read_text("car.bmp", 0.47, 0.31, 0.75, 0.38) != "CORVINA":
    sys.exit("the set-up does not show the chosen car's picture")
width, height, pixel = load("car.bmp")
row = [pixel(x, int(0.27 * height)) for x in range(int(0.8 * width), width)]
rim = [p[0] == p[1] == p[2] >= 100 for p in row]
if not any(all(rim[x:x + 5]) for x in range(len(rim) - 5)) or rim[-1]:
    sys.exit("the set-up's info box runs off the right of the screen: no rim ends it there")
if not counts_down_then_starts(sys.argv[2:]):
    sys.exit("the stage did not count down and start")
PY
