#!/usr/bin/env bash
# The whole conversion at scale, against the floor of a plain `cp -a` of the
# same old init folder, measured in one run on this machine:
#   1. generates an old/new installation pair (20,000 files by default)
#   2. times `cp -a` of the old init folder to a fresh folder (the floor) and
#      the whole unattended run of inilifter on a fresh copy of the new
#      installation (copied before each run, not timed); prints the medians
#      and the ratio
#      (and, to tell the program's own cost from the file system's cost of
#      replacing existing files, the same run into a bare new installation
#      that holds only the files the steps read, so that every old file is
#      created as cp creates it)
#      and the same whole run with --preview and with --report FILE, as
#      ratios to the plain run
#   3. measures the run's peak memory against the largest INI file
#   4. times the I/O system transfer at 250, 1,000 and 4,000 sections
#
#   bench/run-scale.sh [--files N] [--runs N] [--overwrite-floor] [--keep]
#
# --overwrite-floor also times `cp -a` of the old init folder onto a fresh
# copy of the new installation: the same replacing of existing files that
# the conversion does, which costs far more than filling a fresh folder on
# some file systems. Scratch files go to $SCRATCH_DIR, else $TMPDIR, else
# /tmp, and are removed at the end unless --keep is given. BUILD_DIR
# (default build-bench) is configured as a Release build when new.
# A benchmark, not a test: it reports, it never fails on time.
set -euo pipefail
cd "$(dirname "$0")/.."

files=20000
runs=7
keep=0
overwrite_floor=0
while [ $# -gt 0 ]; do
  case "$1" in
    --files) files="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    --overwrite-floor) overwrite_floor=1; shift ;;
    *) echo "usage: $0 [--files N] [--runs N] [--overwrite-floor] [--keep]" >&2; exit 2 ;;
  esac
done

# --- tools
scripts/install-deps.sh hyperfine time

# --- build
build="${BUILD_DIR:-build-bench}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target inilifter make_install_pair iosys_bench >/dev/null
program="$(pwd)/$build/app/inilifter"
echo "build: $build ($(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt"))"

# --- scratch
base="${SCRATCH_DIR:-${TMPDIR:-/tmp}}"
scratch="$(mktemp -d "$base/inilifter-scale.XXXXXX")"
cleanup() { if [ "$keep" -eq 0 ]; then rm -rf "$scratch"; else echo "kept: $scratch"; fi; }
trap cleanup EXIT

pair="$scratch/pair"
echo
echo "== generating the installation pair ($files files) in $pair"
"$build/bench/make_install_pair" "$pair" --files "$files" | tee "$scratch/pair.txt"
largest_ini=$(sed -n 's/^largest INI bytes: //p' "$scratch/pair.txt")
old_init="$pair/c/ZTC_OLDINST/INIT"
template="$pair/new-template"
new_install="$pair/c/ZTC/ROBOTER"
floor_dest="$scratch/floor"
over_dest="$scratch/over"
log="$new_install/Log/inilifter.log"
export INILIFTER_DRIVE_C="$pair/c"
export INILIFTER_REGISTRY="$pair/registry.ini"
tail_text='C:\ZTC_OLDINST | C:\ZTC\ROBOTER'
# The prepare steps move the previous run's folder aside instead of deleting
# it: on ext4, files created right after thousands were deleted cost far
# more (the allocator skips recently freed inodes), which would load either
# side with work of the benchmark's own making. The trash goes at the end.
trash="$scratch/trash"
mkdir -p "$trash"
aside() { echo "if [ -e '$1' ]; then mv '$1' \"\$(mktemp -d '$trash/XXXXXX')\"; fi"; }
fresh_new="$(aside "$new_install") && cp -a '$template' '$new_install' && sync"

bare="$pair/new-bare"
mkdir -p "$bare/INIT" "$bare/Log"
for name in iosys.ini hw_inf.ini serial.ini PROGRESS.INI; do
  cp -a "$template/INIT/$name" "$bare/INIT/"
done
fresh_bare="$(aside "$new_install") && cp -a '$bare' '$new_install' && sync"

