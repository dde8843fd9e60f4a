#!/usr/bin/env bash
# The browser build's HTTP client (engine/net/HttpClientWeb.cpp) against the loopback page
# server in headless Chromium: builds http_check from build/web (tools/setup.sh web configured
# it), serves it beside a few fixture files and prints the page's report. Exit code 0 when every
# case passed.
# Usage: tools/web/http/run.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
out="$root/build/web/http-check"
say() { echo "popfield: $*" >&2; }
[[ -f "$root/build/web/CMakeCache.txt" ]] || {
  say "the browser build is not configured; run tools/setup.sh web"
  exit 1
}
export NODE_PATH=/usr/share/nodejs
unset EM_CACHE
cmake --build "$root/build/web" --target http_check -j "${POPFIELD_JOBS:-$(nproc)}" >&2
cp "$root/tools/web/http/index.html" "$out/index.html"
# The cases' fixtures: a small text, a body of 5000 bytes and a folder (asked for without its
# slash, the server redirects).
printf 'hello from the page server\n' >"$out/hello.txt"
head -c 5000 /dev/zero | tr '\0' 'x' >"$out/big.bin"
mkdir -p "$out/folder"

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

rm -f "$out/result.txt" "$out/url"
python3 "$root/tools/web/serve.py" "$out" --result "$out/result.txt" --timeout 60 >"$out/url" &
server_pid=$!
for _ in $(seq 100); do
  [[ -s "$out/url" ]] && break
  sleep 0.1
done
url="$(head -n 1 "$out/url")"
[[ $url == http://127.0.0.1:* ]] || {
  say "the page server did not start"
  exit 1
}
flags=(--headless --use-angle=swiftshader --enable-unsafe-swiftshader --disable-gpu-sandbox
  --no-first-run --disable-background-networking --disable-component-update --disable-sync
  --user-data-dir="$profile")
[[ $(id -u) -eq 0 ]] && flags+=(--no-sandbox)
setsid chromium "${flags[@]}" "$url" >"$out/chromium.log" 2>&1 &
browser_pid=$!
status=0
wait "$server_pid" || status=$?
server_pid=""
if ((status != 0)) || [[ ! -f "$out/result.txt" ]]; then
  say "no report from the page within 60 s; the browser's log is build/web/http-check/chromium.log"
  exit 1
fi
cat "$out/result.txt"
grep -qx "http: done 0 failed" "$out/result.txt"
