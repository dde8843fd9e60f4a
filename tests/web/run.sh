#!/usr/bin/env bash
# The browser build's end-to-end tests (tests/web/*.test.mjs, node's own test runner) against the
# page in build/web/dist/, in one browser engine: Debian's headless Chromium (every test file:
# the shared checks of engines.test.mjs and the Chromium-only ones, which reach into the browser
# through its DevTools protocol), Firefox ESR or WebKitGTK (the shared checks). Brings the page
# up to date first (an incremental build of build/web, or the whole browser build when it was
# never configured) and the pinned page drivers (npm ci from the lock file into
# tests/web/node_modules when the lock file changed). ctest runs it as Web.Page (--prepare, once)
# and then Web.Chromium, Web.Firefox and Web.WebKit side by side.
# Usage: tests/web/run.sh [--engine chromium|firefox|webkit] [NAME...]
#        tests/web/run.sh --prepare     (the page, the bench page and the drivers only)
#   NAME: a test file's name without .test.mjs; default all of the engine's
#   POPFIELD_WEB_NO_BUILD=1   test the page as it is
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
say() { echo "popfield: $*" >&2; }

engine=chromium
prepare_only=
case "${1:-}" in
  --engine)
    engine="${2:-}"
    shift 2 || true
    ;;
  --prepare)
    prepare_only=1
    shift
    ;;
esac
case "$engine" in
  chromium) tools=(chromium) ;;
  firefox) tools=(firefox-esr Xvfb) ;;
  webkit) tools=(WebKitWebDriver Xvfb) ;;
  *)
    say "no browser engine '$engine' (chromium, firefox or webkit)"
    exit 2
    ;;
esac
[[ -n $prepare_only ]] && tools=()
for tool in "${tools[@]}" node npm; do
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
  # The 200-balloon page that tools/web/measure.mjs times shares the desktop benchmark's scene:
  # built here too, so that a change to that scene cannot leave it broken unseen.
  if [[ -n $prepare_only ]]; then
    NODE_PATH=/usr/share/nodejs cmake --build "$root/build/web" --target bench_page \
      -j "${POPFIELD_JOBS:-$(nproc)}" >/dev/null || {
      say "the browser's bench page failed to build; see: cmake --build build/web --target bench_page"
      exit 1
    }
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

[[ -n $prepare_only ]] && exit 0

files=()
if (($#)); then
  for name in "$@"; do files+=("$here/$name.test.mjs"); done
elif [[ $engine == chromium ]]; then
  files=("$here"/*.test.mjs)
else
  files=("$here/engines.test.mjs")
fi
# WebKitGTK's browser is found in the multiarch library folder.
if [[ $engine == webkit && -z ${POPFIELD_MULTIARCH:-} ]] && command -v dpkg-architecture >/dev/null; then
  POPFIELD_MULTIARCH="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
  export POPFIELD_MULTIARCH
fi
export POPFIELD_WEB_ENGINE="$engine"
cd "$root"
exec node --test "${files[@]}"
