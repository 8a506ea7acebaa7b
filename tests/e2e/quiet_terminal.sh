#!/usr/bin/env bash
# A normal headless start that reaches a stage and drives a little prints nothing on either
# stream; with QV_DEBUG_OUTPUT=1 the same run writes the game's debugger output to stderr.
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"

demo_home "$home/demo"
# Virtual key 38 is the first keyboard's up arrow: accelerate once the stage runs.
printf '8480 key 38 down\n9480 quit\n' >script.txt
run() {
    QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 120 "$game" 'd:\game\AU\1\AU1.c3d' >out.txt 2>err.txt || {
        echo "Game exited with $?"; tail -n 20 err.txt; exit 1
    }
}

run
grep -aq 'Setting initial shadow position' demo/c/error.txt || { echo "the stage never ticked"; exit 1; }
[ ! -s out.txt ] || { echo "a normal run wrote to stdout:"; head -n 20 out.txt; exit 1; }
[ ! -s err.txt ] || { echo "a normal run wrote to stderr:"; head -n 20 err.txt; exit 1; }

export QV_DEBUG_OUTPUT=1
run
grep -q 'TRYBOOLS SHOULD NOW BE DISABLED' err.txt || { echo "QV_DEBUG_OUTPUT=1 showed no report"; exit 1; }
grep -q 'Initialising the game' err.txt || { echo "QV_DEBUG_OUTPUT=1 showed no progress note"; exit 1; }
