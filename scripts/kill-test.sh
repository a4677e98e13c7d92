#!/bin/bash
# Kills inilifter (kill -9) at random moments during --backup, --undo and a
# plain run on a generated pair of installations, and checks after each
# kill that nothing was lost:
#   - the old installation is byte for byte as it was;
#   - no backup that differs from the folder it was made of carries a
#     backup's name, and a partial backup is never restored;
#   - the next start says the run was cut off, and a rerun (a run, or an
#     undo after a killed undo) ends with the folder it should;
#   - a report the killed run was writing over an earlier one is the
#     earlier one or a whole new one.
#
#   scripts/kill-test.sh BUILD_DIR [TRIES] [FILES]
#
# BUILD_DIR holds app/inilifter and bench/make_install_pair (configure it
# with -DINILIFTER_BENCH=ON). TRIES (default 60) are shared by the three
# kinds in turn; FILES (default 2000) sizes the old installation.
set -u

build=${1:?usage: scripts/kill-test.sh BUILD_DIR [TRIES] [FILES]}
tries=${2:-60}
files=${3:-2000}
maker=$(realpath "$build/bench/make_install_pair")
tail='C:\ZTC_OLDINST | C:\ZTC\ROBOTER'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of its own: a rebuild meanwhile changes nothing under the test.
cp "$build/app/inilifter" "$work/inilifter" || exit 1
program=$work/inilifter

"$maker" "$work/pair" --files "$files" >/dev/null || exit 1
export INILIFTER_DRIVE_C=$work/pair/c INILIFTER_REGISTRY=$work/pair/registry.ini
new=$work/pair/c/ZTC/ROBOTER
old=$work/pair/c/ZTC_OLDINST

# A digest of every file's path and bytes below a folder.
digest() {
  [ -d "$1" ] || { echo none; return; }
  (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum) |
    sha256sum | cut -c1-16
}

fresh() {
  rm -rf "$new"
  cp -a "$work/pair/new-template" "$new"
}

run() { "$program" "$@" >/dev/null 2>"$work/err"; }

# Reference digests: the old installation, the new INIT before and after an
# uninterrupted run, and how long such a run takes.
old_digest=$(digest "$old")
fresh
before=$(digest "$new/INIT")
start=$(date +%s%N)
run --backup "$tail" || { echo "reference run failed"; cat "$work/err"; exit 1; }
span_ms=$((($(date +%s%N) - start) / 1000000))
after=$(digest "$new/INIT")
echo "pair: $files old files; a run with --backup takes ${span_ms} ms"

# Starts the program and kills it after a random part of a run's span.
run_killed() {
  "$program" "$@" >/dev/null 2>&1 &
  local pid=$!
  local wait_ms=$((RANDOM % (span_ms + 1)))
  sleep "$(printf '%d.%03d' $((wait_ms / 1000)) $((wait_ms % 1000)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# Every folder that carries a backup's name holds a copy of `before`.
backups_whole() {
  local b
  for b in "$new"/INIT.before-inilifter-*; do
    [ -e "$b" ] || continue
    # A backup whose copy undo already took leaves its manifest alone.
    [ -d "$b/INIT" ] || continue
    [ "$(digest "$b/INIT")" = "$before" ] || return 1
  done
}

# Whether a file is a whole JSON document.
whole_json() {
  python3 -c 'import json, sys; json.load(open(sys.argv[1], "rb"))' "$1" 2>/dev/null
}

lost=0
kept=0
declare -A kinds_kept kinds_tried
for ((i = 0; i < tries; i++)); do
  kind=$(( i % 3 ))
  problem=
  case $kind in
    0) name=backup
       fresh
       run_killed --backup "$tail"
       backups_whole || problem="a backup name holds a copy that differs"
       left_lock=no
       [ -e "$new/inilifter.lock" ] && left_lock=yes
       run "$tail"
       [ $left_lock = no ] || grep -q "was cut off" "$work/err" ||
         problem="$problem; the cut-off run was not told"
       [ "$(digest "$new/INIT")" = "$after" ] || problem="$problem; the rerun did not give the converted folder"
       ;;
    1) name=undo
       fresh
       run --backup "$tail"
       # A partial backup with other contents, newer than the real one:
       # never to be restored.
       mkdir -p "$new/INIT.inilifter-partial-20991231-235959-99/INIT"
       echo junk > "$new/INIT.inilifter-partial-20991231-235959-99/INIT/junk.ini"
       run_killed --undo 'C:\ZTC\ROBOTER'
       run --undo 'C:\ZTC\ROBOTER'
       [ "$(digest "$new/INIT")" = "$before" ] || problem="undo and a rerun did not give the folder as it was"
       ;;
    2) name=run
       fresh
       # With a report over an earlier one: after the kill it is the earlier
       # one or a whole new one, never part of one.
       echo '{"earlier": true}' >"$work/report.json"
       run_killed --report "$work/report.json" "$tail"
       whole_json "$work/report.json" || problem="the report is neither the earlier one nor whole"
       run --report "$work/report.json" "$tail"
       [ "$(digest "$new/INIT")" = "$after" ] || problem="$problem; the rerun did not give the converted folder"
       whole_json "$work/report.json" && [ ! -e "$work/report.json.inilifter-partial" ] ||
         problem="$problem; the rerun's report is not whole"
       ;;
  esac
  [ "$(digest "$old")" = "$old_digest" ] || problem="$problem; the old installation changed"
  kinds_tried[$name]=$(( ${kinds_tried[$name]:-0} + 1 ))
  if [ -n "$problem" ]; then
    lost=$((lost + 1))
    echo "try $i ($name): ${problem#; }"
  else
    kept=$((kept + 1))
    kinds_kept[$name]=$(( ${kinds_kept[$name]:-0} + 1 ))
  fi
done
for name in backup undo run; do
  echo "$name: ${kinds_kept[$name]:-0} of ${kinds_tried[$name]:-0} kills with nothing lost"
done
[ "$lost" -eq 0 ]
