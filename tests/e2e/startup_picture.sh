#!/usr/bin/env bash
# The first front-end frame: a headless run over the demo home dumps a frame that shows the
# start-up picture (its sky at the top) with a line of white text in a generated font near the
# bottom.
set -euo pipefail
game=$1
mkdata=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

"$mkdata" "$home"
printf '1500 dump %s/frame.bmp\n1600 quit\n' "$home" >script.txt
QV_HOME=$home QV_HEADLESS=1 QV_SCRIPT=$home/script.txt timeout 60 "$game" 2>stderr.txt || {
    echo "Game exited with $?"; cat stderr.txt; exit 1
}
[ -f frame.bmp ] || { echo "no frame was dumped"; cat stderr.txt; exit 1; }

width=640
height=480
row_bytes=$((width * 3))
# The blue, green and red bytes of the pixel at (x, y); the dump stores its rows bottom-up.
pixel() {
    od -An -v -tu1 -j $((54 + (height - 1 - $2) * row_bytes + $1 * 3)) -N3 frame.bmp | xargs
}
# How many pixels of rows y0 to y1 are white.
white_pixels() {
    od -An -v -tu1 -j $((54 + (height - 1 - $2) * row_bytes)) -N $((($2 - $1 + 1) * row_bytes)) frame.bmp |
        tr -s ' \n' '\n\n' | grep -v '^$' | paste - - - | grep -c '^255	255	255$' || true
}

sky=$(pixel 320 100)
[ "$sky" = "162 82 62" ] || { echo "the sky at (320, 100) is '$sky', not the picture's"; exit 1; }
text=$(white_pixels 430 460)
[ "$text" -gt 100 ] || { echo "only $text white pixels where the text line should be"; exit 1; }
