#!/usr/bin/env bash
# A batch against the same jobs run one after another, measured in the same
# run on this machine, in rounds that take both in turn:
#   - 100 jobs on the example installations (examples/), and
#   - 20 jobs on a generated installation pair of 2,000 files
#     (bench/make_install_pair);
# each job converts its own copy of the old installation into a fresh copy
# of the new one.
# "one after another" runs `inilifter --log-folder NEW\Log "OLD | NEW"` for
# each job in turn (the run log where the batch puts it); "batch" runs
# `inilifter --batch JOBS` with its default jobs side by side (one per
# processor). The fresh copies are made before each timed command and not
# timed.
#
#   bench/run-batch.sh [--runs N] [--keep]
#
# --runs N   rounds kept (default 3; one more before them warms the caches)
# Scratch files go to $SCRATCH_DIR, else $TMPDIR, else /tmp, and are removed
# at the end unless --keep is given. BUILD_DIR (default build-bench) is
# configured as a Release build when new. A benchmark, not a test: it
# reports, it never fails on time.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--runs N] [--keep]" >&2; exit 2 ;;
  esac
done

build="${BUILD_DIR:-build-bench}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target inilifter make_install_pair >/dev/null
program="$(pwd)/$build/app/inilifter"
echo "build: $build ($(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")), $(nproc) cores"

base="${SCRATCH_DIR:-${TMPDIR:-/tmp}}"
scratch="$(mktemp -d "$base/inilifter-batch.XXXXXX")"
cleanup() { if [ "$keep" -eq 0 ]; then rm -rf "$scratch"; else echo "kept: $scratch"; fi; }
trap cleanup EXIT
# Earlier rounds' folders are moved aside, not deleted, until the end (see
# run-scale.sh: fresh files right after thousands were deleted cost more).
trash="$scratch/trash"
mkdir -p "$trash"
aside() { if [ -e "$1" ]; then mv "$1" "$(mktemp -d "$trash/XXXXXX")"; fi; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# setup NAME JOBS OLD-FOLDER TEMPLATE: drive C: of its own with a copy of
# the old installation for each job as C:\OLD\J<n> (a line's controllers
# have backups of their own; jobs that read one old installation would take
# turns), the job list and the template of the new one.
setup() {
  local name="$1" jobs="$2" old="$3" template="$4" root="$scratch/$1"
  mkdir -p "$root/c/ZTC/CONVERT" "$root/c/LINE" "$root/c/OLD"
  for ((j = 1; j <= jobs; j++)); do cp -a "$old" "$root/c/OLD/J$j"; done
  cp -a "$template" "$root/template"
  cp "$5" "$root/c/ZTC/CONVERT/PROGRESS.UPG"
  : >"$root/jobs"
  for ((j = 1; j <= jobs; j++)); do
    echo "C:\\OLD\\J$j | C:\\LINE\\J$j" >>"$root/jobs"
  done
}

fresh_line() {
  local root="$scratch/$1" jobs="$2"
  aside "$root/c/LINE"
  mkdir -p "$root/c/LINE"
  for ((j = 1; j <= jobs; j++)); do cp -a "$root/template" "$root/c/LINE/J$j"; done
  rm -f "$root/jobs.log"
  sync
}

one_after_another() {
  local root="$scratch/$1" jobs="$2" status=0
  for ((j = 1; j <= jobs; j++)); do
    "$program" --log-folder "C:\\LINE\\J$j\\Log" "C:\\OLD\\J$j | C:\\LINE\\J$j" \
      >/dev/null 2>&1 || status=1
  done
  return $status
}

# Wall time into $scratch/FILE, and the processor time the command and
# its children used (user + system) into $scratch/FILE.cpu.
timed() {
  local file="$1" round="$2" status=0; shift 2
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1 || status=1; } 2>"$scratch/times"
  if [ "$status" -ne 0 ]; then echo "a timed command failed: $*" >&2; fi
  if [ "$round" -gt 0 ]; then
    set -- $(cat "$scratch/times")
    echo "$1" >>"$scratch/$file"
    awk -v u="$2" -v s="$3" 'BEGIN { printf "%.4f\n", u + s }' >>"$scratch/$file.cpu"
  fi
}

echo "== the installations"
setup examples 100 examples/old examples/new examples/PROGRESS.UPG
"$build/bench/make_install_pair" "$scratch/pair" --files 2000 | tee "$scratch/pair.txt"
setup files2000 20 "$scratch/pair/c/ZTC_OLDINST" "$scratch/pair/new-template" \
  "$(find "$scratch/pair/c" -iname PROGRESS.UPG | head -n 1)"

for point in "examples 100" "files2000 20"; do
  set -- $point
  name="$1" jobs="$2"
  export INILIFTER_DRIVE_C="$scratch/$name/c"
  export INILIFTER_REGISTRY="$scratch/$name/registry.ini"
  # Both must convert every job, or the times mean nothing.
  fresh_line "$name" "$jobs"
  if ! one_after_another "$name" "$jobs"; then echo "a job failed one after another" >&2; keep=1; exit 1; fi
  fresh_line "$name" "$jobs"
  if ! "$program" --batch "$scratch/$name/jobs" >/dev/null 2>&1; then
    echo "the batch failed; see $scratch/$name/jobs.log" >&2; keep=1; exit 1
  fi
  echo "== $name: $jobs jobs, $((runs + 1)) rounds (the first not kept)"
  for ((round = 0; round <= runs; round++)); do
    fresh_line "$name" "$jobs"
    timed "$name.serial" "$round" one_after_another "$name" "$jobs"
    fresh_line "$name" "$jobs"
    timed "$name.batch" "$round" "$program" --batch "$scratch/$name/jobs" >/dev/null 2>&1
    printf '.'
  done
  echo
  rm -rf "$trash" && mkdir -p "$trash"
done

m() { median <"$scratch/$1"; }
echo
echo "== summary ($runs rounds, medians; $(nproc) cores)"
for point in "examples 100" "files2000 20"; do
  set -- $point
  awk -v name="$1" -v jobs="$2" -v serial="$(m "$1.serial")" -v batch="$(m "$1.batch")" 'BEGIN {
    printf "%-10s %3d jobs  one after another %7.3f s  batch %7.3f s  %.2fx (target <= 0.60x: %s)\n",
           name, jobs, serial, batch, batch / serial, batch / serial <= 0.60 ? "met" : "MISSED"
  }'
done
# One after another already keeps more than one core busy where a run
# works on many files: the same work on all cores cannot end sooner than
# its processor time shared among them.
echo "processor time (user + system, the program and its children):"
for point in "examples 100" "files2000 20"; do
  set -- $point
  awk -v name="$1" -v cores="$(nproc)" -v serial="$(m "$1.serial")" -v batch="$(m "$1.batch")" \
      -v serial_cpu="$(m "$1.serial.cpu")" -v batch_cpu="$(m "$1.batch.cpu")" 'BEGIN {
    printf "%-10s one after another %7.3f s (%.2f cores busy)  batch %7.3f s (%.2f cores busy)\n",
           name, serial_cpu, serial_cpu / serial, batch_cpu, batch_cpu / batch
    printf "%-10s the least a batch of the same work takes on %d cores: %.2fx\n",
           name, cores, serial_cpu / cores / serial
  }'
done
