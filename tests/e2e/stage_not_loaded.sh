#!/usr/bin/env bash
# A stage that cannot be loaded ends the program: once with its start positions file missing and
# once with an empty track file, the stage named on the command line gives one line on stderr that
# names the file and how to make it, the program shuts down as it normally does (its clean-up of
# what the load made included, with no crash at exit) with exit code 1, and the settings and save
# files are left as they were.
source "$(dirname "$0")/lib/scratch.bash"

"$mkdata" "$home/demo" >/dev/null
# A home that has been played: its settings written by a first stage, and a saved game beside them
# (a stand-in the game only reads when its menus list the slots).
echo "6000 quit" >script.txt
QV_HOME=$home/demo QV_HEADLESS=1 QV_SCRIPT=$home/script.txt timeout 120 "$game" 'd:\game\AU\1\AU1.c3d' >/dev/null 2>&1 ||
    { echo "the intact stage did not run"; exit 1; }
cp demo/c/qvrally/save/zeVurud.cfg demo/c/qvrally/save/SAVESLOT1.qvs
echo "20000 quit" >script.txt
stage='d:\\game\\AU\\1\\AU1'
made='could not be loaded; scripts/run writes the demo data'
# Each case: a name, how the stage is damaged, and the line expected (a grep pattern).
damage_no_start() { rm "$1/d/game/AU/1/AU1.csp"; }
damage_empty_track() { : >"$1/d/game/AU/1/AU1.c3d"; }
cases=(
  "no_start|the stage's start positions $stage\\.csp (.*/d/game/AU/1/AU1\\.csp) $made"
  "empty_track|the stage's track $stage\\.c3d (.*/d/game/AU/1/AU1\\.c3d) $made"
)
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    line="^Game: ${entry#*|}\$"
    cp -r demo "$name"
    "damage_$name" "$name"
    saved=$(cd "$name/c/qvrally/save" && md5sum zeVurud.cfg SAVESLOT1.qvs)
    status=0
    QV_HOME=$home/$name QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 120 "$game" 'd:\game\AU\1\AU1.c3d' \
        >out.txt 2>err.txt || status=$?
    log=$home/$name/c/error.txt
    [ "$status" -eq 1 ] || { echo "$name: exit code $status, not 1"; tail -c 2000 err.txt; exit 1; }
    [ "$(wc -l <err.txt)" -eq 1 ] && grep -q "$line" err.txt || {
        echo "$name: not the one line /$line/:"; cat err.txt; exit 1
    }
    grep -aq 'Program finished normally' "$log" || { echo "$name: the program did not shut down normally"; exit 1; }
    # In a file, not piped into grep -q, which ends at its first match and would kill sed.
    sed -n '/GOING INTO THE GAME/,$p' "$log" >"$name/stage.log"
    grep -aq '= "ObjectsDestructor"' "$name/stage.log" ||
        { echo "$name: what the load made is not cleaned up with the stage"; exit 1; }
    [ "$(cd "$name/c/qvrally/save" && md5sum zeVurud.cfg SAVESLOT1.qvs)" = "$saved" ] ||
        { echo "$name: the settings or save files were changed"; exit 1; }
done
