#!/usr/bin/env bash
# Shared set-up of ./play and ./test: installs the missing Debian packages, then configures
# and builds the given CMake preset. Usage: tools/setup.sh PRESET
# `tools/setup.sh web` is the browser build's set-up: its own package list, then the libraries
# built for WebAssembly (tools/web/build-deps.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="$1"

packages="$root/tools/debian-packages.txt"
[[ $preset == web ]] && packages="$root/tools/debian-packages-web.txt"
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$packages")
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "popfield: installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "popfield: missing packages; run: sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

if [[ $preset == web ]]; then
  exec "$root/tools/web/build-deps.sh"
fi

cd "$root"
if [[ ! -f "build/$preset/CMakeCache.txt" ]]; then
  cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" -j "$(nproc)"
