#!/usr/bin/env bash
# mkdata writes a home that scripts/run accepts: the registry file naming the data folders.
set -euo pipefail
mkdata=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

if "$mkdata" 2>/dev/null; then
  echo "mkdata without a folder should fail"
  exit 1
fi
"$mkdata" "$home/demo"
grep -qx 'CDPath = d:\\' "$home/demo/registry.ini"
grep -qx 'HDPath = c:\\qvrally\\' "$home/demo/registry.ini"
test -d "$home/demo/c/qvrally/save"
test -f "$home/demo/d/game/objects/cars/kestra.c3d"
# scripts/run takes a home with a registry file for whole: mkdata writes it after every other file.
newer=$(find "$home/demo" -type f -newer "$home/demo/registry.ini" -print -quit)
[ -z "$newer" ] || { echo "mkdata wrote files after the registry file: $newer"; exit 1; }

# --help prints the usage; any other option it does not have is refused with the usage. Neither
# is taken for the folder to write.
cd "$home"
for help in --help -h; do
  "$mkdata" "$help" >out 2>err || { echo "mkdata $help should succeed"; exit 1; }
  grep -q '^usage: mkdata' out || { echo "mkdata $help printed no usage"; exit 1; }
done
for words in "--bogus" "--short-stages --bogus" "--settings" "--saveslot" "--sea-edge"; do
  # shellcheck disable=SC2086
  if "$mkdata" $words >out 2>err; then
    echo "mkdata $words should fail"; exit 1
  fi
  grep -q '^usage: mkdata' err || { echo "mkdata $words printed no usage"; exit 1; }
done
leftovers=$(find "$home" -mindepth 1 -maxdepth 1 -name '-*')
[ -z "$leftovers" ] || { echo "mkdata made folders named after options: $leftovers"; exit 1; }
# An empty folder name, as an unset variable gives, is refused: the current folder is not the home.
refuses_empty_folder() {
  if "$mkdata" "$@" >out 2>err; then echo "mkdata $* with an empty folder name should fail"; exit 1; fi
  grep -q '^usage: mkdata' err || { echo "mkdata $* with an empty folder name printed no usage"; exit 1; }
}
refuses_empty_folder ""
refuses_empty_folder --short-stages ""
[ ! -e "$home/registry.ini" ] && [ ! -e "$home/c" ] || { echo "mkdata wrote a home into the current folder"; exit 1; }
