#!/usr/bin/env bash
# A network race of two programs on 127.0.0.1 that a stranger joins: HOST hosts a time trial and
# JOIN races it; while both hold on the start line, a stranger joins the session without
# ever announcing itself to the race, sends every message only the host sends (that it is the new
# host, the start, a stage choice, a set-up and, last, the quit from the end-of-stage menu) and a
# flood of malformed messages, and leaves. Both drive on to the finish, build the same results of
# the two of them and stay on their end-of-stage network menus until they quit; each names the
# stranger once for each kind of refusal, logs its counts when it leaves, and keeps a small log.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"
source "$here/lib/network_three.bash"

malformed=6000
# Ten times a race's own log, and a tenth of what the flood's reports of one a message wrote.
largest_log=200000

{
    host_to_service
    echo "$t wait $home/service"; continue_service 1000
    echo "$t wait $home/stranger-gone"
    drive_to_results HOST
} >HOST.txt
{
    joiner_to_service
    echo "$t wait $home/service"; continue_service 1000
    echo "$t wait $home/stranger-gone"
    drive_to_results JOIN
} >JOIN.txt

start HOST "$query_port" 9
await "the host created its session" logged HOST 'Created session'
start JOIN 0 "$query_port"
await "JOIN joined" logged JOIN 'JOINED SESSION'
touch joined
await "both service screens opened" both_logged HOST JOIN 'ENTERING SETUP REPAIR'
touch service
await "both stages loaded" both_logged HOST JOIN 'Setting initial shadow position'

"$QV_NET_STRANGER" "$query_port" "$malformed" >stranger.txt 2>&1 || fail "the stranger: $(cat stranger.txt)"
stranger=$(sed -n 's/^player \([0-9]*\)$/\1/p' stranger.txt)
[ -n "$stranger" ] || fail "the stranger did not say who it is: $(cat stranger.txt)"
counted="Network player $stranger: [0-9]* messages dropped as malformed, 7 refused as not the host's, 2 refused for want of a slot"
await "both logged the stranger's counts" both_logged HOST JOIN "$counted"
touch stranger-gone
finish_two HOST JOIN

for name in HOST JOIN; do
    log=$name/c/error.txt
    ! logged "$name" 'EndStageQuit' || fail "$name left its end-of-stage pages before it quit"
    for line in "from player $stranger;" "refused: player $stranger is not the host" \
        "from player $stranger, who has no slot" "$counted"; do
        [ "$(grep -a -c "$line" "$log")" = 1 ] || fail "$name logs '$line' $(grep -a -c "$line" "$log") times"
    done
    dropped=$(grep -a -o "Network player $stranger: [0-9]* messages dropped" "$log" | grep -o ' [0-9]* ')
    [ "$dropped" -gt 0 ] && [ "$dropped" -le "$malformed" ] || fail "$name counts $dropped malformed messages"
    size=$(stat -c %s "$log")
    [ "$size" -lt "$largest_log" ] || fail "$name's log grew to $size bytes"
done

# Both programs stay on their end-of-stage network menus: the host's offers to go on or quit, the
# guest's only to quit.
PYTHONPATH=$here python3 - HOST.run JOIN.run <<'PY'
import sys
from frames import read_text

bright = lambda r, g, b: r > 200 and g > 150
for name, buttons in zip(sys.argv[1:], ("CONTINUEQUIT", "QUIT")):
    shown = [read_text(f"{name}/menu{f}.bmp", 0.0, 0.94, 1.0, 0.995, bright) for f in range(4)]
    if buttons not in shown:
        sys.exit(f"{name} shows {shown}, not its end-of-stage network menu")
PY
