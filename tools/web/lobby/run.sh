#!/usr/bin/env bash
# Checks that the browser build draws its lobby: serves build/web/dist/ (made by
# tools/setup.sh web) on a loopback address, opens it in Debian's headless Chromium at a phone's
# size (390 x 844 CSS pixels at a pixel ratio of 3, so 1170 x 2532 device pixels) through
# shoot.mjs, writes a screenshot once the game is in its lobby, and checks its colours
# (check_png.py); on the way it reloads the page and checks that the save lasted in the
# browser's storage. Also prints what the page costs to download. Exit code 0 when the lobby is
# there and the save lasted.
# Usage: tools/web/lobby/run.sh [SCREENSHOT.png]   (default build/web/lobby.png)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
dist="$root/build/web/dist"
shot="$(realpath -m "${1:-$root/build/web/lobby.png}")"
say() { echo "popfield: $*" >&2; }
[[ -f "$dist/index.html" && -f "$dist/popfield.wasm" ]] || {
  say "no page in build/web/dist; run tools/setup.sh web"
  exit 1
}
for tool in chromium node npm; do
  command -v "$tool" >/dev/null || {
    say "$tool not found; run tools/setup.sh web"
    exit 1
  }
done

# The driver: a pinned puppeteer-core that talks to the installed browser (it downloads none),
# installed once from the lock file beside this script.
driver="$root/build/web/lobby-driver"
if ! cmp -s "$root/tools/web/lobby/package-lock.json" "$driver/package-lock.json" ||
  [[ ! -d "$driver/node_modules/puppeteer-core" ]]; then
  mkdir -p "$driver"
  cp "$root/tools/web/lobby/package.json" "$root/tools/web/lobby/package-lock.json" "$driver/"
  (cd "$driver" && npm ci --ignore-scripts --no-audit --no-fund >/dev/null) || {
    say "cannot install the page driver (npm ci in $driver)"
    exit 1
  }
fi
cp "$root/tools/web/lobby/shoot.mjs" "$driver/"

server_pid=""
url_file="$(mktemp)"
cleanup() {
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  rm -f "$url_file"
}
trap cleanup EXIT

python3 "$root/tools/web/serve.py" "$dist" >"$url_file" &
server_pid=$!
for _ in $(seq 100); do
  [[ -s $url_file ]] && break
  sleep 0.1
done
url="$(head -n 1 "$url_file")"
[[ $url == http://127.0.0.1:* ]] || {
  say "the page server did not start"
  exit 1
}

rm -f "$shot"
mkdir -p "$(dirname "$shot")"
node "$driver/shoot.mjs" "$url" "$shot" "$(command -v chromium)" || exit 1
say "screenshot: $shot"

# What a phone downloads: the files the page loads, as served and as compressed for the wire.
total=0
total_gz=0
for file in index.html popfield.js popfield.wasm popfield.data; do
  size=$(stat -c %s "$dist/$file")
  gz=$(gzip -9 -c "$dist/$file" | wc -c)
  total=$((total + size))
  total_gz=$((total_gz + gz))
  echo "lobby: transfer $file $size bytes ($gz gzipped)"
done
echo "lobby: transfer total $total bytes ($total_gz gzipped)"

python3 "$root/tools/web/lobby/check_png.py" "$shot" 1170 2532
