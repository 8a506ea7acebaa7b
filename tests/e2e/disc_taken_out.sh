#!/usr/bin/env bash
# The data disc taken out while a stage is driven: the restart's loading asks for it, and Escape
# at that prompt ends the run as the prompt says: the program shuts down normally with exit code
# 0, and stderr holds the prompt alone (no stage is reported as broken for the files it could no
# longer look for). Virtual keys: 27 Escape, 38 up arrow, 13 Return.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
running=0
trap '[ "$running" -ne 0 ] && kill -KILL "$running" 2>/dev/null; rm -rf "$home"' EXIT
cd "$home"

demo_home "$home/demo"
source "$(dirname "$0")/stage_run.bash"
{
    echo "9000 dump driving.bmp"
    # Held here until the disc is out.
    echo "9100 wait $home/out"
    # The pause menu's restart, two items up, and its question's yes, one up.
    press 10000 27
    press 10500 38
    press 11000 38
    press 11500 13
    press 12000 38
    press 12500 13
    # The restart asks for the disc: Escape answers it.
    echo "16000 key 27 down"
    echo "60000 quit"
} >script.txt
QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 240 "$game" 'd:\game\AU\1\AU1.c3d' \
    >out.txt 2>err.txt &
running=$!
for ((i = 0; i < 1200; ++i)); do [ -e driving.bmp ] && break; sleep 0.1; done
[ -e driving.bmp ] || { echo "the stage was never driven"; cat err.txt; exit 1; }
rm "$home/demo/d/game/objects/cars/kestra.c3d"
touch "$home/out"
status=0
wait "$running" || status=$?
running=0
log=$home/demo/c/error.txt
prompt='[Error Message] PLEASE INSERT QUORVEL RALLY CD-ROM INTO DRIVE OR PRESS ESCAPE TO EXIT'
[ "$(grep -ac 'LOADED TRACK AND HEIGHT DATA' "$log")" -eq 2 ] || { echo "the restart did not load the stage again"; exit 1; }
[ "$(cat err.txt)" = "$prompt" ] || { echo "stderr is not the prompt alone:"; cat err.txt; exit 1; }
[ "$status" -eq 0 ] || { echo "exit code $status, not 0"; exit 1; }
grep -aq 'Program finished normally' "$log" || { echo "the program did not shut down normally"; exit 1; }
[ ! -s out.txt ] || { echo "wrote to stdout:"; cat out.txt; exit 1; }
