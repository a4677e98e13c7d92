#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# BUILD_DIR and CMAKE_ARGS may be set to build another variant.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build test
# shellcheck source=scripts/use-ccache.sh
. scripts/use-ccache.sh
build="${BUILD_DIR:-build}"
# shellcheck disable=SC2086
cmake -S . -B "$build" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
