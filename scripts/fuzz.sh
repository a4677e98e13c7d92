#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 60), starting from its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/install-deps.sh build fuzz
# shellcheck source=scripts/use-ccache.sh
. scripts/use-ccache.sh
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINILIFTER_FUZZ=ON -DINILIFTER_TESTS=OFF -DINILIFTER_BENCH=OFF -DINILIFTER_GUI=OFF >/dev/null
# Only the fuzz targets: the program and its dialog are built elsewhere.
mapfile -t names < <(sed -n 's/^inilifter_fuzzer(\([a-z_0-9]*\).*/\1/p' fuzz/CMakeLists.txt)
cmake --build "$build" -j"$(nproc)" --target "${names[@]}"
shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
if [ "${#targets[@]}" -eq 0 ]; then
  echo "no fuzz targets built"
  exit 0
fi
for target in "${targets[@]}"; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  # fuzz_profile's inputs are a program and a small INI file: short inputs
  # keep each run small (a fifth more runs a second than at 2,048 bytes, for
  # the same coverage), and an INI file's rules show in a few lines.
  max_len=65536
  [ "$name" = fuzz_profile ] && max_len=512
  options=(-max_total_time="$seconds" -max_len="$max_len")
  # A target's dictionary: the tokens of what it parses.
  dict="fuzz/${name#fuzz_}.dict"
  [ -f "$dict" ] && options+=(-dict="$dict")
  echo "-- $name for ${seconds}s"
  if [ -d "$seeds" ]; then
    "$target" "${options[@]}" "$corpus" "$seeds"
  else
    "$target" "${options[@]}" "$corpus"
  fi
done
