#!/usr/bin/env bash
# Measures the signs of swapped folders on the example installations and the
# golden cases' trees: each pair is run unattended the right way round (a
# first run and a repeat) and the wrong way round (on fresh copies, and after
# a right run, as an engineer who retries would), and the signs the warning
# names are tabled. A sign on a right-way run is a false alarm.
#   scripts/measure-direction-signs.sh [INILIFTER]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=$(realpath "${1:-build/app/inilifter}")
src=$PWD
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# name  old-tree  new-tree; each is measured with the registry naming C:\ZTC
# (as on a controller) and without it.
cases=(
  "examples examples/old examples/new"
  "plain testdata/golden/plain/tree/old testdata/golden/plain/tree/new"
  "io_drivers testdata/golden/io_drivers/tree/old testdata/golden/io_drivers/tree/new"
  "worked-example testdata/golden/worked-example/tree/d/Old testdata/golden/worked-example/tree/d/New"
  "no-arguments testdata/golden/no-arguments/tree/h/convert/initold testdata/golden/no-arguments/tree/h/convert/initnew"
)

# Copies installation tree $1 to $2; a tree that is an init folder itself
# becomes $2's INIT.
install() {
  if ls "$1" | grep -qix init; then
    mkdir -p "$2" && cp -R "$1/." "$2/"
  else
    mkdir -p "$2/INIT" && cp -R "$1/." "$2/INIT/"
  fi
}

# Sets up drive C: as a controller: C:\ZTC\ROBOTER the new installation (the
# registry names C:\ZTC when asked), C:\ZTC_OLDINST the old one.
setup() {
  rm -rf "$tmp/c" "$tmp/registry.ini"
  mkdir -p "$tmp/c/ZTC/CONVERT" "$tmp/c/ZTC/ROBOTER/Log"
  install "$src/$1" "$tmp/c/ZTC_OLDINST"
  install "$src/$2" "$tmp/c/ZTC/ROBOTER"
  cp "$src/examples/PROGRESS.UPG" "$tmp/c/ZTC/CONVERT/"
  if [ "$3" = yes ]; then cp "$src/examples/registry.ini" "$tmp/registry.ini"; fi
}

# Runs OLD | NEW; prints the signs its warning names.
signs() {
  INILIFTER_DRIVE_C="$tmp/c" INILIFTER_REGISTRY="$tmp/registry.ini" \
    "$exe" "$1 | $2" >/dev/null 2>"$tmp/err" || true
  local found=""
  if grep -q 'warning: The folders may be the wrong way round' "$tmp/err"; then
    grep -q 'The registry names' "$tmp/err" && found+="registry "
    grep -q 'The run log' "$tmp/err" && found+="run-log "
    grep -q 'The new PROGRESS.INI holds' "$tmp/err" && found+="progress "
  fi
  echo "${found:--}"
}

old='C:\ZTC_OLDINST'
new='C:\ZTC\ROBOTER'
printf '%-16s | %-8s | %-14s | %-14s | %-18s | %-18s\n' case registry "right, 1st" "right, repeat" "swapped, fresh" "swapped, after"
for c in "${cases[@]}"; do
 for registry in yes no; do
  read -r name old_tree new_tree <<<"$c"
  [ -d "$old_tree" ] && [ -d "$new_tree" ] || { echo "$name: no trees"; continue; }
  setup "$old_tree" "$new_tree" "$registry"
  right1=$(signs "$old" "$new")
  right2=$(signs "$old" "$new")
  setup "$old_tree" "$new_tree" "$registry"
  swapped_fresh=$(signs "$new" "$old")
  setup "$old_tree" "$new_tree" "$registry"
  signs "$old" "$new" >/dev/null
  swapped_after=$(signs "$new" "$old")
  printf '%-16s | %-8s | %-14s | %-14s | %-18s | %-18s\n' "$name" "$registry" "$right1" "$right2" "$swapped_fresh" "$swapped_after"
 done
done
