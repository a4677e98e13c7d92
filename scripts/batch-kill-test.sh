#!/bin/bash
# Kills a whole batch (kill -9 of the batch and its jobs, as when the
# machine goes down) at random moments, on the example installations, and
# checks after each kill that nothing was lost (bytes and permissions):
#   - every job recorded as finished has its converted INIT, whole;
#   - the next start of the same batch ends with every job's INIT what an
#     uninterrupted batch gives, and nothing of the batch's own left beside
#     it (no half-made copy, no saved INIT, no started mark);
#   - the old installations are byte for byte as they were.
# Both kinds of batch in turn: --prepare (the batch copies each new
# installation itself) and --batch JOBS on fresh installations copied in
# place.
#
#   scripts/batch-kill-test.sh BUILD_DIR [TRIES] [JOBS]
#
# BUILD_DIR holds app/inilifter. TRIES (default 40) are shared by the two
# kinds; JOBS (default 8) is the number of controllers, run two side by side.
set -u
cd "$(dirname "$0")/.."

build=${1:?usage: scripts/batch-kill-test.sh BUILD_DIR [TRIES] [JOBS]}
tries=${2:-40}
jobs=${3:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of its own: a rebuild meanwhile changes nothing under the test.
cp "$build/app/inilifter" "$work/inilifter" || exit 1
program=$work/inilifter
c=$work/c
mkdir -p "$c/ZTC/CONVERT" "$c/BK"
cp examples/PROGRESS.UPG "$c/ZTC/CONVERT/"
cp -R examples/new "$c/FRESH"
# A read-only file the run replaces: its bit must come back too.
chmod a-w "$c/FRESH/INIT/robcor.ini"
for ((j = 1; j <= jobs; j++)); do
  cp -R examples/old "$c/BK/R$j"
  # Each controller a setting of its own.
  sed -i "s/TOOL_X=12.5/TOOL_X=$j.5/" "$c/BK/R$j/INIT/robcor.ini"
done
export INILIFTER_DRIVE_C=$c INILIFTER_REGISTRY=$work/registry.ini
export XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
backups=()
: >"$work/jobs"
for ((j = 1; j <= jobs; j++)); do
  backups+=("C:\\BK\\R$j")
  echo "C:\\BK\\R$j | C:\\OUT\\R$j" >>"$work/jobs"
done

digest() {
  [ -d "$1" ] || { echo none; return; }
  (cd "$1" && find . -type f -printf '%m %p\n' | sort &&
     find . -type f -print0 | sort -z | xargs -0 -r sha256sum) |
    sha256sum | cut -c1-16
}

# Each kind: how its output folder is made ready, and the batch itself.
ready() {
  rm -rf "$c/OUT"
  if [ "$1" = batch ]; then
    mkdir -p "$c/OUT"
    for ((j = 1; j <= jobs; j++)); do cp -R "$c/FRESH" "$c/OUT/R$j"; done
  fi
}
batch() {
  if [ "$1" = prepare ]; then
    "$program" --jobs 2 --prepare 'C:\FRESH' --out 'C:\OUT' "${backups[@]}"
  else
    "$program" --jobs 2 --batch "$work/jobs"
  fi
}

old_digest=$(digest "$c/BK")
declare -A expected span_ms
for kind in prepare batch; do
  ready $kind
  start=$(date +%s%N)
  batch $kind >/dev/null 2>&1 || { echo "reference $kind batch failed"; exit 1; }
  span_ms[$kind]=$((($(date +%s%N) - start) / 1000000))
  for ((j = 1; j <= jobs; j++)); do expected[$kind.R$j]=$(digest "$c/OUT/R$j/INIT"); done
  echo "$kind: $jobs jobs, an uninterrupted batch takes ${span_ms[$kind]} ms"
done

lost=0
declare -A kept tried
for ((i = 0; i < tries; i++)); do
  kind=$([ $((i % 2)) -eq 0 ] && echo prepare || echo batch)
  problem=
  ready $kind
  # A process group of its own (job control), killed whole.
  set -m
  batch $kind >/dev/null 2>&1 &
  pid=$!
  set +m
  wait_ms=$((RANDOM % (${span_ms[$kind]} + 1)))
  sleep "$(printf '%d.%03d' $((wait_ms / 1000)) $((wait_ms % 1000)))"
  kill -9 -- "-$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # The kill is sent, not done: wait until no process of the group lives
  # (the dead wait for their parent, gone too, as zombies holding nothing).
  while ps -eo pgid=,stat= | awk -v g="$pid" '$1 == g && $2 !~ /^Z/ { found = 1 } END { exit !found }'; do
    sleep 0.01
  done
  # What the kill left: a job recorded finished is whole.
  for ((j = 1; j <= jobs; j++)); do
    out=$c/OUT/R$j
    if [ -f "$out/inilifter-batch.done" ] && [ ! -f "$out/inilifter-batch.started" ] &&
       [ "$(digest "$out/INIT")" != "${expected[$kind.R$j]}" ]; then
      problem="$problem; R$j is recorded finished but its INIT differs"
    fi
  done
  batch $kind >/dev/null 2>"$work/err" || problem="$problem; the next start failed: $(tail -n 1 "$work/err")"
  for ((j = 1; j <= jobs; j++)); do
    [ "$(digest "$c/OUT/R$j/INIT")" = "${expected[$kind.R$j]}" ] ||
      problem="$problem; R$j's INIT is not the converted one"
  done
  left=$(find "$c/OUT" -maxdepth 2 \( -name '*.inilifter-partial' -o -name '*.inilifter-batch-sav*' \
           -o -name '*.inilifter-batch-discard' -o -name inilifter-batch.started \) | head -n 3)
  [ -z "$left" ] || problem="$problem; left behind: $left"
  [ "$(digest "$c/BK")" = "$old_digest" ] || problem="$problem; an old installation changed"
  tried[$kind]=$((${tried[$kind]:-0} + 1))
  if [ -n "$problem" ]; then
    lost=$((lost + 1))
    echo "try $i ($kind, killed after ${wait_ms} ms): ${problem#; }"
  else
    kept[$kind]=$((${kept[$kind]:-0} + 1))
  fi
done
for kind in prepare batch; do
  echo "$kind: ${kept[$kind]:-0} of ${tried[$kind]:-0} kills with nothing lost"
done
[ "$lost" -eq 0 ]
