#!/usr/bin/env bash
# Builds inilifter, shows its upgrade dialog on a virtual X server (Xvfb,
# with the small window manager twm for the caption) and saves a PNG of the
# window; then presses Escape, which closes it without running anything.
# Drive C: is an empty scratch folder, so nothing of yours is touched.
# Usage: scripts/show-dialog.sh [PNG]      (default docs/upgrade-dialog.png)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build screenshot
# shellcheck source=scripts/use-ccache.sh
. scripts/use-ccache.sh
build="${BUILD_DIR:-build}"
png="${1:-docs/upgrade-dialog.png}"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target inilifter >/dev/null

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 800x500x24 -nolisten tcp 3>"$tmp/display" \
  2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$tmp/display")"
# twm places new windows itself and gives the dialog (a transient window
# to X) its title bar.
printf 'RandomPlacement\nDecorateTransients\nNoGrabServer\n' >"$tmp/twmrc"
twm -f "$tmp/twmrc" >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

mkdir -p "$tmp/c" "$tmp/home"
HOME="$tmp/home" INILIFTER_DRIVE_C="$tmp/c" \
  INILIFTER_REGISTRY="$tmp/no-registry.ini" "$build/app/inilifter" &
program=$!
pids+=("$program")
window=$(xdotool search --sync --name '^Dure  Zaredera$' | head -1)
xdotool windowfocus --sync "$window"
sleep 1  # drawn and decorated
# The frame twm put around the window holds the caption.
frame=$(xwininfo -id "$window" -tree 2>/dev/null |
  awk '/Parent window id:/ {print $4; exit}')
mkdir -p "$(dirname "$png")"
if [ -n "$frame" ] && [ "$frame" != "$(xwininfo -root | awk '/Window id:/ {print $4}')" ]; then
  import -window "$frame" "$png"
else
  import -window "$window" "$png"
fi
echo "caption: \"$(xdotool getwindowname "$window")\""
xdotool windowfocus --sync "$window" key Escape
code=0
wait "$program" || code=$?
echo "saved $png; Escape closed the dialog with exit code $code"
