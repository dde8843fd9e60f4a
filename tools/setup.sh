#!/usr/bin/env bash
# Shared set-up of ./play and ./test: installs the missing Debian packages, then configures
# and builds the given CMake preset. Usage: tools/setup.sh PRESET [TARGET...]
# With targets only those are built (./play builds the program alone, ./benchmark the benchmarks),
# so that a first ./play does not wait for the tests.
# `tools/setup.sh web` is the browser build: its own package list, the libraries built for
# WebAssembly (tools/web/build-deps.sh), then the game's page in build/web/dist/.
# `tools/setup.sh release` builds the release and packages it as a .deb in build/release/package/.
# `tools/setup.sh test` (what ./test runs) also builds the browser version, beside the desktop
# build, for the browser suite (tests/web), so it installs both package lists.
# POPFIELD_JOBS sets the number of parallel compile jobs (default: the number of processors).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="$1"
shift
targets=()
(($#)) && targets=(--target "$@")

packages=("$root/tools/debian-packages.txt")
[[ $preset == web ]] && packages=("$root/tools/debian-packages-web.txt")
[[ $preset == test ]] && packages+=("$root/tools/debian-packages-web.txt")
mapfile -t wanted < <(cat "${packages[@]}" | grep -v -E '^\s*(#|$)' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    # A tool another package brought (npm inside a node package that replaces Debian's) counts.
    [[ $pkg == npm ]] && command -v npm >/dev/null && continue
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

# The browser version builds while the desktop one does, with a third of the jobs (its compile is
# the shorter one); its output goes to a log, shown when it fails.
web_pid=""
if [[ $preset == test ]]; then
  web_jobs=$(((jobs + 2) / 3))
  mkdir -p build
  POPFIELD_JOBS=$web_jobs "$root/tools/setup.sh" web >build/web-setup.log 2>&1 &
  web_pid=$!
fi

if [[ ! -f "build/$preset/CMakeCache.txt" ]]; then
  cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"

if [[ -n $web_pid ]] && ! wait "$web_pid"; then
  tail -n 30 build/web-setup.log >&2
  echo "popfield: the browser build failed; its log: build/web-setup.log" >&2
  exit 1
fi

if [[ $preset == release ]]; then
  cpack --preset release >/dev/null
  echo "popfield: the package is $(ls build/release/package/*.deb)" >&2
fi
