#!/usr/bin/env bash
# The browser build's end-to-end tests (tests/web/*.test.mjs, node's own test runner) against the
# page in build/web/dist/, in Debian's headless Chromium. Brings the page up to date first (an
# incremental build of build/web, or the whole browser build when it was never configured) and
# the pinned page driver (npm ci from the lock file into tests/web/node_modules when the lock file
# changed). ctest runs it as Web.EndToEnd.
# Usage: tests/web/run.sh [NAME...]   (NAME: a test file's name without .test.mjs; default all)
#   POPFIELD_WEB_NO_BUILD=1   test the page as it is
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
say() { echo "popfield: $*" >&2; }

for tool in chromium node npm; do
  command -v "$tool" >/dev/null || {
    say "$tool not found; run tools/setup.sh test"
    exit 1
  }
done

if [[ -z ${POPFIELD_WEB_NO_BUILD:-} ]]; then
  if [[ -f "$root/build/web/CMakeCache.txt" ]]; then
    export NODE_PATH=/usr/share/nodejs
    unset EM_CACHE
    cmake --build "$root/build/web" -j "${POPFIELD_JOBS:-$(nproc)}" >/dev/null || {
      say "the browser build failed; see: cmake --build build/web"
      exit 1
    }
  else
    "$root/tools/setup.sh" web >&2
  fi
fi

# A copy of the lock file the driver was installed from is kept beside it; an equal one needs no
# install.
if ! cmp -s "$here/package-lock.json" "$here/node_modules/.installed-lock.json" 2>/dev/null; then
  (cd "$here" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >&2) || {
    say "cannot install the page driver (npm ci in tests/web)"
    exit 1
  }
  cp "$here/package-lock.json" "$here/node_modules/.installed-lock.json"
fi

files=()
if (($#)); then
  for name in "$@"; do files+=("$here/$name.test.mjs"); done
else
  files=("$here"/*.test.mjs)
fi
cd "$root"
exec node --test "${files[@]}"
