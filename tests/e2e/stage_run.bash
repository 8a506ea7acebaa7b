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
# choose_novice goes from the main menu to the options, four turns to the right, sets their skill
# level, the third item, to novice, above clubman, dumping skill.bmp before it is taken, and goes
# back to the main menu.
choose_novice() {
    key 39 400; key 39 400; key 39 400; key 39 400; key 13 1300
    key 40; key 40; key 13 1300
    key 38
    echo "$t dump skill.bmp"
    key 13 1000
    key 27 1300
}
# rally_for_two goes from the options' place on the main menu four turns on to the rally, turns its
# set-up's players' arrangement, four items above start, the times given (once shares the screen,
# twice takes turns), dumps setup.bmp, starts, names the players AMY and BOB and leaves both
# players' service screens.
rally_for_two() {
    key 39 400; key 39 400; key 39 400; key 39 400; key 13 1300
    key 38; key 38; key 38; key 38
    for ((turn = 0; turn < $1; ++turn)); do key 39 300; done
    echo "$t dump setup.bmp"
    key 40; key 40; key 40; key 40; key 40; key 40; key 13 1000
    type_keys "AMY"; key 13 1000
    type_keys "BOB"; key 13 0
    continue_service 2700
    continue_service 1500
}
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
