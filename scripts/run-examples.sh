#!/usr/bin/env bash
# Installs what is missing, builds inilifter, and runs it unattended on the
# example installations in examples/, copied to out/example-run/ (drive C: is
# out/example-run/c). Prints the run log, where it lies, and the exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
# shellcheck source=scripts/use-ccache.sh
. scripts/use-ccache.sh
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target inilifter

run="$PWD/out/example-run"
rm -rf "$run"
mkdir -p "$run/c/ZTC/ROBOTER" "$run/c/ZTC/CONVERT" "$run/c/ZTC_OLDINST" "$run/home"
cp -R examples/old/. "$run/c/ZTC_OLDINST/"
cp -R examples/new/. "$run/c/ZTC/ROBOTER/"
# The key list is looked up beside the executable, else in C:\ZTC\CONVERT.
cp examples/PROGRESS.UPG "$run/c/ZTC/CONVERT/"
cp examples/registry.ini "$run/registry.ini"
# The registry names C:\ZTC; its Roboter\Log folder takes the run log.
mkdir -p "$run/c/ZTC/ROBOTER/Log"

export INILIFTER_DRIVE_C="$run/c"
export INILIFTER_REGISTRY="$run/registry.ini"
export XDG_CONFIG_HOME="$run/home/.config" XDG_DATA_HOME="$run/home/.local/share"

echo "-- inilifter 'C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER'  (C: = $INILIFTER_DRIVE_C)"
status=0
"$build/app/inilifter" 'C:\ZTC_OLDINST | C:\ZTC\ROBOTER' || status=$?

log="$run/c/ZTC/ROBOTER/Log/inilifter.log"
echo
echo "-- run log C:\\ZTC\\Roboter\\Log\\inilifter.log = $log"
cat "$log"
echo
echo "-- exit code: $status$([ "$status" -eq 255 ] && echo ' (-1)')"
echo "-- converted installation: $run/c/ZTC/ROBOTER/INIT"
exit "$status"
