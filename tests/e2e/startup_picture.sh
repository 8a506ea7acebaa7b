#!/usr/bin/env bash
# The front end's start-up in a headless run over the demo home: it sets up its 640x480 8-bit
# display with the start-up picture, loads the language texts and the settings, and without a
# stage on the command line its first drawn frame is the main menu, with the game's name in
# yellow across the top and the help line in the generated grey font at the bottom. (The
# picture, blitted straight to the screen, is never a presented frame; its pixels are checked by
# the front end's unit tests.) A home that has lost its save folder gets it made again.
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"

demo_home "$home/demo"
rm -r "$home/demo/c/qvrally/save"
# The virtual clock: the start-up measures the processor clock for a second, and a first run's
# default settings measure it again; the front end's first tick comes 33 ms after its set-up.
printf '2600 dump frame.bmp\n3000 quit\n' >script.txt
QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 120 "$game" 2>stderr.txt || {
    echo "Game exited with $?"; tail -n 20 stderr.txt; exit 1
}

log=$home/demo/c/error.txt
fail() { echo "$1"; grep -a -n 'TRYBOOL failed' -A 4 "$log" | head -n 40; exit 1; }
grep -aq 'InitialiseFrontend - end' "$log" || fail "the front end did not finish its set-up"
grep -aq 'Setting display mode 640x480x8' "$log" || fail "the front end did not set up its 8-bit display"
grep -aq 'GOING INTO THE GAME' "$log" && fail "the front end handed over to a game nobody chose"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"
[ -d demo/c/qvrally/save ] || fail "the home's lost save folder was not made again"
[ -f frame.bmp ] || fail "no frame was dumped"

width=640
height=480
row_bytes=$((width * 3))
# How many pixels of rows y0 to y1 have the given blue, green and red bytes; the dump stores its
# rows bottom-up.
pixels_of() {
    od -An -v -tu1 -j $((54 + (height - 1 - $2) * row_bytes)) -N $((($2 - $1 + 1) * row_bytes)) frame.bmp |
        tr -s ' \n' '\n\n' | grep -v '^$' | paste - - - | grep -c "^$3	$4	$5\$" || true
}

title=$(pixels_of 10 45 40 220 250)
[ "$title" -gt 500 ] || fail "only $title yellow pixels where the game's name should be"
text=$(pixels_of 455 479 150 150 150)
[ "$text" -gt 100 ] || fail "only $text grey pixels where the help line should be"
above=$(pixels_of 400 440 150 150 150)
[ "$above" -eq 0 ] || fail "$above grey pixels above the help line"
