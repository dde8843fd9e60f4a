#!/usr/bin/env bash
# Smoke check of the browser build's whole chain: builds smoke.cpp with em++ against the cached
# libraries in build/web/deps (made by tools/setup.sh web), serves it on a loopback address and
# opens it in Debian's headless Chromium, whose page posts the program's report back to the
# server. Prints the report; exit code 0 when every check passed.
# Usage: tools/web/smoke/run.sh [--screenshot FILE.png]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
here="$root/tools/web/smoke"
deps="$root/build/web/deps"
out="$root/build/web/smoke"
screenshot=""
if [[ ${1:-} == --screenshot && -n ${2:-} ]]; then
  screenshot="$(realpath -m "$2")"
elif [[ $# -gt 0 ]]; then
  echo "usage: tools/web/smoke/run.sh [--screenshot FILE.png]" >&2
  exit 2
fi

say() { echo "popfield: $*" >&2; }
[[ -f "$deps/manifest.txt" ]] || {
  say "no web libraries in build/web/deps; run tools/setup.sh web"
  exit 1
}
command -v chromium >/dev/null || {
  say "chromium not found; run tools/setup.sh web"
  exit 1
}

# See tools/web/build-deps.sh: Debian's toolchain needs Debian's node modules and its own cache.
export NODE_PATH=/usr/share/nodejs
unset EM_CACHE EMCC_CFLAGS

mkdir -p "$out"
start=$SECONDS
# The toolchain's HTML output step fails, so it writes only the .js loader and the page is ours.
em++ -std=c++20 -O2 -fwasm-exceptions \
  -I"$deps/prefix/include/SDL2" -I"$deps/prefix/include/bullet" -I"$deps/prefix/include" \
  -isystem "$deps/headers" -isystem "$deps/headers/stb" \
  "$here/smoke.cpp" -o "$out/smoke.js" \
  -L"$deps/prefix/lib" -lSDL2 -lBulletDynamics -lBulletCollision -lLinearMath -lsqlite3 -lstb \
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
cp "$here/index.html" "$out/index.html"
say "built build/web/smoke in $((SECONDS - start)) s"

profile="$(mktemp -d)"
server_pid=""
browser_pid=""
cleanup() {
  [[ -n $browser_pid ]] && kill -- "-$browser_pid" 2>/dev/null
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$profile"
}
trap cleanup EXIT

browser_flags=(--headless --use-angle=swiftshader --enable-unsafe-swiftshader
  --disable-gpu-sandbox --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$profile")
# Chromium refuses to run as root inside its sandbox.
[[ $(id -u) -eq 0 ]] && browser_flags+=(--no-sandbox)

# Starts the server on a free loopback port (extra arguments go to serve.py) and sets `url`.
serve() {
  rm -f "$out/url"
  python3 "$root/tools/web/serve.py" "$out" "$@" >"$out/url" &
  server_pid=$!
  local tries=0
  while [[ ! -s "$out/url" ]] && kill -0 "$server_pid" 2>/dev/null && ((tries++ < 100)); do
    sleep 0.1
  done
  url="$(head -n 1 "$out/url")"
  [[ $url == http://127.0.0.1:* ]] || {
    say "the page server did not start"
    exit 1
  }
}

# Its own session, so that its helper processes end with it.
browse() {
  setsid chromium "${browser_flags[@]}" "$@" >"$out/chromium.log" 2>&1 &
  browser_pid=$!
}

rm -f "$out/result.txt"
serve --result "$out/result.txt" --timeout 60
browse "$url"
status=0
wait "$server_pid" || status=$?
server_pid=""
kill -- "-$browser_pid" 2>/dev/null || true
browser_pid=""
if ((status != 0)) || [[ ! -f "$out/result.txt" ]]; then
  say "no report from the page within 60 s; the browser's log is build/web/smoke/chromium.log"
  exit 1
fi
cat "$out/result.txt"

if [[ -n $screenshot ]]; then
  serve
  # Virtual time lets the page run its frames before the picture is taken.
  setsid chromium "${browser_flags[@]}" --window-size=320,360 --virtual-time-budget=5000 \
    --screenshot="$screenshot" "$url" >"$out/chromium-screenshot.log" 2>&1 || true
  kill "$server_pid" 2>/dev/null || true
  server_pid=""
  [[ -f $screenshot ]] && say "screenshot: $screenshot"
fi

grep -qx "smoke: done 0 failed" "$out/result.txt"
