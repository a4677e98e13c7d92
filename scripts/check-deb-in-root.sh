#!/usr/bin/env bash
# Run by scripts/check-packages.sh inside a fresh Debian 12 root, as root:
# installs the .deb from /tmp/check/dist as a user would and tries it. The
# INIT tree of the example run is printed between "-- INIT tree" and "--".
set -euo pipefail
cd /tmp/check
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
echo "\$ apt-get install ./dist/$(cd dist && echo inilifter_*_amd64.deb)"
apt-get install -y -qq ./dist/inilifter_*_amd64.deb >apt.log 2>&1 || { cat apt.log; exit 1; }
echo "\$ command -v inilifter; inilifter --version"
command -v inilifter
inilifter --version

# The man page, through man-db as a user reads it.
apt-get install -y -qq man-db >/dev/null 2>&1
echo "\$ man inilifter"
MANPAGER=cat MANWIDTH=80 man inilifter >man.txt
head -n 12 man.txt
grep -q "^EXAMPLES" man.txt || { echo "FAIL: the man page has no EXAMPLES" >&2; exit 1; }
grep -qF "inilifter 'C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER'" man.txt ||
  { echo "FAIL: the man page lacks the quoted example" >&2; exit 1; }

# The examples, laid out as scripts/run-examples.sh lays them out.
run=/tmp/check/run
mkdir -p "$run/c/ZTC/ROBOTER/Log" "$run/c/ZTC/CONVERT" "$run/c/ZTC_OLDINST"
cp -R examples/old/. "$run/c/ZTC_OLDINST/"
cp -R examples/new/. "$run/c/ZTC/ROBOTER/"
cp examples/PROGRESS.UPG "$run/c/ZTC/CONVERT/"
export INILIFTER_DRIVE_C="$run/c" INILIFTER_REGISTRY=/tmp/check/examples/registry.ini
echo "\$ inilifter 'C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER'"
status=0
inilifter 'C:\ZTC_OLDINST | C:\ZTC\ROBOTER' >run.out 2>run.err || status=$?
cat run.err
[ "$status" -eq 0 ] || { echo "FAIL: the example run ended with $status" >&2; exit 1; }
echo "-- INIT tree"
(cd "$run/c/ZTC/ROBOTER/INIT" && find . -type f | LC_ALL=C sort | xargs -d '\n' sha256sum)
echo "--"

# The dialog, its module found where the package put it.
apt-get install -y -qq xvfb xdotool >/dev/null 2>&1
# The root shares the host's network, where display numbers may be taken:
# the server picks a free one.
Xvfb -displayfd 3 -nolisten tcp -noreset 3>display.txt >xvfb.log 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=":$(cat display.txt)"
mkdir -p "$run/c2"
INILIFTER_DRIVE_C="$run/c2" inilifter >dialog.out 2>dialog.err &
program=$!
window=$(timeout 30 xdotool search --sync --name '^Dure  Zaredera$' | head -n 1) || true
if [ -z "$window" ]; then
  echo "FAIL: no dialog window; the program said: $(cat dialog.err)" >&2
  kill "$program" "$xvfb" 2>/dev/null || true
  exit 1
fi
echo "dialog window $window: \"$(xdotool getwindowname "$window")\""
grep -o '/usr/lib/inilifter/inilifter-qt-front.so' "/proc/$program/maps" | head -n 1 |
  sed 's/^/module loaded: /'
grep -q '/usr/lib/inilifter/inilifter-qt-front.so' "/proc/$program/maps" ||
  { echo "FAIL: the module was not loaded from /usr/lib/inilifter" >&2; exit 1; }
xdotool windowfocus --sync "$window" key Escape
status=0
wait "$program" || status=$?
kill "$xvfb" 2>/dev/null || true
echo "dialog closed with Escape: exit code $status"
[ "$status" -eq 0 ] || { echo "FAIL: the dialog ended with $status" >&2; exit 1; }
