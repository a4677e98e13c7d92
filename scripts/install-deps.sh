#!/usr/bin/env bash
# The one list of Debian 12 packages every script of this repository needs,
# in groups. Installs what the named groups (default: build) hold and the
# machine lacks; does nothing when all of it is there.
#
#   scripts/install-deps.sh [GROUP...]
#   scripts/install-deps.sh --list [GROUP...]   prints the packages only
set -euo pipefail

group_packages() {
  case "$1" in
    # The program, its tests' libraries and the benchmarks' library. The
    # default build has the dialog's Qt front, so Qt comes with the rest.
    # ccache is used by the scripts when present (CI keeps its cache).
    build) echo cmake make g++ ccache libgtest-dev libgmock-dev \
      libbenchmark-dev libcli11-dev nlohmann-json3-dev qt6-base-dev ;;
    # The whole suite: fonts, an X server and xdotool for the dialog's end
    # to end test, Python for the check of the Windows icon, and
    # python3-jsonschema: the tests check every JSON report against its
    # schema with it.
    test) echo fonts-dejavu-core xvfb xdotool python3 python3-jsonschema ;;
    # scripts/show-dialog.sh: a window manager, and ImageMagick's import.
    screenshot) echo fonts-dejavu-core xvfb xdotool x11-utils imagemagick twm ;;
    windows) echo mingw-w64 ;;
    # The Windows tests under Wine; GoogleTest is built for Windows from
    # Debian's sources.
    windows-test) echo googletest wine wine64 xvfb xdotool ;;
    # The 32-bit program's tests: Wine of the i386 architecture.
    windows-i686-test) echo wine32:i386 ;;
    fuzz) echo clang ;;
    bench) echo time ;;
    # scripts/package.sh
    package) echo dpkg-dev fakeroot help2man lintian zip man-db file ;;
    # scripts/fresh-root.sh and scripts/check-packages.sh (the checks in the
    # fresh root install the rest there).
    fresh-root) echo debootstrap git ;;
    *) echo "install-deps.sh: no package group '$1'" >&2; return 1 ;;
  esac
}

list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
[ "$#" -gt 0 ] || set -- build
packages=()
for group in "$@"; do
  names="$(group_packages "$group")"
  read -r -a more <<<"$names"
  packages+=("${more[@]}")
done
if [ "$list" -eq 1 ]; then
  echo "${packages[@]}"
  exit 0
fi

have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }
need=()
for pkg in "${packages[@]}"; do
  have "$pkg" || need+=("$pkg")
done
[ "${#need[@]}" -gt 0 ] || exit 0

echo "installing: ${need[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
for pkg in "${need[@]}"; do
  case "$pkg" in
    *:i386)
      dpkg --print-foreign-architectures | grep -qx i386 ||
        $sudo dpkg --add-architecture i386 ;;
  esac
done
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