# One run first: it must succeed, or the times mean nothing.
sh -c "$fresh_new"
if ! "$program" "$tail_text" >/dev/null; then
  echo "the conversion failed; see $log" >&2
  keep=1
  exit 1
fi
echo "check run: exit 0, $(grep -c "File copied" "$log") files copied," \
  "$(grep -c "section \[.*\] written" "$log") I/O system sections written," \
  "$(grep -c '^INW\|^OUTW\|^ANIN\|^ANOUT' "$new_install/INIT/iosys.ini" || true) port lines converted;" \
  "$(tail -n 1 "$log" | tr -d '\r')"

echo
echo "== whole conversion against cp -a ($runs runs each)"
# The bare runs come before the whole ones: each whole run frees thousands of
# replaced files' inodes, which on some file systems slows every file
# created in the next minute or so.
hyperfine --style basic --runs "$runs" --warmup 1 \
  --export-csv "$scratch/times.csv" \
  -n floor --prepare "$(aside "$floor_dest") && sync" "cp -a '$old_init' '$floor_dest'" \
  -n bare --prepare "$fresh_bare" "'$program' '$tail_text' >/dev/null" \
  -n inilifter --prepare "$fresh_new" "'$program' '$tail_text' >/dev/null" \
  -n preview --prepare "$fresh_new" "'$program' --preview '$tail_text' >/dev/null" \
  -n report --prepare "$fresh_new" "'$program' --report '$scratch/report.json' '$tail_text' >/dev/null"
median() { awk -F, -v name="$1" '$1 == name { print $4 }' "$scratch/times.csv"; }
floor_s=$(median floor)
run_s=$(median inilifter)
bare_s=$(median bare)
preview_s=$(median preview)
report_s=$(median report)

over_s=""
if [ "$overwrite_floor" -eq 1 ]; then
  echo
  echo "== context: cp -a of the old init folder over a fresh copy of the new one"
  hyperfine --style basic --runs 3 \
    --export-csv "$scratch/over.csv" \
    -n overwrite --prepare "$(aside "$over_dest") && cp -a '$template' '$over_dest' && sync" \
    "cp -a '$old_init/.' '$over_dest/INIT/'"
  over_s=$(awk -F, '$1 == "overwrite" { print $4 }' "$scratch/over.csv")
fi

echo
echo "== peak memory of the whole conversion"
sh -c "$fresh_new"
/usr/bin/time -f '%M' -o "$scratch/rss.txt" "$program" "$tail_text" >/dev/null
peak_kb=$(tail -n 1 "$scratch/rss.txt")

echo
echo "== I/O system transfer"
"$build/bench/iosys_bench" | tee "$scratch/iosys.txt"

echo
echo "== summary ($files files, $(nproc) cores)"
awk -v floor="$floor_s" -v run="$run_s" -v bare="$bare_s" -v over="$over_s" -v peak="$peak_kb" \
    -v preview="$preview_s" -v report="$report_s" \
    -v ini="$largest_ini" 'BEGIN {
  ratio = run / floor
  printf "cp -a floor (median):      %8.3f s\n", floor
  printf "inilifter (median):        %8.3f s\n", run
  printf "ratio:                     %8.2fx  (target <= 1.30x: %s)\n", ratio,
         ratio <= 1.3 ? "met" : "MISSED"
  printf "into a bare new folder:    %8.3f s  (%.2fx the floor: the program'"'"'s own cost)\n",
         bare, bare / floor
  printf "--preview:                 %8.3f s  (%.2fx the whole run)\n", preview, preview / run
  printf "with --report FILE:        %8.3f s  (%.2fx the whole run)\n", report, report / run
  if (over != "") {
    printf "cp -a over the new folder: %8.3f s  (inilifter / that: %.2fx)\n",
           over, run / over
  }
  limit_kb = (4 * ini + 50 * 1024 * 1024) / 1024
  printf "peak memory:               %8.1f MB  (largest INI %.2f MB, target < %.1f MB: %s)\n",
         peak / 1024, ini / 1048576, limit_kb / 1024, peak < limit_kb ? "met" : "MISSED"
}'
grep '^growth' "$scratch/iosys.txt" | sed 's/^/I\/O system transfer /'
