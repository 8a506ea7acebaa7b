#!/usr/bin/env bash
# A headless script that cannot be read, a missing file or a folder, is said so on stderr: the run
# then has no script to end it, and is ended here by SIGTERM once it has said so.
source "$(dirname "$0")/lib/scratch.bash"
make_bare_home "$home"

mkdir folder
for script in "$home/missing.txt" "$home/folder"; do
    QV_HOME=$home QV_HEADLESS=1 QV_SCRIPT=$script "$game" >out.txt 2>err.txt &
    running=$!
    for _ in $(seq 1 600); do
        grep -qxF "QV_SCRIPT: cannot read $script" err.txt && break
        kill -0 "$running" 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM "$running" 2>/dev/null || true
    wait "$running" || true
    running=0
    grep -qxF "QV_SCRIPT: cannot read $script" err.txt || { echo "$script: not said unreadable:"; cat err.txt; exit 1; }
done
