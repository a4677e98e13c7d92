#!/usr/bin/env bash
# Installs what the build, the tests, the fuzzers and the benchmarks need on
# a Debian 12 machine, and any further Debian packages named as arguments;
# does nothing when all of it is there.
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }
# The default build has the dialog's Qt front, so Qt comes with the rest;
# the tests check every JSON report with python3-jsonschema and open the
# HTML report in chromium.
for pkg in cmake make g++ clang libgtest-dev libgmock-dev libbenchmark-dev \
    libcli11-dev nlohmann-json3-dev qt6-base-dev python3-jsonschema chromium \
    "$@"; do
  have "$pkg" || need+=("$pkg")
done
if [ "${#need[@]}" -gt 0 ]; then
  echo "installing: ${need[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
