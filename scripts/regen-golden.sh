#!/usr/bin/env bash
# Rewrites testdata/golden/*/expected from the current code. Review the diff
# before committing it.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target golden_test
INILIFTER_REGENERATE_GOLDEN=1 "$build/convert/golden_test"
git status --short testdata/golden
