#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# BUILD_DIR and CMAKE_ARGS may be set to build another variant.
set -euo pipefail
cd "$(dirname "$0")/.."
# The dialog's Qt front, fonts for it, and an X server and xdotool for the
# end-to-end test of the dialog.
scripts/install-deps.sh qt6-base-dev fonts-dejavu-core xvfb xdotool
build="${BUILD_DIR:-build}"
# shellcheck disable=SC2086
cmake -S . -B "$build" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
