# Sourced by the whole-program scripts that drive the generated AU1 stage named on the command
# line: press writes a key press of 150 ms into the script, run_stage runs the game headless over
# the demo home in the current folder with script.txt, and fail reports with the log's failures.
press() { echo "$1 key $2 down"; echo "$(($1 + 150)) key $2 up"; }

run_stage() {
    QV_HOME=$PWD/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$PWD/script.txt timeout 240 "$1" 'd:\game\AU\1\AU1.c3d' \
        >/dev/null 2>stderr.txt || {
        echo "Game exited with $?"; tail -c 2000 stderr.txt; exit 1
    }
    log=$PWD/demo/c/error.txt
}

fail() { echo "$1"; grep -a -n 'TRYBOOL failed' -A 4 "$log" | head -n 40; exit 1; }
