#!/usr/bin/env bash
# A stage that cannot be loaded leaves the game, not the program: with its start positions file
# missing, with an empty track file, and with its track, its car's model or its wall lines cut
# short (a damaged file is refused as a missing one is), the stage named on the command line
# gives one line on stderr that names the file and how to make it, the load's clean-up runs with the stage's
# display, and the menus come back with the message on the screen ("THE STAGE COULD NOT BE
# LOADED" over what is missing, and the way back); Return puts it away and the main menu takes its
# place. The program runs on until it is ended, as it normally ends, and the settings and save
# files are left as they were.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"

"$mkdata" "$home/demo" >/dev/null
# A home that has been played: its settings written by a first stage, and a saved game beside them
# (a stand-in the game only reads when its menus list the slots).
echo "6000 quit" >script.txt
QV_HOME=$home/demo QV_HEADLESS=1 QV_SCRIPT=$home/script.txt timeout 120 "$game" 'd:\game\AU\1\AU1.c3d' >/dev/null 2>&1 ||
    { echo "the intact stage did not run"; exit 1; }
cp demo/c/qvrally/save/zeVurud.cfg demo/c/qvrally/save/SAVESLOT1.qvs
{
    echo "5000 dump message.bmp"
    echo "5500 key 13 down"
    echo "5650 key 13 up"
    echo "7500 dump menu.bmp"
    echo "8000 quit"
} >script.txt
stage='d:\\game\\AU\\1\\AU1'
made='could not be loaded; scripts/run writes the demo data'
cut='cannot be read whole; scripts/run writes the demo data'
# Each case: a name, how the stage is damaged, the line expected (a grep pattern) and the line the
# screen shows under the heading, as the frames read it (no spaces).
damage_no_start() { rm "$1/d/game/AU/1/AU1.csp"; }
damage_empty_track() { : >"$1/d/game/AU/1/AU1.c3d"; }
damage_cut_track() { truncate -s 100 "$1/d/game/AU/1/AU1.c3d"; }
damage_cut_car() { truncate -s 100 "$1/d/game/objects/cars/KESDAY.c3d"; }
damage_cut_wall_lines() { truncate -s 100 "$1/d/game/AU/1/AU1.dat"; }
cases=(
  "no_start|the stage's start positions $stage\\.csp (.*/d/game/AU/1/AU1\\.csp) $made|ITSSTARTPOSITIONSAU1.CSPAREMISSING"
  "empty_track|the stage's track $stage\\.c3d (.*/d/game/AU/1/AU1\\.c3d) $made|ITSTRACKAU1.C3DISMISSINGOREMPTY"
  "cut_track|the stage's file $stage\\.c3d (.*/d/game/AU/1/AU1\\.c3d) $cut|ITSFILEAU1.C3DISDAMAGED"
  "cut_car|the stage's file d:\\\\game\\\\OBJECTS\\\\CARS\\\\KESDAY\\.C3D (.*/d/game/objects/cars/KESDAY\\.c3d) $cut|ITSFILEKESDAY.C3DISDAMAGED"
  "cut_wall_lines|the stage's file $stage\\.dat (.*/d/game/AU/1/AU1\\.dat) $cut|ITSFILEAU1.DATISDAMAGED"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name expected screen <<<"$entry"
    line="^Game: $expected\$"
    cp -r demo "$name"
    "damage_$name" "$name"
    cp "$name/c/qvrally/save/zeVurud.cfg" "$name-settings.cfg"
    slot=$(md5sum <"$name/c/qvrally/save/SAVESLOT1.qvs")
    status=0
    QV_HOME=$home/$name QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 120 "$game" 'd:\game\AU\1\AU1.c3d' \
        >out.txt 2>err.txt || status=$?
    log=$home/$name/c/error.txt
    [ "$status" -eq 0 ] || { echo "$name: exit code $status, not 0"; tail -c 2000 err.txt; exit 1; }
    [ "$(wc -l <err.txt)" -eq 1 ] && grep -q "$line" err.txt || {
        echo "$name: not the one line /$line/:"; cat err.txt; exit 1
    }
    grep -aq 'Program finished normally' "$log" || { echo "$name: the program did not shut down normally"; exit 1; }
    # In a file, not piped into grep -q, which ends at its first match and would kill sed.
    sed -n '/GOING INTO THE GAME/,$p' "$log" >"$name/stage.log"
    grep -aq '= "ObjectsDestructor"' "$name/stage.log" ||
        { echo "$name: what the load made is not cleaned up with the stage"; exit 1; }
    grep -aq 'The menus open with the message that the stage could not be loaded' "$name/stage.log" ||
        { echo "$name: the menus did not come back with the message"; exit 1; }
    # Nothing of the stage is drawn once it has failed: its track, cars and cameras are not there.
    grep -aq 'No source surface specified' "$name/stage.log" && { echo "$name: the missing stage was drawn"; exit 1; }
    [ "$(md5sum <"$name/c/qvrally/save/SAVESLOT1.qvs")" = "$slot" ] || { echo "$name: the save slot was changed"; exit 1; }
    mv message.bmp "$name-message.bmp"
    mv menu.bmp "$name-menu.bmp"
    PYTHONPATH=$here python3 - "$name" "$screen" "$name/c/qvrally/save/zeVurud.cfg" <<'PY' || exit 1
import sys
from frames import main_menu, read_text

name, screen, settings = sys.argv[1:]
# The settings as they were, but for the rival table of the game's data, which the time trial set
# up afresh as it started (a stage whose track is missing stops loading before it places the
# player in it).
before, after = open(f"{name}-settings.cfg", "rb").read(), open(settings, "rb").read()
rivals = range(1492 + 364, 1492 + 620)
if len(after) != 7712 or any(before[i] != after[i] for i in range(7712) if i not in rivals):
    sys.exit(f"{name}: the settings were changed")
red = lambda r, g, b: r > 200 and g < 80 and b < 80
yellow = lambda r, g, b: (r, g, b) == (250, 220, 40)
message = f"{name}-message.bmp"
lines = [read_text(message, 0.1, 0.345, 0.9, 0.383), read_text(message, 0.1, 0.383, 0.9, 0.42)]
if lines != ["THESTAGECOULDNOTBELOADED", screen]:
    sys.exit(f"{name}: the message reads {lines}")
if read_text(message, 0.3, 0.54, 0.7, 0.58, red) != "BACKTOTHE" or read_text(message, 0.3, 0.58, 0.7, 0.62, red) != "MAINMENU":
    sys.exit(f"{name}: the message offers no way back to the main menu")
if read_text(message, 0.25, 0.82, 0.75, 0.9, yellow):
    sys.exit(f"{name}: the main menu's wheel shows under the message")
menu = f"{name}-menu.bmp"
if not main_menu(menu) or read_text(menu, 0.25, 0.82, 0.75, 0.9, yellow) != "CHAMPIONSHIP":
    sys.exit(f"{name}: the main menu did not follow the message")
if read_text(menu, 0.1, 0.345, 0.9, 0.383) == lines[0]:
    sys.exit(f"{name}: the message stayed over the main menu")
PY
done
