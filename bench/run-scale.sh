#!/usr/bin/env bash
# The whole conversion at scale, against floors measured in the same run on
# this machine, in rounds that take every command in turn (so that a slow
# spell of a shared machine weighs on all of them alike):
#   1. at 20,000 files: the whole unattended run of inilifter on a fresh copy
#      of the new installation, against
#        - the in-place floor: bench/inplace_copy, a minimal one-thread copier
#          of our own that writes the same bytes over a fresh copy of the new
#          init folder in place (the same work with no checks), and
#        - `cp -a` of the old init folder into a fresh folder;
#      with the run's peak memory, and the same whole run with --preview and
#      with --report FILE.json and FILE.html, as ratios to the plain run
#   2. growth: the same run and the in-place floor at 2,000 and 20,000 files
#      (and 100,000 with --full), time and peak memory
#   3. iosys_bench: the I/O system transfer at 250 / 1,000 / 4,000 / 16,000
#      sections and the io_inf.ini conversion of 100,000 port lines
#   4. report_bench: the change report's comparison and JSON writing on one
#      thread, files in memory, against splitting the same files into lines
#      and copying out the report's bytes
#
#   bench/run-scale.sh [--runs N] [--full] [--keep]
#
# --runs N   rounds kept (default 5; one more before them warms the caches)
# --full     adds the 100,000-file point to the growth (about 500 MB of
#            files, several minutes)
# Copies made before each timed command are not timed. Scratch files go to
# $SCRATCH_DIR, else $TMPDIR, else /tmp, and are removed at the end unless
# --keep is given. BUILD_DIR (default build-bench) is configured as a
# Release build when new. A benchmark, not a test: it reports, it never
# fails on time.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
full=0
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --full) full=1; shift ;;
    --keep) keep=1; shift ;;
    *) echo "usage: $0 [--runs N] [--full] [--keep]" >&2; exit 2 ;;
  esac
done
sizes=(2000 20000)
[ "$full" -eq 1 ] && sizes+=(100000)

# --- tools
scripts/install-deps.sh build bench
# shellcheck source=scripts/use-ccache.sh
. scripts/use-ccache.sh

# --- build
build="${BUILD_DIR:-build-bench}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"$(nproc)" \
  --target inilifter make_install_pair inplace_copy iosys_bench report_bench >/dev/null
program="$(pwd)/$build/app/inilifter"
floor_copier="$(pwd)/$build/bench/inplace_copy"
echo "build: $build ($(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")), $(nproc) cores"

# --- scratch
base="${SCRATCH_DIR:-${TMPDIR:-/tmp}}"
scratch="$(mktemp -d "$base/inilifter-scale.XXXXXX")"
cleanup() { if [ "$keep" -eq 0 ]; then rm -rf "$scratch"; else echo "kept: $scratch"; fi; }
trap cleanup EXIT
# Earlier runs' folders are moved aside, not deleted, before each run: on
# ext4, files created right after thousands were deleted cost far more (the
# allocator skips recently freed inodes), which would load either side with
# work of the benchmark's own making. The trash goes at the end.
trash="$scratch/trash"
mkdir -p "$trash"
aside() { if [ -e "$1" ]; then mv "$1" "$(mktemp -d "$trash/XXXXXX")"; fi; }

tail_text='C:\ZTC_OLDINST | C:\ZTC\ROBOTER'
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Times one command after its preparation: appends seconds and peak KB to
# $scratch/<size>.<name>.times and .kb (rounds after the first only).
timed() {
  local size="$1" name="$2" round="$3"; shift 3
  local start stop
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$scratch/rss.txt" "$@" >/dev/null 2>&1
  stop=$EPOCHREALTIME
  if [ "$round" -gt 0 ]; then
    awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.4f\n", b - a }' >>"$scratch/$size.$name.times"
    tail -n 1 "$scratch/rss.txt" >>"$scratch/$size.$name.kb"
  fi
}

