#!/usr/bin/env bash
# Builds the Windows program inilifter.exe on Debian with mingw-w64, installing
# what is missing. The program lands in build-win/app/inilifter.exe.
#
#   scripts/build-windows.sh [--i686] [--test]
#
#   --i686  a 32-bit program instead (build-win-i686/app/inilifter.exe); the
#           same as WIN_ARCH=i686
#   --test  also build the tests and run them with ctest under Wine, in a
#           Wine prefix of the build's own (BUILD_DIR/wine); a 32-bit Wine
#           prefix for the 32-bit program
#
# WIN_ARCH (x86_64 or i686), BUILD_DIR and CMAKE_ARGS may be set to build
# another variant.
set -euo pipefail
cd "$(dirname "$0")/.."

arch="${WIN_ARCH:-x86_64}"
test=0
for arg in "$@"; do
  case "$arg" in
    --i686) arch=i686 ;;
    --test) test=1 ;;
    *) echo "usage: $0 [--i686] [--test]" >&2; exit 2 ;;
  esac
done
case "$arch" in
  x86_64 | i686) ;;
  *) echo "$0: WIN_ARCH is x86_64 or i686, not $arch" >&2; exit 2 ;;
esac

groups=(windows)
[ "$test" -eq 1 ] && groups+=(windows-test)
[ "$test" -eq 1 ] && [ "$arch" = i686 ] && groups+=(windows-i686-test)
scripts/install-deps.sh "${groups[@]}"
# shellcheck source=scripts/use-ccache.sh
. scripts/use-ccache.sh

if [ "$arch" = x86_64 ]; then
  build="${BUILD_DIR:-build-win}"
else
  build="${BUILD_DIR:-build-win-$arch}"
fi
tests=OFF
[ "$test" -eq 1 ] && tests=ON
# shellcheck disable=SC2086
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$arch.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DINILIFTER_TESTS="$tests" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
echo "built: $build/app/inilifter.exe"

[ "$test" -eq 1 ] || exit 0

# Every Wine start without a running wine server pays seconds for starting
# one: keep one server for the whole run, and stop it however the run ends.
# The server's desktop needs a display from the start (the dialog's test
# shows its window there): a virtual one on the first free number.
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A 32-bit prefix runs the 32-bit program as 32-bit Windows would, with
# 32-bit system folders and registry only.
if [ "$arch" = i686 ]; then export WINEARCH=win32; else export WINEARCH=win64; fi
# shellcheck source=scripts/virtual-display.sh
. scripts/virtual-display.sh
start_virtual_display
stop_wine() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap stop_wine EXIT
# The server starts first, before the prefix is made: one that wineboot
# started itself would still be running, and a persistent start then fails.
# One left from an earlier run of this prefix is stopped for the same reason.
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1
fi
wine cmd /c exit >/dev/null 2>&1  # the prefix's services are up before ctest
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
