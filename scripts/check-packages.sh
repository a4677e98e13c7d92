#!/usr/bin/env bash
# Tries the release in dist/ (scripts/package.sh) as users get it:
# - the .deb installed with apt-get into a fresh Debian 12 root, and there
#   inilifter --version, man inilifter, the example run, and the dialog
#   under Xvfb with its module loaded from where the package put it
#   (scripts/check-deb-in-root.sh);
# - each Windows zip unpacked into a Wine prefix of its architecture, its
#   program placed as README says and run on the examples: the new INIT
#   folder must be the one the Linux run made, file for file.
#
#   scripts/check-packages.sh [--base TAR]   (TAR: see scripts/fresh-root.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
base_args=()
if [ "${1:-}" = --base ]; then
  base_args=(--base "$2")
fi
scripts/install-deps.sh fresh-root windows-test

(cd dist && sha256sum --quiet -c SHA256SUMS)
debs=(dist/inilifter_*_amd64.deb)
[ -f "${debs[0]}" ] || { echo "check-packages.sh: no .deb in dist/" >&2; exit 1; }

tmp="$(mktemp -d)"
xvfb=""
cleanup() {
  [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "-- the .deb in a fresh Debian 12 root"
mkdir -p "$tmp/check/dist"
# apt-get reads the .deb as its own user: the folders must be readable.
chmod 0755 "$tmp" "$tmp/check" "$tmp/check/dist"
cp "${debs[0]}" "$tmp/check/dist/"
cp -R examples "$tmp/check/"
cp scripts/check-deb-in-root.sh "$tmp/check/"
scripts/fresh-root.sh "${base_args[@]}" --copy "$tmp/check:/tmp" \
  'bash /tmp/check/check-deb-in-root.sh' | tee "$tmp/deb.log"
sed -n '/^-- INIT tree$/,/^--$/p' "$tmp/deb.log" | sed '1d;$d' >"$tmp/linux.sums"
[ -s "$tmp/linux.sums" ] || fail "the Linux run listed no INIT tree"

# Console runs need no display, but Wine's first start of a prefix sets up
# its desktop: a virtual one keeps it off any real screen.
# shellcheck source=scripts/virtual-display.sh
. scripts/virtual-display.sh
start_virtual_display
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

for zip in dist/inilifter-*-windows-*.zip; do
  [ -f "$zip" ] || fail "no Windows zip in dist/"
  name="$(basename "$zip" .zip)"
  arch="${name##*-}"
  echo "-- $name.zip under Wine"
  # `wine reg` may start the 32-bit reg.exe: the view is named, as the
  # 64-bit program reads the 64-bit one.
  case "$arch" in
    x86_64) wine_arch=win64 reg_view=(/reg:64) ;;
    i686) wine_arch=win32 reg_view=(); scripts/install-deps.sh windows-i686-test ;;
    *) fail "unknown architecture in $zip" ;;
  esac
  export WINEPREFIX="$tmp/wine-$arch" WINEARCH="$wine_arch"
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wineboot -i >/dev/null 2>&1
  c="$WINEPREFIX/drive_c"
  unzip -q "$zip" -d "$tmp/unzipped-$arch"
  ls "$tmp/unzipped-$arch/$name"
  # As README's Install says: the program into C:\ZTC\CONVERT. The example
  # key list is the one of the example installations.
  mkdir -p "$c/ZTC/CONVERT" "$c/ZTC/ROBOTER/Log" "$c/ZTC_OLDINST"
  cp "$tmp/unzipped-$arch/$name/inilifter.exe" "$c/ZTC/CONVERT/"
  cp "$tmp/unzipped-$arch/$name/PROGRESS.UPG.example" "$c/ZTC/CONVERT/PROGRESS.UPG"
  cp -R examples/old/. "$c/ZTC_OLDINST/"
  cp -R examples/new/. "$c/ZTC/ROBOTER/"
  wine reg add 'HKLM\SOFTWARE\Tarkwerk\Version' /v InstallationDir /t REG_SZ \
    /d 'C:\ZTC' "${reg_view[@]}" /f >/dev/null 2>&1
  status=0
  (cd "$c/ZTC/CONVERT" && wine inilifter.exe 'C:\ZTC_OLDINST | C:\ZTC\ROBOTER') \
    >"$tmp/wine-$arch.out" 2>"$tmp/wine-$arch.err" || status=$?
  tr -d '\r' <"$tmp/wine-$arch.err"
  [ "$status" -eq 0 ] || fail "$name: exit code $status"
  [ -s "$c/ZTC/ROBOTER/Log/inilifter.log" ] || fail "$name: no run log in C:\\ZTC\\ROBOTER\\Log"
  (cd "$c/ZTC/ROBOTER/INIT" && find . -type f | LC_ALL=C sort | xargs -d '\n' sha256sum) \
    >"$tmp/$arch.sums"
  if ! diff -u "$tmp/linux.sums" "$tmp/$arch.sums"; then
    fail "$name: the INIT folder differs from the Linux run's"
  fi
  echo "$name: the same INIT tree as the Linux run ($(wc -l <"$tmp/$arch.sums") files)"
  wineserver -k 2>/dev/null || true
  unset WINEPREFIX
done
echo "-- the packages work as installed"
