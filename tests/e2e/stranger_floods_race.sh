#!/usr/bin/env bash
# A network race of three programs on 127.0.0.1 that a stranger floods: HOST hosts a time trial,
# JOIN and LATE race it. While all three hold on the start line a stranger joins the session and,
# for longer than the stage, floods every machine with player records in the names of the race's
# players and of made-up ones, plain car states and malformed guaranteed messages. The three drive
# to the finish and build the same results of the three of them; the host leads them on to the
# next stage, which starts on every machine, and they drive it to the finish as well, again to
# the same results of three. Each machine names the stranger's records in others' names once a
# stage, counts them at the next stage's start and when the stranger leaves, and keeps a small log.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"
source "$here/lib/network_three.bash"

# The flood stops when told to, or after this long whatever happens.
most_flood=150
# Ten times two stages' own log.
largest_log=400000

# After a stage: the host goes from its results to its network menu and, once every machine has
# built its results, leads on to the next stage (Tab to its next-stage button, Return); the
# guests follow from their results page, pressing nothing that the next service screen could
# take as its own. For the same reason the host's Return is let go at once: the service screen
# can be up before a press of the usual length ends. The machines come to the next service
# screen together, the last one's still loading when the test sees them all there: it is left
# once it has surely faded in.
to_next_stage() {
    echo "$t key 38 up"
    t=$((t + 2000))
    [ "$1" = HOST ] && key 13 2000
    echo "$t wait $home/next"; t=$((t + 500))
    [ "$1" = HOST ] && { key 9 500; echo "$t key 13 down"; echo "$((t + 30)) key 13 up"; t=$((t + 500)); }
    echo "$t wait $home/service2"; continue_service 4000
}
# Full throttle to each stage's finish, held there until the test has seen every machine's results.
race() {
    echo "$t wait $home/flooding"
    echo "$t key 38 down"
    echo "$t wait $home/results-$1"
    to_next_stage "$1"
    echo "$t key 38 down"
    echo "$t wait $home/results2-$1"
    echo "$t key 38 up"
    echo "$((t + 2000)) wait $home/all-results2"
    echo "$((t + 2000)) quit"
}
{
    host_to_service
    echo "$t wait $home/service"; continue_service 1000
    race HOST
} >HOST.txt
joiner() {
    joiner_to_service
    echo "$t wait $home/service"; continue_service 1000
    race "$1"
}
joiner JOIN >JOIN.txt
joiner LATE >LATE.txt

start_three
race_three

"$QV_NET_STRANGER" "$query_port" flood "$home/flood-over" "$most_flood" >stranger.txt 2>&1 &
flooder=$!
pids+=($flooder)
stranger_named() { grep -q '^player [0-9]*$' stranger.txt; }
await "the stranger joined" stranger_named
stranger=$(sed -n 's/^player \([0-9]*\)$/\1/p' stranger.txt)
touch flooding

# The results of each stage on every machine, logged once each machine has built them.
results_of() { grep -a -h 'Network stage results of' "$1/c/error.txt"; }
results_built() { [ "$(results_of "$1" | wc -l)" -ge "$2" ]; }
second_service() { [ "$(grep -a -c 'ENTERING SETUP REPAIR' "$1/c/error.txt")" -ge 2 ]; }
for stage in 1 2; do
    for name in HOST JOIN LATE; do
        await "$name built its results of stage $stage" results_built "$name" "$stage"
        touch "results$([ "$stage" = 2 ] && echo 2)-$name"
    done
    if [ "$stage" = 1 ]; then
        touch next
        for name in HOST JOIN LATE; do
            await "$name opened its service screen of the next stage" second_service "$name"
        done
        touch service2
    fi
done
kill -0 "$flooder" 2>/dev/null || fail "the flood ended before the second stage did: $(cat stranger.txt)"
touch flood-over
wait "$flooder" || fail "the stranger: $(cat stranger.txt)"
counted="Network player $stranger: [0-9]* messages dropped as malformed, [0-9]* refused as not the host's, [0-9]* refused for want of a slot, [1-9][0-9]* records in another's name refused"
# Each machine logs the counts at the next stage's start and when the stranger leaves.
counts_logged() { [ "$(grep -a -c "$counted" "$1/c/error.txt")" -ge 2 ]; }
for name in HOST JOIN LATE; do await "$name logged the stranger's counts" counts_logged "$name"; done
touch all-results2
for name in HOST JOIN LATE; do
    await "the programs ended" ended "${pid_of[$name]}"
    wait "${pid_of[$name]}" || fail "$name's program exited with $?"
done

for name in HOST JOIN LATE; do
    log=$name/c/error.txt
    logged "$name" 'Program finished normally' || fail "$name did not finish normally"
    [ "$(results_of "$name" | grep -c 'Network stage results of 3 players')" = 2 ] ||
        fail "$name's results are not two stages of the three players: $(results_of "$name")"
    [ "$(results_of "$name")" = "$(results_of HOST)" ] || fail "$name's results differ from the host's"
    [ "$(grep -a -c "Network player record refused: player $stranger sent one" "$log")" = 2 ] ||
        fail "$name does not name the stranger's records in others' names once a stage"
    size=$(stat -c %s "$log")
    [ "$size" -lt "$largest_log" ] || fail "$name's log grew to $size bytes"
done