for size in "${sizes[@]}"; do
  pair="$scratch/pair-$size"
  echo
  echo "== $size files: generating the installation pair"
  "$build/bench/make_install_pair" "$pair" --files "$size" | tee "$scratch/pair-$size.txt"
  old_init="$pair/c/ZTC_OLDINST/INIT"
  template="$pair/new-template"
  new_install="$pair/c/ZTC/ROBOTER"
  floor_dest="$pair/floor"
  fresh_dest="$pair/fresh"
  export INILIFTER_DRIVE_C="$pair/c"
  export INILIFTER_REGISTRY="$pair/registry.ini"
  log="$new_install/Log/inilifter.log"

  # One run first: it must succeed, or the times mean nothing.
  aside "$new_install"; cp -a "$template" "$new_install"; sync
  if ! "$program" "$tail_text" >/dev/null; then
    echo "the conversion failed; see $log" >&2
    keep=1
    exit 1
  fi
  echo "check run: exit 0, $(grep -c "File copied" "$log") files copied; $(tail -n 1 "$log" | tr -d '\r')"

  echo "rounds: $((runs + 1)) (the first not kept)"
  for ((round = 0; round <= runs; round++)); do
    aside "$floor_dest"; cp -a "$template" "$floor_dest"; sync
    timed "$size" floor "$round" "$floor_copier" "$old_init" "$floor_dest/INIT"
    aside "$new_install"; cp -a "$template" "$new_install"; sync
    timed "$size" run "$round" "$program" "$tail_text"
    if [ "$size" -eq 20000 ]; then
      aside "$fresh_dest"; sync
      timed "$size" cp "$round" cp -a "$old_init" "$fresh_dest"
      aside "$new_install"; cp -a "$template" "$new_install"; sync
      timed "$size" preview "$round" "$program" --preview "$tail_text"
      aside "$new_install"; cp -a "$template" "$new_install"; sync
      timed "$size" report "$round" "$program" --report "$scratch/report.json" "$tail_text"
      aside "$new_install"; cp -a "$template" "$new_install"; sync
      timed "$size" html "$round" "$program" --report "$scratch/report.html" "$tail_text"
    fi
    printf '.'
  done
  echo
  rm -rf "$trash" && mkdir -p "$trash"
done

m() { median <"$scratch/$1.times"; }
kb() { median <"$scratch/$1.kb"; }

echo
echo "== iosys_bench"
"$build/bench/iosys_bench" | tee "$scratch/iosys.txt"

echo "== report_bench"
"$build/bench/report_bench" --runs "$runs" "$scratch/report-bench" | tee "$scratch/report-bench.txt"

echo
echo "== summary ($runs rounds, medians; $(nproc) cores)"
awk -v floor="$(m 20000.floor)" -v run="$(m 20000.run)" -v cp="$(m 20000.cp)" \
    -v peak="$(kb 20000.run)" -v preview="$(m 20000.preview)" -v report="$(m 20000.report)" \
    -v preview_peak="$(kb 20000.preview)" -v report_peak="$(kb 20000.report)" \
    -v html="$(m 20000.html)" -v html_peak="$(kb 20000.html)" 'BEGIN {
  printf "20,000 files                      median   against the in-place floor\n"
  printf "  in-place floor (inplace_copy)  %7.3f s  1.00x\n", floor
  printf "  inilifter, whole run           %7.3f s  %5.2fx  (target <= 1.10x: %s)\n",
         run, run / floor, run / floor <= 1.10 ? "met" : "MISSED"
  printf "  cp -a into a fresh folder      %7.3f s  %5.2fx  (inilifter / cp -a: %.2fx, target <= 1.25x: %s)\n",
         cp, cp / floor, run / cp, run / cp <= 1.25 ? "met" : "MISSED"
  printf "  peak memory of the run         %7.1f MB (target < 60 MB: %s)\n",
         peak / 1024, peak < 60 * 1024 ? "met" : "MISSED"
  printf "  --preview                      %7.3f s  (%.2fx the whole run; peak memory %.1f MB)\n", preview, preview / run, preview_peak / 1024
  printf "  with --report FILE.json        %7.3f s  (%.2fx the whole run, target <= 2x: %s; peak memory %.1f MB, target < 100 MB: %s)\n",
         report, report / run, report / run <= 2 ? "met" : "MISSED", report_peak / 1024, report_peak < 100 * 1024 ? "met" : "MISSED"
  printf "  with --report FILE.html        %7.3f s  (%.2fx the whole run; peak memory %.1f MB)\n", html, html / run, html_peak / 1024
}'
echo "growth                 floor      run   run/floor   run peak"
previous=""
for size in "${sizes[@]}"; do
  printf '  %6d files  %7.3f s %7.3f s  %6.2fx  %7.1f MB\n' "$size" \
    "$(m "$size.floor")" "$(m "$size.run")" \
    "$(awk -v a="$(m "$size.run")" -v b="$(m "$size.floor")" 'BEGIN { print a / b }')" \
    "$(awk -v k="$(kb "$size.run")" 'BEGIN { print k / 1024 }')"
  if [ -n "$previous" ]; then
    awk -v n="$size" -v p="$previous" -v f1="$(m "$previous.floor")" -v f2="$(m "$size.floor")" \
        -v r1="$(m "$previous.run")" -v r2="$(m "$size.run")" \
        -v k1="$(kb "$previous.run")" -v k2="$(kb "$size.run")" 'BEGIN {
      printf "    %d -> %d files (%.0fx): floor %.2fx, run %.2fx (%s), peak memory %.2fx\n",
             p, n, n / p, f2 / f1, r2 / r1, r2 / r1 <= f2 / f1 ? "no worse than the floor" : "WORSE than the floor",
             k2 / k1
    }'
  fi
  previous="$size"
done
grep -E '^ *[0-9]+ +[0-9.]+|^growth|^io_inf' "$scratch/iosys.txt" | sed 's/^/  /' | sed '1i I/O system transfer (sections, median ms, us per section, old file KB)'
sed 's/^/  /' "$scratch/report-bench.txt" | sed '1i The report on one thread, files in memory (report_bench)'
