#!/usr/bin/env bash
# A home the game cannot use, or no display to show the game on, ends the run before it starts,
# with one line on stderr that says what is missing and how to make it, and exit code 1; a home
# without its registry file is left as it was (not made, nothing written into it); a damaged
# registry file is kept beside as registry.ini.bad. --help prints the usage and exits with 0;
# --version or any other option prints it on stderr and exits with 2. A save slot named on the
# command line that holds no game, or a word that names neither a slot nor a stage, is said in one
# line, and the game opens on its main menu.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"

# Each case: a name, how its home is made, and the line expected (a grep pattern).
setup_missing() { :; }
setup_file() { touch "$1"; }
setup_empty() { mkdir "$1"; }
setup_no_data_value() { mkdir "$1"; printf 'HDPath = c:\\qvrally\\\n' >"$1/registry.ini"; }
setup_no_data_folder() { mkdir "$1"; printf 'CDPath = d:\\\n' >"$1/registry.ini"; }
setup_data_is_a_file() { setup_no_data_folder "$1"; touch "$1/d"; }
# Neither a desktop's display nor a video driver named (a machine with a console's graphics
# device gets as far as SDL, which finds nothing that shows a window).
setup_no_display() { make_bare_home "$1"; }
made=".*; scripts/run makes the demo home"
cases=(
  "missing|the game's home .*/missing (QV_HOME) does not exist$made"
  "file|the game's home .*/file (QV_HOME) cannot be read (Not a directory)$made"
  "empty|the game's home .*/empty (QV_HOME) has no readable registry.ini$made"
  "no_data_value|.*/no_data_value/registry.ini names no data folder (CDPath)$made"
  "no_data_folder|the data folder d:\\\\ (.*/no_data_folder/d) named in .*registry.ini does not exist$made"
  "data_is_a_file|the data folder d:\\\\ (.*/data_is_a_file/d) named in .*registry.ini cannot be read$made"
  "no_display|no display (.*); run it on a desktop, or with QV_HEADLESS=1 for no window"
)
for entry in "${cases[@]}"; do
    name=${entry%%|*}
    line="^Game: ${entry#*|}\$"
    "setup_$name" "$home/$name"
    before=$(find "$home/$name" 2>/dev/null | sort || true)
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u QV_HEADLESS QV_HOME="$home/$name" timeout 20 "$game" \
        >out.txt 2>err.txt || status=$?
    [ "$status" -eq 1 ] || { echo "$name: exit code $status, not 1"; cat err.txt; exit 1; }
    [ "$(wc -l <err.txt)" -eq 1 ] && grep -q "$line" err.txt || {
        echo "$name: not the one line /$line/:"; cat err.txt; exit 1
    }
    [ ! -s out.txt ] || { echo "$name: wrote to stdout"; exit 1; }
    [ -f "$home/$name/registry.ini" ] || [ "$(find "$home/$name" 2>/dev/null | sort || true)" = "$before" ] || {
        echo "$name: the home was changed"; exit 1
    }
done

# A desktop's display named but gone (or mistyped): the line names it. The runtime folder keeps
# the Wayland library, probed after X, from adding a line of its own.
make_bare_home "$home/display_gone"
status=0
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u QV_HEADLESS DISPLAY=unix:9999 XDG_RUNTIME_DIR="$home" \
    QV_HOME="$home/display_gone" timeout 20 "$game" >out.txt 2>err.txt || status=$?
[ "$status" -eq 1 ] || { echo "display gone: exit code $status, not 1"; cat err.txt; exit 1; }
line="^Game: no display (cannot open the display unix:9999 named by DISPLAY); run it on a desktop, or with QV_HEADLESS=1 for no window\$"
[ "$(wc -l <err.txt)" -eq 1 ] && grep -q "$line" err.txt || { echo "display gone: not the one line:"; cat err.txt; exit 1; }

# A registry file with a byte no writer puts there.
mkdir "$home/damaged"
printf 'CDPath = d:\\\nHD\001Path = c:\\qvrally\\\n' >"$home/damaged/registry.ini"
cp "$home/damaged/registry.ini" damaged.ini
status=0
QV_HOME="$home/damaged" timeout 20 "$game" >out.txt 2>err.txt || status=$?
[ "$status" -eq 1 ] || { echo "damaged registry: exit code $status, not 1"; cat err.txt; exit 1; }
line="^Game: .*/damaged/registry.ini is damaged (a control character in line 2); it is kept as .*/damaged/registry.ini.bad$made\$"
[ "$(wc -l <err.txt)" -eq 1 ] && grep -q "$line" err.txt || { echo "damaged registry: not the one line:"; cat err.txt; exit 1; }
[ ! -e "$home/damaged/registry.ini" ] && cmp -s damaged.ini "$home/damaged/registry.ini.bad" || {
    echo "damaged registry: not kept beside as registry.ini.bad"; exit 1
}

"$game" --help >out.txt 2>err.txt || { echo "--help exited with $?"; exit 1; }
grep -q '^usage: Game \[STAGE | SLOT\]' out.txt || { echo "--help printed no usage:"; cat out.txt; exit 1; }
grep -q "^  SLOT .*save slot" out.txt || { echo "--help does not name the save-slot argument"; exit 1; }
[ ! -s err.txt ] || { echo "--help wrote to stderr"; exit 1; }

for option in --version -v --fullscreen; do
    status=0
    "$game" "$option" >out.txt 2>err.txt || status=$?
    [ "$status" -eq 2 ] || { echo "$option: exit code $status, not 2"; exit 1; }
    [ "$(head -n 1 err.txt)" = "Game: unknown option $option" ] && grep -q '^usage: Game ' err.txt || {
        echo "$option: no usage on stderr:"; cat err.txt; exit 1
    }
    [ ! -s out.txt ] || { echo "$option: wrote to stdout"; exit 1; }
done

# A save slot named on the command line that holds no game, or a first word that names neither a
# slot nor a stage: one line on stderr says so, and the game opens on its main menu and runs on.
source "$here/lib/demo_home.bash"
demo_home "$home/slots"
head -c 1708 /dev/zero | tr '\0' '#' >"$home/slots/c/qvrally/save/SAVESLOT4.qvs"
printf '3000 dump menu.bmp\n3500 quit\n' >script.txt
slot="save slot \\([0-9]*\\) (.*/slots/c/qvrally/save/SAVESLOT\\1\\.qvs)"
menu="; the game starts at the main menu"
neither="is neither a save slot (0 to 11) nor a stage file (a path such as d:\\\\game\\\\AU\\\\1\\\\AU1.c3d)$menu"
words=(
  "5|$slot is empty$menu"
  "4|$slot is damaged (its check words do not match)$menu"
  "99|99 $neither"
  "hello|hello $neither"
)
for entry in "${words[@]}"; do
    word=${entry%%|*}
    line="^Game: ${entry#*|}\$"
    status=0
    QV_HOME="$home/slots" QV_HEADLESS=1 QV_SCRIPT="$home/script.txt" timeout 60 "$game" "$word" >out.txt 2>err.txt ||
        status=$?
    [ "$status" -eq 0 ] || { echo "slot $word: exit code $status, not 0"; cat err.txt; exit 1; }
    [ "$(wc -l <err.txt)" -eq 1 ] && grep -q "$line" err.txt || {
        echo "slot $word: not the one line /$line/:"; cat err.txt; exit 1
    }
    PYTHONPATH=$here python3 -c 'import sys; from frames import main_menu; sys.exit(not main_menu("menu.bmp"))' ||
        { echo "slot $word: the game did not open on its main menu"; exit 1; }
done
