#!/usr/bin/env bash
# Qt's libraries are loaded only when the dialog is shown: an unattended run
# loads none of them (the dynamic loader's own trace says what it loaded),
# and a program whose front module is missing still runs unattended and
# says in one line why the dialog cannot open.
# Usage: qt_front_loading_test.sh INILIFTER-EXECUTABLE SOURCE-DIR
set -euo pipefail
exe=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# run NAME PROGRAM [TAIL]: runs PROGRAM on fresh example installations on
# drive C: (a display nobody serves, so a dialog cannot open), tracing the
# libraries it loads into $tmp/NAME.libs; sets `code`.
run() {
  local name=$1 program=$2
  shift 2
  rm -rf "$tmp/c"
  mkdir -p "$tmp/c/ZTC/CONVERT" "$tmp/home"
  cp -r "$src/examples/old" "$tmp/c/ZTC_OLDINST"
  cp -r "$src/examples/new" "$tmp/c/ZTC/ROBOTER"
  cp "$src/examples/PROGRESS.UPG" "$tmp/c/ZTC/CONVERT/"
  code=0
  env -i PATH="$PATH" HOME="$tmp/home" DISPLAY=:4093 \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    LSAN_OPTIONS="suppressions=$src/gui/qt/lsan_system.supp" \
    INILIFTER_DRIVE_C="$tmp/c" INILIFTER_REGISTRY="$tmp/no-registry.ini" \
    LD_DEBUG=files LD_DEBUG_OUTPUT="$tmp/$name.trace" \
    "$program" "$@" >"$tmp/$name.out" 2>"$tmp/$name.err" || code=$?
  cat "$tmp/$name.trace".* >"$tmp/$name.libs"
}
loads_qt() { grep -q 'file=libQt6Widgets' "$tmp/$1.libs"; }
converted() {
  grep -qxF $'STEP=17\r' "$tmp/c/ZTC/ROBOTER/INIT/PROGRESS.INI"
}
tail_text='C:\ZTC_OLDINST | C:\ZTC\ROBOTER'

run unattended "$exe" "$tail_text"
[ "$code" = 0 ] || fail "unattended: exit code $code; $(cat "$tmp/unattended.err")"
converted || fail "unattended: progress settings not carried"
! loads_qt unattended || fail "unattended: Qt was loaded"

# The same trace shows Qt where the dialog is tried: the check above can fail.
run dialog "$exe"
[ "$code" = 255 ] || fail "dialog: exit code $code"
loads_qt dialog || fail "dialog: Qt was not loaded: $(cat "$tmp/dialog.err")"
grep -q '^inilifter: cannot show the upgrade dialog: the desktop cannot be reached' \
  "$tmp/dialog.err" || fail "dialog: $(head -1 "$tmp/dialog.err")"

# The program alone, without its module.
mkdir "$tmp/bin"
cp "$exe" "$tmp/bin/inilifter"
run alone_unattended "$tmp/bin/inilifter" "$tail_text"
[ "$code" = 0 ] || fail "alone, unattended: exit code $code; $(cat "$tmp/alone_unattended.err")"
converted || fail "alone, unattended: progress settings not carried"
run alone_dialog "$tmp/bin/inilifter"
[ "$code" = 255 ] || fail "alone, dialog: exit code $code"
first=$(head -1 "$tmp/alone_dialog.err")
case "$first" in
  "inilifter: cannot show the upgrade dialog: its module cannot be loaded ($tmp/bin/inilifter-qt-front.so: "*"); run it unattended: "*) ;;
  *) fail "alone, dialog: $first" ;;
esac
! loads_qt alone_dialog || fail "alone, dialog: Qt was loaded"
echo "Qt front: loaded for the dialog only; a missing module is reported"
