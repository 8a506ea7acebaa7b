#!/usr/bin/env bash
# Left alone on the main menu for a minute, the front end starts the demo: a stage plays behind
# the demo's blinking caption, which must read as a word of the game's texts and not as the
# placeholder of a text the data lacks. A key ends the demo and the main menu comes back.
# Virtual keys: 13 Return.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

demo_home "$home/demo"

source "$(dirname "$0")/stage_run.bash"
# The caption shows on 16 of every 26 frames: a frame every 70 ms for two seconds catches it lit
# and dark.
{
    for ((f = 0; f < 30; ++f)); do echo "$((70000 + 70 * f)) dump demo$((100 + f)).bmp"; done
    press 74000 13
    echo "80000 dump frontend.bmp"
    echo "80500 quit"
} >script.txt
run_game "$game"
grep -aq 'LOADED TRACK AND HEIGHT DATA' "$log" || fail "the idle front end started no demo stage"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$(dirname "$0") python3 - demo*.bmp <<'PY'
import sys
from frames import main_menu, read_text

captions = {read_text(name, 0.2, 0.06, 0.8, 0.16) for name in sys.argv[1:]}
if captions != {"", "DEMO"}:
    sys.exit(f"the demo's caption reads {sorted(captions)}, not DEMO blinking")
if not main_menu("frontend.bmp"):
    sys.exit("a key did not end the demo on the main menu")
PY
