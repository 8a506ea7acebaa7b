#!/bin/sh
# Writes or removes a demo home that the tests of a run share and each copies:
#   shared_home.sh write FOLDER MKDATA [mkdata's options]
#   shared_home.sh remove FOLDER
# A test takes the home only while FOLDER.written holds the same mark before and after its copy:
# the mark goes before the home and comes after it, so a test beside a run that writes or
# removes the home never takes it half there.
set -e
action=$1 folder=$2
rm -f "$folder.written"
rm -rf "$folder"
[ "$action" = remove ] && exit 0
mkdata=$3
shift 3
"$mkdata" "$@" "$folder" >/dev/null
echo "$$ $(date +%s%N)" >"$folder.written"
