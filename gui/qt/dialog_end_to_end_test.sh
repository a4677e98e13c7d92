#!/usr/bin/env bash
# The real program started without arguments on an X server of its own
# (Xvfb), driven with xdotool as a user drives it: Enter on the untouched
# defaults converts the example installations and brings up the result
# window, whose caption names the verdict; Enter there closes it and ends
# the program with the run's exit code. Escape runs nothing.
# Usage: dialog_end_to_end_test.sh INILIFTER-EXECUTABLE SOURCE-DIR
set -euo pipefail
exe=$1
src=$2
tmp=$(mktemp -d)
xvfb=""
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" \
  2>"$tmp/xvfb.err" &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.err")"
export DISPLAY=":$(head -1 "$tmp/display")"

# Drive C: holds the dialog's default folders: the example installations.
mkdir -p "$tmp/c/ZTC/CONVERT" "$tmp/home"
cp -r "$src/examples/old" "$tmp/c/ZTC_OLDINST"
cp -r "$src/examples/new" "$tmp/c/ZTC/ROBOTER"
cp "$src/examples/PROGRESS.UPG" "$tmp/c/ZTC/CONVERT/"

# Starts the program without arguments, waits for its window and presses
# `key` in it; when a result window is expected (`result` names its caption),
# waits for it and closes it with Enter. Sets `code` to the exit code.
run_pressing() {
  local result=${2:-}
  env -i PATH="$PATH" HOME="$tmp/home" DISPLAY="$DISPLAY" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    LSAN_OPTIONS="suppressions=$src/gui/qt/lsan_system.supp" \
    INILIFTER_DRIVE_C="$tmp/c" INILIFTER_REGISTRY="$tmp/no-registry.ini" \
    "$exe" >"$tmp/out" 2>"$tmp/err" &
  program=$!
  local window
  window=$(xdotool search --sync --name '^Dure  Zaredera$' | head -1)
  xdotool windowfocus --sync "$window" key "$1"
  if [ -n "$result" ]; then
    # Polled: a search that meets the busy window as it goes fails at once.
    window=""
    for _ in $(seq 600); do
      window=$(xdotool search --name "^$result\$" 2>/dev/null | head -1) || true
      [ -n "$window" ] && break
      sleep 0.1
    done
    [ -n "$window" ] ||
      fail "no window \"$result\": $(xdotool search --name . getwindowname %@ 2>&1)"
    xdotool windowfocus --sync "$window" key Return
  fi
  code=0
  wait "$program" || code=$?
  program=""
}

run_pressing Return 'inilifter: the run finished successfully'
[ "$code" = 0 ] || fail "OK: exit code $code; $(cat "$tmp/err")"
log="$tmp/c/inilifter.log"
[ -f "$log" ] || fail "OK: no run log"
grep -qxF 'CONVERT: Para 1: C:\ZTC_OLDINST|C:\ZTC\ROBOTER' "$log" ||
  fail "OK: command text: $(cat "$log")"
[ "$(tail -1 "$log")" = "CONVERT: finished successfully" ] ||
  fail "OK: verdict: $(tail -3 "$log")"
grep -qxF $'STEP=17\r' "$tmp/c/ZTC/ROBOTER/INIT/PROGRESS.INI" ||
  fail "OK: progress settings not carried"
# The box "Back up the new INIT first" starts ticked: the backup holds the
# progress settings from before they were carried.
backup=$(ls -d "$tmp/c/ZTC/ROBOTER/INIT.before-inilifter-"* 2>/dev/null || true)
[ -n "$backup" ] || fail "OK: no backup beside the new INIT"
cmp -s "$backup/INIT/PROGRESS.INI" "$src/examples/new/INIT/PROGRESS.INI" ||
  fail "OK: the backup's PROGRESS.INI is not the one from before the run"

rm "$log"
run_pressing Escape
[ "$code" = 0 ] || fail "Escape: exit code $code"
[ ! -e "$log" ] || fail "Escape: a run log was written"
echo "dialog end to end: OK and Escape as expected"
