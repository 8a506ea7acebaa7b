#!/usr/bin/env bash
# The stage's files are opened by their own names: the first demo stage is loaded once whole and
# once without its texture animation file. The whole stage must open no file of a name the stage
# does not have (an extension run on into what an earlier loader left in the path), and the run
# without the animation file must report exactly that file missing.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

demo_home "$home/demo"
stage='d:\game\AU\1\AU1'
echo "9000 quit" >script.txt

# Loads the stage in a copy of the demo home named by the first argument; prints the log's path.
load() {
    QV_HOME=$home/$1 QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 120 "$game" "$stage.c3d" \
        >/dev/null 2>"$home/$1.stderr" || { echo "Game exited with $? in $1"; tail -c 2000 "$home/$1.stderr"; exit 1; }
    grep -aq 'LOADED TRACK AND HEIGHT DATA' "$home/$1/c/error.txt" || { echo "the stage did not load in $1"; exit 1; }
}

cp -r demo whole
load whole
opened=$(grep -ao "Error opening file '[^']*'" whole/c/error.txt || true)
if grep -q "AU1\.[A-Za-z0-9]\{4,\}'" <<<"$opened"; then
    echo "the stage opened files by names it does not have:"; grep "AU1\." <<<"$opened"; exit 1
fi
if grep -qi "AU1\.anm'" <<<"$opened"; then
    echo "the texture animation file of the stage was not opened"; exit 1
fi

cp -r demo without
rm without/d/game/AU/1/AU1.anm
load without
grep -aqF "Error opening file '$stage.anm' for input." without/c/error.txt ||
    { echo "a missing texture animation file was not reported by its name"; grep -a "Error opening" without/c/error.txt; exit 1; }
