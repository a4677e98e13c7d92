#!/usr/bin/env bash
# Runs a command as root in a fresh Debian 12 (minbase) root, to see what a
# new machine lacks: the root is made in a new folder each time and removed
# afterwards, whatever happens.
#
#   scripts/fresh-root.sh [OPTIONS] COMMAND
#
#   --base TAR          unpack the root from TAR when it exists, else make it
#                       with debootstrap and save it there: a second root in
#                       the same CI run costs seconds, and is as fresh
#   --clone REPO:DIR    git clone REPO into DIR inside the root
#   --copy FILE:DIR     copy FILE into DIR inside the root
#   --bind-ccache       bind the host's ccache folder to root's ccache folder
#                       inside (CI keeps its cache between runs, so the
#                       builds in the root hit it; they compile in the same
#                       place each time)
#
# COMMAND runs with bash -c in the root. The root's package sources are the
# machine's own Debian mirror (from /etc/apt/sources.list or
# sources.list.d), as are the mirror debootstrap takes the root from.
set -euo pipefail
cd "$(dirname "$0")/.."

base="" bind_ccache=0
clones=() copies=()
while [ "$#" -gt 1 ]; do
  case "$1" in
    --base) base="$2"; shift 2 ;;
    --clone) clones+=("$2"); shift 2 ;;
    --copy) copies+=("$2"); shift 2 ;;
    --bind-ccache) bind_ccache=1; shift ;;
    --) shift; break ;;
    -*) echo "fresh-root.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ "$#" -eq 1 ] || { echo "usage: $0 [OPTIONS] COMMAND" >&2; exit 2; }
command="$1"
[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: needs root (debootstrap, chroot)" >&2; exit 2; }
scripts/install-deps.sh fresh-root

# The machine's Debian mirror: the first one-line "deb" entry or deb822
# "URIs:" that serves bookworm.
mirror_of_machine() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk '$1 == "deb" && / bookworm / { for (i = 2; i <= NF; i++)
           if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         /Suites:[^\n]*bookworm( |\n|$)/ && !/Enabled: *no/ {
           for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) {
             split($i, w, " "); print w[2]; exit } }' "$file"
  done
}
mirror="$(mirror_of_machine | head -n 1)"
[ -n "$mirror" ] || { echo "fresh-root.sh: no Debian bookworm mirror in /etc/apt" >&2; exit 1; }

root="$(mktemp -d "${TMPDIR:-/var/tmp}/fresh-root.XXXXXX")"
mounts=()
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount -l "${mounts[i]}" 2>/dev/null || true
  done
  # Nothing below the root is mounted any more: removing cannot reach the
  # host's /dev or /proc.
  if ! grep -q " $root/" /proc/mounts; then
    rm -rf "$root"
  else
    echo "fresh-root.sh: $root still has mounts; left in place" >&2
  fi
}
trap cleanup EXIT

if [ -n "$base" ] && [ -f "$base" ]; then
  tar -xf "$base" -C "$root"
else
  echo "-- debootstrap --variant=minbase bookworm from $mirror"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
    tail -n 20 "$root.debootstrap.log" >&2; rm -f "$root.debootstrap.log"; exit 1; }
  rm -f "$root.debootstrap.log"
  # The machine's package sources for the root in place of debootstrap's
  # one line: its Debian stanzas (updates and security too) and the
  # settings of how it reaches them.
  rm -f "$root/etc/apt/sources.list"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && grep -q "$mirror" "$file" && cp "$file" "$root$file"
  done
  for file in /etc/apt/apt.conf.d/*; do
    [ -f "$file" ] && grep -q '^Acquire::' "$file" && cp "$file" "$root$file"
  done
  if [ -n "$base" ]; then
    tar -cf "$base" -C "$root" .
  fi
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

for mount_point in proc dev; do
  mount --rbind "/$mount_point" "$root/$mount_point"
  mount --make-rslave "$root/$mount_point"
  mounts+=("$root/$mount_point")
done
if [ "$bind_ccache" -eq 1 ] && command -v ccache >/dev/null 2>&1; then
  cache="$(ccache --get-config cache_dir)"
  mkdir -p "$cache" "$root/root/.cache/ccache"
  mount --bind "$cache" "$root/root/.cache/ccache"
  mounts+=("$root/root/.cache/ccache")
fi
for pair in "${clones[@]}"; do
  git clone -q "${pair%%:*}" "$root/${pair#*:}"
done
for pair in "${copies[@]}"; do
  mkdir -p "$root/${pair#*:}"
  cp -R "${pair%%:*}" "$root/${pair#*:}/"
done

chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 /bin/bash -c "$command"
