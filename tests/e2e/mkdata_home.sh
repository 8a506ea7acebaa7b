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
