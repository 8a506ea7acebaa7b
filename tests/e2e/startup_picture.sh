#!/usr/bin/env bash
# The front end's start-up in a headless run over the demo home: it sets up its 640x480 8-bit
# display, shows the start-up picture with the main menu's help line in a generated font, loads
# the language texts and the settings, and hands over to the game at its first tick. The frame
# dumped in between must show the picture (its sky at the top) and the grey line of text at the
# bottom; the hand-over must save the settings file, also when the home had lost its save
# folder (the program makes it again).
source "$(dirname "$0")/lib/scratch.bash"

"$mkdata" "$home/demo" >/dev/null
rm -r "$home/demo/c/qvrally/save"
# The virtual clock: the start-up measures the processor clock for a second, and a first run's
# default settings measure it again; the picture is then up until the front end's first tick,
# 33 ms after its set-up.
printf '2020 dump frame.bmp\n3000 quit\n' >script.txt
QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 120 "$game" 2>stderr.txt || {
    echo "Game exited with $?"; tail -n 20 stderr.txt; exit 1
}

log=$home/demo/c/error.txt
fail() { echo "$1"; grep -a -n 'TRYBOOL failed' -A 4 "$log" | head -n 40; exit 1; }
grep -aq 'InitialiseFrontend - end' "$log" || fail "the front end did not finish its set-up"
grep -aq 'GOING INTO THE GAME' "$log" || fail "the front end did not hand over to the game"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"
[ -s demo/c/qvrally/save/zeVurud.cfg ] || fail "the hand-over did not save the settings file"
[ -f frame.bmp ] || fail "no frame was dumped"

width=640
height=480
row_bytes=$((width * 3))
# The blue, green and red bytes of the pixel at (x, y); the dump stores its rows bottom-up.
pixel() {
    od -An -v -tu1 -j $((54 + (height - 1 - $2) * row_bytes + $1 * 3)) -N3 frame.bmp | xargs
}
# How many pixels of rows y0 to y1 have the given blue, green and red bytes.
pixels_of() {
    od -An -v -tu1 -j $((54 + (height - 1 - $2) * row_bytes)) -N $((($2 - $1 + 1) * row_bytes)) frame.bmp |
        tr -s ' \n' '\n\n' | grep -v '^$' | paste - - - | grep -c "^$3	$4	$5\$" || true
}

sky=$(pixel 320 100)
[ "$sky" = "162 82 62" ] || fail "the sky at (320, 100) is '$sky', not the picture's"
text=$(pixels_of 455 479 150 150 150)
[ "$text" -gt 100 ] || fail "only $text grey pixels where the help line should be"
above=$(pixels_of 400 440 150 150 150)
[ "$above" -eq 0 ] || fail "$above grey pixels above the help line"
