# Sourced by the whole-program tests of a network race of three programs on 127.0.0.1 (after
# scratch.bash, demo_home.bash and stage_run.bash): each headless with a home and a script of its
# own, HOST hosting a time trial in Australia from the connection menu, JOIN and LATE finding its
# session and joining it (a race of two starts HOST and JOIN alone). Ports are chosen free and
# nothing is sent beyond the loopback address.
#
# Each program runs its virtual clock as fast as it can while the network's answers take real
# time, so the scripts hold at `wait` lines until the test makes the file named once the logs or
# the dumped frames show a step done, and the programs act in step whatever their speeds.

pids=()
declare -A pid_of
end_programs() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    end_test
}
trap end_programs EXIT

query_port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
demo_home "$home/HOST"
cp -r HOST JOIN
cp -r HOST LATE
"$mkdata" --settings HOST/c/qvrally/save/zeVurud.cfg players=4 name=HOST
"$mkdata" --settings JOIN/c/qvrally/save/zeVurud.cfg players=5 name=JOIN
"$mkdata" --settings LATE/c/qvrally/save/zeVurud.cfg players=5 name=LATE

# Virtual keys: 9 Tab, 13 Return, 38 up (also the accelerator), 39 right. From the main menu to the time
# trial's set-up, its start item, and the name entry's Return, which leads on to the connection
# menu of a network game.
to_connection_menu() { t=2600; key 39; key 39 400; key 13 1300; key 13 1300; key 13 1500; }
# The host creates its session and, once the others have joined, chooses Australia and leads them
# through the lobby to every machine's set-up and repair screen.
host_to_service() {
    to_connection_menu
    key 13 2000
    echo "$t wait $home/joined"; t=$((t + 1500))
    key 39; key 39; key 39 3000
    key 38 500
    key 13 500
}
# A joiner finds the session, joins it and follows the host to its set-up and repair screen.
joiner_to_service() {
    to_connection_menu
    key 13 2500
    key 13 2000
    echo "$t wait $home/joined"; t=$((t + 1000))
}
# Ten seconds at full throttle, a look at the race, and the car stopped short of the finish: each
# program holds there until told to go on, however fast it runs.
drive_and_stop() {
    echo "$t key 38 down"
    echo "$((t + 10000)) dump race.bmp"; t=$((t + 10000))
    echo "$t key 38 up"
    t=$((t + 2000)); echo "$t dump stopped.bmp"
}
# After a stage the results are dumped, the menu after them too, and the program quits once every
# program has built its results: one that quits is gone from the results the others build after.
# The results are dumped over four seconds of the replay behind them, which may cross the text
# for a while where the cars drove close together.
look_at_results() {
    echo "$t key 38 up"
    for f in 0 1 2 3 4 5 6 7; do echo "$((t + 1000 + 500 * f)) dump results$f.bmp"; done
    t=$((t + 5000)); key 13 2000
    for f in 0 1 2 3; do echo "$((t + 300 * f)) dump menu$f.bmp"; done
    echo "$((t + 2000)) wait $home/all-results"
    echo "$((t + 2000)) quit"
}

# Full throttle to the finish; once the test has seen the results built, a look at them.
drive_to_results() {
    echo "$t key 38 down"
    echo "$t wait $home/results-$1"
    look_at_results
}

start() {
    mkdir -p "$1.run"
    (cd "$1.run" && QV_DPLAY_PORT=0 QV_DPLAY_QUERY_PORT=$2 QV_DPLAY_ADDRESS=127.0.0.1:$3 QV_HOME=$home/$1 \
        QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/$1.txt exec "$game" >/dev/null 2>stderr.txt) &
    pids+=($!)
    pid_of[$1]=$!
}
fail() {
    echo "$1"
    for name in HOST JOIN LATE; do
        [ -f "$name/c/error.txt" ] && { echo "--- $name"; grep -a -n 'TRYBOOL failed' -A 4 "$name/c/error.txt" | head -n 20; }
    done
    exit 1
}
logged() { grep -aq "$2" "$1/c/error.txt" 2>/dev/null; }
await() {
    local what=$1
    shift
    for _ in $(seq 1 1800); do
        "$@" && return 0
        sleep 0.1
    done
    fail "timed out waiting until $what"
}
both_logged() { logged "$1" "$3" && logged "$2" "$3"; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# Starts the three programs on the scripts HOST.txt, JOIN.txt and LATE.txt and lets the joiners
# on once both have joined.
start_three() {
    start HOST "$query_port" 9
    await "the host created its session" logged HOST 'Created session'
    start JOIN 0 "$query_port"
    start LATE 0 "$query_port"
    await "both joined" both_logged JOIN LATE 'JOINED SESSION'
    touch joined
}
# Lets the three leave their service screens once all are open, and drive once all their stages
# are loaded.
race_three() {
    await "every service screen opened" both_logged HOST JOIN 'ENTERING SETUP REPAIR'
    await "every service screen opened" logged LATE 'ENTERING SETUP REPAIR'
    touch service
    await "every stage loaded" both_logged HOST JOIN 'Setting initial shadow position'
    await "every stage loaded" logged LATE 'Setting initial shadow position'
    touch racing
}
# Waits for the host's program to end, as its script quits it, and for the two left to see it go.
await_host_gone() {
    await "the host's program ended" ended "${pids[0]}"
    wait "${pids[0]}" || fail "the host's program exited with $?"
    await "the others saw the host leave" both_logged JOIN LATE 'Network player HOST has left the race'
}
# Waits for the results of the two programs named (the two left), lets them end, and checks that
# both built the same table of the two of them and ended normally.
finish_two() {
    for name in "$1" "$2"; do
        await "$name built its results" logged "$name" 'Network stage results of'
        touch "results-$name"
    done
    touch all-results
    for name in "$1" "$2"; do
        await "the programs ended" ended "${pid_of[$name]}"
        wait "${pid_of[$name]}" || fail "$name's program exited with $?"
    done
    for name in "$1" "$2"; do
        logged "$name" 'Network stage results of 2 players' || fail "$name's results are not of the two left"
        logged "$name" 'Program finished normally' || fail "$name did not finish normally"
    done
    [ "$(grep -a -h 'Network stage results of' "$1/c/error.txt")" = "$(grep -a -h 'Network stage results of' "$2/c/error.txt")" ] ||
        fail "the two machines' results differ"
}
