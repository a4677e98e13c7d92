#!/usr/bin/env bash
# The real Win32 dialog under Wine and Xvfb, driven as a user drives it:
# types the three folders, ticks "Keep old iosys.ini", presses Enter (OK),
# waits for the result window, whose caption names the verdict, closes it
# with Enter, then checks the exit code, the command text in the run log and
# the carried progress setting. A second start is closed with Escape: exit code
# 0 and nothing run.
#
#   dialog_under_wine_test.sh INILIFTER_EXE SOURCE_DIR
#
# Runs in the Wine prefix that WINEPREFIX names (one of the build's own),
# on drive C: under C:\dialog-test, which the registry value names as the
# installation folder while it runs.
set -euo pipefail
exe="$1"
source_dir="$2"
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the build}"
export WINEDEBUG=-all

work="$WINEPREFIX/drive_c/dialog-test"
rm -rf "$work"
mkdir -p "$work/old" "$work/new" "$work/list"
cp -R "$source_dir/examples/old/." "$work/old/"
cp -R "$source_dir/examples/new/." "$work/new/"
cp "$source_dir/examples/PROGRESS.UPG" "$work/list/"
mkdir -p "$work/Log"
cp "$exe" "$work/inilifter.exe"
# The registry names the installation folder, whose Log folder takes the log.
# It is written in the view the program reads, the 64-bit one for a 64-bit
# program: a plain "wine reg" is the 32-bit reg.exe wherever 32-bit Wine is
# installed. The PE header's machine field tells the two programs apart.
key='HKLM\Software\Tarkwerk\Version'
pe_header=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe_header + 4)) -N2 "$exe" | tr -d ' ')
view=/reg:32
[ "$machine" = 8664 ] && view=/reg:64
wine reg add "$key" /v InstallationDir /t REG_SZ /d 'C:\dialog-test' /f "$view" \
  >/dev/null 2>&1
log="$work/Log/inilifter.log"

# The run's display (scripts/build-windows.sh starts one before the wine
# server, whose desktop lives there), else a virtual one of our own.
xvfb=""
if [ -z "${DISPLAY:-}" ]; then
  # shellcheck source=scripts/virtual-display.sh
  . "$source_dir/scripts/virtual-display.sh"
  start_virtual_display
fi
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wine reg delete "$key" /v InstallationDir /f "$view" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts the program and waits for its dialog; sets $program and $window.
start() {
  (cd "$work" && exec wine inilifter.exe) >"$work/out.txt" 2>&1 &
  program=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible \
             --name 'Dure  Zaredera' | head -1) || true
  [ -n "$window" ] || fail "the dialog did not appear within 60 s"
  xdotool windowfocus --sync "$window"
  sleep 1
}
# Waits for the result window captioned "inilifter: $1" and closes it with
# Enter.
close_result() {
  local result
  # Polled: a search that meets the busy window as it goes fails at once.
  result=""
  for _ in $(seq 600); do
    result=$(xdotool search --onlyvisible --name "^inilifter: $1\$" \
               2>/dev/null | head -1) || true
    [ -n "$result" ] && break
    sleep 0.1
  done
  [ -n "$result" ] || fail "no result window \"inilifter: $1\" within 60 s;" \
    "$(cat "$work/out.txt")"
  xdotool windowfocus --sync "$result"
  sleep 1
  xdotool key --window "$result" Return
}
# Waits (at most 60 s) for the program to end; sets $status to its exit code.
finish() {
  for _ in $(seq 600); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program" 2>/dev/null && fail "the program did not end within 60 s"
  status=0
  wait "$program" || status=$?
  program=""
}

# OK with the box ticked. The focus starts on OK; Tab reaches the edits in
# template order, each with its text selected, then the Browse buttons and
# the box.
start
xdotool key --window "$window" Tab Tab
xdotool type --window "$window" --delay 20 'C:\dialog-test\old'
xdotool key --window "$window" Tab
xdotool type --window "$window" --delay 20 'C:\dialog-test\new'
xdotool key --window "$window" Tab
xdotool type --window "$window" --delay 20 'C:\dialog-test\list'
xdotool key --window "$window" Tab Tab Tab Tab space Return
close_result 'the run finished successfully'
finish
[ "$status" = 0 ] || fail "OK: exit code $status; $(cat "$work/out.txt")"
[ -f "$log" ] || fail "OK: no run log at $log"
grep -q 'CONVERT: Para 1: C:\\dialog-test\\old|C:\\dialog-test\\new|V1' "$log" ||
  fail "OK: command text not in the run log: $(cat "$log")"
grep -q 'copy iosys.ini because of VOZAD-OPTION' "$log" ||
  fail "OK: V1 not taken: $(cat "$log")"
grep -q 'CONVERT: finished successfully' "$log" || fail "OK: run failed"
grep -q '^STEP=17' "$work/new/INIT/PROGRESS.INI" ||
  fail "OK: progress setting not carried: $(cat "$work/new/INIT/PROGRESS.INI")"
# "Back up the new INIT first" starts ticked.
backup=$(ls -d "$work/new/INIT.before-inilifter-"* 2>/dev/null || true)
[ -n "$backup" ] || fail "OK: no backup beside the new INIT"
cmp -s "$backup/INIT/PROGRESS.INI" "$source_dir/examples/new/INIT/PROGRESS.INI" ||
  fail "OK: the backup's PROGRESS.INI is not the one from before the run"

# Escape: nothing runs.
rm -f "$log"
start
xdotool key --window "$window" Escape
finish
[ "$status" = 0 ] || fail "Escape: exit code $status"
[ ! -e "$log" ] || fail "Escape: a run log was written"
echo "dialog under Wine: OK with the box ticked ran the fields with V1; Escape ran nothing"
