# Sourced by a whole-program test on the real clock after lib/scratch.bash, with log set to the
# game's log: the game runs in a window on a virtual X display, its keys sent through the window
# system, short of processor time. start_x_display starts the display, whose screen Xvfb keeps as
# an X window dump in screen/Xvfb_screen0, and exports DISPLAY; busy_processor sets cpu to the
# first processor this test may use and shares it with a program that never rests; the test
# starts the game there, keeping it in `running`. await TEXT SECONDS waits for the log to say
# TEXT; press KEY [GAP] holds a key for 200 ms and then waits the gap (0.6 s unless given);
# stop_game ends the game as the desktop does when it logs out, and it must finish normally.
for tool in Xvfb xdotool taskset; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/setup installs it"; exit 1; }
done

pids=()
end_run() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    end_test
}
trap end_run EXIT

start_x_display() {
    mkdir -p screen
    Xvfb -displayfd 3 -screen 0 800x600x24 -fbdir "$PWD/screen" -nolisten tcp 3>display.txt 2>/dev/null &
    pids+=($!)
    # On a small machine busy with other tests the display can take far longer than its usual
    # moment to start.
    for _ in $(seq 600); do [ -s display.txt ] && break; sleep 0.1; done
    [ -s display.txt ] || { echo "Xvfb did not start"; exit 1; }
    export DISPLAY=:$(cat display.txt)
}

busy_processor() {
    cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
    taskset -c "$cpu" sh -c 'while :; do :; done' &
    pids+=($!)
}

await() {
    local tries=$(($2 * 50))
    while [ "$tries" -gt 0 ]; do
        grep -aqF "$1" "$log" 2>/dev/null && return 0
        kill -0 "$running" 2>/dev/null || { echo "Game ended while waiting for \"$1\""; tail -n 20 err.txt; exit 1; }
        sleep 0.02
        tries=$((tries - 1))
    done
    echo "the log never said \"$1\""
    tail -n 20 "$log"
    exit 1
}

# One xdotool run presses and lets go: on a busy machine a second run may start so late that the
# menus would take the key for held and repeat it.
press() {
    xdotool keydown "$1" sleep 0.2 keyup "$1"
    sleep "${2:-0.6}"
}

stop_game() {
    kill -TERM "$running"
    local status=0
    wait "$running" || status=$?
    running=0
    [ "$status" -eq 0 ] || { echo "Game exited with $status after SIGTERM"; tail -n 20 err.txt; exit 1; }
    grep -aq 'Program finished normally' "$log" || { echo "the program did not finish normally"; exit 1; }
}
