#!/usr/bin/env bash
# Shows the Windows program's upgrade dialog under Wine on a virtual display
# and saves a screenshot to docs/upgrade-dialog-windows.png (or the file
# named as the first argument). Builds inilifter.exe first, installing what
# is missing. The dialog runs in a Wine desktop window, where Wine draws the
# caption and frame itself; the program is ended afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/upgrade-dialog-windows.png}"
scripts/install-deps.sh windows windows-test screenshot
scripts/build-windows.sh >/dev/null

build="${BUILD_DIR:-build-win}"
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck source=scripts/virtual-display.sh
. scripts/virtual-display.sh
start_virtual_display
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1

# A Wine desktop just larger than the dialog (320 x 200 dialog units).
(cd "$build/app" && exec wine explorer /desktop=inilifter,520x360 inilifter.exe) \
  >/dev/null 2>&1 &
desktop=$(xdotool search --sync --name 'inilifter - Wine desktop' | head -1)
# The dialog appears inside the desktop, where xdotool cannot see it: give
# it time to be drawn.
sleep 8
mkdir -p "$(dirname "$out")"
import -window "$desktop" "$out"
echo "screenshot: $out"
# Stopping the wine server ends the program (see cleanup).
