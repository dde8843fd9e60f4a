#!/usr/bin/env bash
# Shared set-up of ./play and ./test: installs the missing Debian packages, then configures
# and builds the given CMake preset. Usage: tools/setup.sh PRESET
# `tools/setup.sh web` is the browser build: its own package list, the libraries built for
# WebAssembly (tools/web/build-deps.sh), then the game's page in build/web/dist/.
# `tools/setup.sh release` builds the release and packages it as a .deb in build/release/package/.
# POPFIELD_JOBS sets the number of parallel compile jobs (default: the number of processors).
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

jobs="${POPFIELD_JOBS:-$(nproc)}"
cd "$root"
if [[ $preset == web ]]; then
  "$root/tools/web/build-deps.sh"
  # Debian's toolchain runs its tools with Debian's node modules and its own frozen cache.
  export NODE_PATH=/usr/share/nodejs
  unset EM_CACHE
  if [[ ! -f build/web/CMakeCache.txt ]]; then
    emcmake cmake -S . -B build/web -G Ninja -DPOPFIELD_WEB=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build build/web -j "$jobs"
  echo "popfield: the page is in build/web/dist/" >&2
  exit 0
fi

if [[ ! -f "build/$preset/CMakeCache.txt" ]]; then
  cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" -j "$jobs"
if [[ $preset == release ]]; then
  cpack --preset release >/dev/null
  echo "popfield: the package is $(ls build/release/package/*.deb)" >&2
fi
