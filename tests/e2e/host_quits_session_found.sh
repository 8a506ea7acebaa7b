#!/usr/bin/env bash
# Three programs on one machine, as players at one computer run them: every one answers session
# searches on the same port once it hosts. HOST, JOIN and LATE start a race together; HOST's player
# pauses and quits the race through the pause menu, back to the front end. One of the two left
# hosts the session now, on the search port the old host gave up; a fourth program, FOURTH,
# started later, searches from its connection menu, finds the race's session and joins it.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"
source "$here/lib/network_three.bash"

cp -r HOST FOURTH
"$mkdata" --settings FOURTH/c/qvrally/save/zeVurud.cfg players=5 name=FOUR

# Virtual keys: 27 Escape, 38 up, 13 Return. The pause menu starts on its continue item, with quit
# above it, and the quit's question on no, with yes above it.
{
    host_to_service
    echo "$t wait $home/service"; continue_service 1000
    echo "$t wait $home/racing"
    t=$((t + 8000))
    key 27 500; key 38 500; key 13 500; key 38 500; key 13 500
    echo "$t wait $home/found"
    echo "$t quit"
} >HOST.txt
joiner() {
    joiner_to_service
    echo "$t wait $home/service"; continue_service 1000
    echo "$t wait $home/found"
    echo "$t quit"
}
joiner JOIN >JOIN.txt
joiner LATE >LATE.txt
# The search and the join, as a joiner makes them, with the session list between them dumped.
{
    to_connection_menu
    key 13 2500
    echo "$t dump sessions.bmp"
    key 13 3000
    echo "$t dump joined.bmp"
    echo "$t wait $home/found"
    echo "$t quit"
} >FOURTH.txt

start HOST "$query_port" "$query_port"
await "the host created its session" logged HOST 'Created session'
start JOIN "$query_port" "$query_port"
start LATE "$query_port" "$query_port"
await "both joined" both_logged JOIN LATE 'JOINED SESSION'
touch joined
race_three
await "the host quit through its pause menu" logged HOST 'Leaving from PauseGame'
await "the others saw the host leave" both_logged JOIN LATE 'Network player HOST has left the race'

start FOURTH "$query_port" "$query_port"
await "the fourth program searched and tried to join" test -f FOURTH.run/joined.bmp
logged FOURTH 'JOINED SESSION' || fail "the fourth program found no session to join after the host quit"
logged FOURTH 'CREATED PLAYER' || fail "the fourth program joined the session but has no player in it"
touch found
for pid in "${pids[@]}"; do
    await "the programs ended" ended "$pid"
    wait "$pid" || fail "a program exited with $?"
done
