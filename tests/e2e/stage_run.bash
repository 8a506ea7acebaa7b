# Sourced by the whole-program scripts: press writes a key press of 150 ms into the script at the
# time given, run_game runs the game headless over the demo home in the current folder with
# script.txt and the words after it on its command line, run_stage does so on the generated AU1
# stage named on the command line, and fail reports with the log's failures.
press() { echo "$1 key $2 down"; echo "$(($1 + 150)) key $2 up"; }

# With the script's time in t: key presses a key and moves t on by the gap given (250 ms unless
# given), type_keys presses the keys of a line of capitals, digits and spaces, and watch_start
# dumps a frame every 400 ms for eleven seconds, stage100.bmp on, then quits.
key() { press "$t" "$1"; t=$((t + ${2:-250})); }
type_keys() { for ((i = 0; i < ${#1}; ++i)); do key "$(printf '%d' "'${1:i:1}")" 150; done; }
# continue_service waits the time given (1.5 s unless given) for the set-up and repair screen that
# comes before a stage, then leaves it by its continue item, right of the first.
continue_service() { t=$((t + ${1:-1500})); key 39 300; key 13 300; }
watch_start() {
    for ((f = 0; f < 27; ++f)); do echo "$((t + 400 * f)) dump stage$((100 + f)).bmp"; done
    echo "$((t + 11000)) quit"
}

run_game() {
    local game=$1
    shift
    QV_HOME=$PWD/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$PWD/script.txt timeout 240 "$game" "$@" \
        >/dev/null 2>stderr.txt || {
        echo "Game exited with $?"; tail -c 2000 stderr.txt; exit 1
    }
    log=$PWD/demo/c/error.txt
}

run_stage() { run_game "$1" 'd:\game\AU\1\AU1.c3d'; }

fail() { echo "$1"; grep -a -n 'TRYBOOL failed' -A 4 "$log" | head -n 40; exit 1; }
