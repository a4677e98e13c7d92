#!/usr/bin/env bash
# Makes the release in dist/: the Windows program as a zip for 64-bit and
# for 32-bit Windows, the Debian package, and SHA256SUMS of the three. The
# version in every name is project()'s in CMakeLists.txt, read from the
# Release build's cache.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build windows package
# shellcheck source=scripts/use-ccache.sh
. scripts/use-ccache.sh
# Files in the packages carry the time of the last commit, so that the
# same sources make the same archives.
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null || date +%s)"
export SOURCE_DATE_EPOCH
dist="$PWD/dist"
rm -rf "$dist"
mkdir -p "$dist"

# --- the Linux program: Release, with Debian's hardening flags; installed
# as /usr/bin/inilifter with its dialog module in /usr/lib/inilifter.
build=build-release
ldflags="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)"
cmake --fresh -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DINILIFTER_TESTS=OFF -DINILIFTER_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DINILIFTER_QT_FRONT_DIR=../lib/inilifter \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target inilifter

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
shown="$("$build/app/inilifter" --version)"
if [ -z "$version" ] || [ "$shown" != "$version" ]; then
  echo "package.sh: version '$version' of the build, '$shown' of the program" >&2
  exit 1
fi
echo "-- inilifter $version"

# --- the Windows program, 64-bit and 32-bit
windows_zip() {
  local arch=$1 build_dir=$2 format=$3
  # A build folder keeps the compiler it was first configured with.
  if [ -f "$build_dir/CMakeCache.txt" ] &&
      ! grep -q "^CMAKE_AR:FILEPATH=.*/$arch-w64-mingw32-ar$" "$build_dir/CMakeCache.txt"; then
    rm -rf "$build_dir"
  fi
  WIN_ARCH="$arch" BUILD_DIR="$build_dir" scripts/build-windows.sh >/dev/null
  local exe="$build_dir/app/inilifter.exe"
  if ! x86_64-w64-mingw32-objdump -f "$exe" | grep -q "file format $format"; then
    echo "package.sh: $exe is $(x86_64-w64-mingw32-objdump -f "$exe" |
      sed -n 's/.*file format //p'), not $format" >&2
    exit 1
  fi
  local name="inilifter-$version-windows-$arch"
  local folder="$build_dir/zip/$name"
  rm -rf "$build_dir/zip"
  mkdir -p "$folder"
  "$arch-w64-mingw32-strip" -o "$folder/inilifter.exe" "$exe"
  # Texts with CR LF, as every Windows editor shows them.
  sed "s/@VERSION@/$version/; s/\$/\r/" packaging/windows/README.txt >"$folder/README.txt"
  sed 's/$/\r/' LICENSE >"$folder/LICENSE.txt"
  sed 's/\r$//; s/$/\r/' examples/PROGRESS.UPG >"$folder/PROGRESS.UPG.example"
  find "$folder" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$build_dir/zip" && TZ=UTC zip -q -X -r "$dist/$name.zip" "$name")
}
windows_zip x86_64 build-win pei-x86-64
windows_zip i686 build-win-i686 pei-i386

# --- the Debian package, staged where dpkg-shlibdeps expects a package's
# files: debian/PACKAGE beside a control file.
work="$build/deb"
stage="$work/debian/inilifter"
rm -rf "$work"
DESTDIR="$PWD/$stage" cmake --install "$build" >/dev/null
strip --strip-unneeded --remove-section=.comment --remove-section=.note \
  "$stage/usr/bin/inilifter" "$stage/usr/lib/inilifter/inilifter-qt-front.so"
chmod 0644 "$stage/usr/lib/inilifter/inilifter-qt-front.so"
doc="$stage/usr/share/doc/inilifter"
mkdir -p "$doc" "$stage/usr/share/man/man1"
cp README.md "$doc/README.md"
cp packaging/deb/copyright "$doc/copyright"
{
  echo "inilifter ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- the inilifter developers <inilifter@example.org>  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$doc/changelog.gz"
# help2man reads the synopsis from "Usage:" and "or:" lines: the program's
# usage is handed to it in that form.
mkdir -p "$work/help2man"
cat >"$work/help2man/inilifter" <<WRAPPER
#!/bin/sh
[ "\$1" = --version ] && exec "$PWD/$build/app/inilifter" --version
"$PWD/$build/app/inilifter" --help | awk '
  NR == 1 { sub(/^usage:/, "Usage:"); first = \$0; next }
  NR == 2 { sub(/^ +/, " "); print first \$0; next }
  NR <= 5 && /^       inilifter/ { sub(/^       /, "  or:  "); print; next }
  { print }'
WRAPPER
chmod +x "$work/help2man/inilifter"
help2man --no-info --version-string="$version" --include=packaging/deb/inilifter.h2m \
  --name="carry a robot controller's site settings into a new installation" \
  "$work/help2man/inilifter" | gzip -9n >"$stage/usr/share/man/man1/inilifter.1.gz"

# Depends from the libraries the two binaries link (dpkg-shlibdeps knows the
# package's root by its DEBIAN folder).
mkdir -p "$stage/DEBIAN"
printf 'Source: inilifter\n\nPackage: inilifter\nArchitecture: amd64\n' >"$work/debian/control"
depends="$(cd "$work" && dpkg-shlibdeps -O \
  debian/inilifter/usr/bin/inilifter debian/inilifter/usr/lib/inilifter/inilifter-qt-front.so |
  sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

# control.in adds qt6-qpa-plugins: Qt loads its display plugins at run time,
# so dpkg-shlibdeps cannot see that the dialog needs them.
size="$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
sed "s/@VERSION@/$version/; s/@SIZE@/$size/; s/@DEPENDS@/$depends/" \
  packaging/deb/control.in >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$stage" "$dist/inilifter_${version}_amd64.deb" >/dev/null

(cd "$dist" && sha256sum -- *.zip *.deb >SHA256SUMS)
echo "-- dist/"
(cd "$dist" && ls -l)
