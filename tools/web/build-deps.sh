#!/usr/bin/env bash
# Builds the libraries of the browser build for WebAssembly from Debian's own source packages
# (SDL2, Bullet, SQLite, OpenSSL's libcrypto) and from Debian's stb headers, and stages the header-only libraries
# (nlohmann-json, glm, stb) as links to their Debian folders. Everything lands once in a cache
# folder outside the checkout, keyed by the source package versions, the toolchain version and
# the build recipe (tools/web/deps/), so fresh clones and CI reuse it; build/web/deps links to it. A run that finds its
# key in the cache only prints where it is; a missing cache only costs the build time.
#
# Usage: tools/web/build-deps.sh
#   POPFIELD_WEB_DEPS_CACHE   cache folder (default ${XDG_CACHE_HOME:-~/.cache}/popfield/web-deps)
#   POPFIELD_JOBS             parallel compile jobs (default: the number of processors)
#
# Layout: <cache>/emscripten-<version>/sdl2-<v>_bullet-<v>_sqlite3-<v>_openssl-<v>_stb-<v>_recipe-<hash>/
#   prefix/    include/ (SDL2/, bullet/, sqlite3.h, openssl/) and lib/ (static .a files, CMake
#              configs)
#   headers/   nlohmann, glm, stb: links to Debian's folders (never all of /usr/include, whose C
#              headers are the desktop's)
#   manifest.txt  the key's parts, the flags and how long each build took
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
here="$root/tools/web"

say() { echo "popfield: $*" >&2; }
fail() {
  say "$*"
  exit 1
}

# Debian's emscripten runs its JavaScript tools with the node on PATH, which does not look in
# Debian's module folder. Its system libraries come prebuilt in a frozen cache, so no other cache
# folder may be named: one would have to be filled by building, which the frozen setup refuses.
export NODE_PATH=/usr/share/nodejs
unset EM_CACHE EMCC_CFLAGS EMMAKEN_CFLAGS CC CXX CFLAGS CXXFLAGS LDFLAGS
command -v emcmake >/dev/null || fail "emcmake not found; run tools/setup.sh web to install the toolchain"

# --- Source entries ---------------------------------------------------------------------------

# apt-get source needs a deb-src entry; one mirroring the release's binary entries is written to
# its own file when missing (or rewritten when the binary entries changed). The package lists are
# refreshed once, only then or when apt cannot name a source version yet.
ensure_source_entries() {
  local list_file=/etc/apt/sources.list.d/popfield-deb-src.sources entries refresh=0
  entries="$(python3 "$here/deb_src.py" --exclude "${list_file##*/}")" ||
    fail "cannot add source entries to apt (see above)"
  if [[ -n "$entries" && "$entries" != "$(cat "$list_file" 2>/dev/null)" ]]; then
    [[ $(id -u) -eq 0 ]] || fail "apt has no deb-src entry; as root, run: tools/web/build-deps.sh" \
      "(it writes $list_file and runs apt-get update)"
    printf '%s\n' "$entries" >"$list_file"
    say "wrote $list_file"
    refresh=1
  elif ! apt-cache showsrc --only-source libsdl2 2>/dev/null | grep -q '^Version:'; then
    [[ $(id -u) -eq 0 ]] || fail "apt's source lists are missing; run: sudo apt-get update"
    refresh=1
  fi
  if ((refresh)); then
    apt-get update -qq >/dev/null || fail "apt-get update failed"
  fi
}

# The version apt-get source would fetch, read from the .dsc file it names (no download).
source_version() {
  apt-get source --print-uris -qq "$1" 2>/dev/null |
    sed -n "s/^'[^']*' $1_\([^ ]*\)\.dsc .*/\1/p" | head -n 1
}

# Every source version apt knows of a package, newest first.
known_versions() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u |
    sort -r -V
}

# The newest version of a source package whose .dsc the mirror really serves, tried with apt's
# own downloader on that small file only: a security update can be listed before its sources
# reach a mirror, and apt-get source would then fail on every part of it.
fetchable_version() {
  local pkg="$1" candidate uri probe
  probe="$(mktemp)"
  for candidate in "${version[$pkg]}" $(known_versions "$pkg"); do
    uri="$(apt-get source --print-uris -qq "$pkg=$candidate" 2>/dev/null |
      sed -n "s/^'\([^']*\.dsc\)' .*/\1/p" | head -n 1)"
    if [[ -n $uri ]] && /usr/lib/apt/apt-helper download-file "$uri" "$probe" >/dev/null 2>&1; then
      rm -f "$probe"
      echo "$candidate"
      return 0
    fi
  done
  rm -f "$probe"
  return 1
}

installed_version() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null; }

sources=(libsdl2 bullet sqlite3 openssl)
ensure_source_entries
declare -A version
for pkg in "${sources[@]}"; do
  version[$pkg]="$(source_version "$pkg")"
  [[ -n "${version[$pkg]}" ]] || fail "apt knows no source package '$pkg'"
done
version[stb]="$(installed_version libstb-dev)"
[[ -n "${version[stb]}" ]] || fail "libstb-dev is not installed; run tools/setup.sh web"
toolchain_version="$(installed_version emscripten)"
[[ -n "$toolchain_version" ]] || toolchain_version="$(emcc --version | sed -n '1s/.* \([0-9][0-9.]*\) .*/\1/p')"

# --- Cache key --------------------------------------------------------------------------------

# The recipe hash covers what decides how the libraries are built: the files in deps/. Their
# comment lines are left out, so that rewording one does not cost a rebuild.
recipe_text() {
  local file
  find deps -type f | LC_ALL=C sort | while read -r file; do
    echo "== $file"
    case "$file" in
      *.sh | *.txt) grep -v -E '^[[:space:]]*(#|$)' "$file" ;;
      *) cat "$file" ;;
    esac
  done
}
recipe_hash="$(cd "$here" && recipe_text | sha256sum | cut -c1-10)"
cache_root="${POPFIELD_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/popfield/web-deps}"
set_key() {
  key="emscripten-$toolchain_version/sdl2-${version[libsdl2]}_bullet-${version[bullet]}"
  key+="_sqlite3-${version[sqlite3]}_openssl-${version[openssl]}_stb-${version[stb]}"
  key+="_recipe-$recipe_hash"
  key="${key//:/_}" # a version's epoch
  key_dir="$cache_root/$key"
}
set_key

link_checkout() {
  mkdir -p "$root/build/web"
  ln -sfn "$key_dir" "$root/build/web/deps"
}

if [[ -f "$key_dir/manifest.txt" ]]; then
  link_checkout
  say "web libraries (cached): $key_dir"
  exit 0
fi

# Not built yet: the versions are those whose sources can really be fetched, which may be older
# than the ones apt lists first (and may have been built already).
for pkg in "${sources[@]}"; do
  listed="${version[$pkg]}"
  version[$pkg]="$(fetchable_version "$pkg")" || fail "no source of '$pkg' can be fetched"
  [[ ${version[$pkg]} == "$listed" ]] ||
    say "$pkg $listed: its sources are not on the mirror; using ${version[$pkg]}"
done
set_key

if [[ -f "$key_dir/manifest.txt" ]]; then
  link_checkout
  say "web libraries (cached): $key_dir"
  exit 0
fi

# One build per cache at a time; a second run waits and then finds the key built.
mkdir -p "$cache_root"
exec 9>"$cache_root/.lock"
flock 9
if [[ -f "$key_dir/manifest.txt" ]]; then
  link_checkout
  say "web libraries (cached): $key_dir"
  exit 0
fi
# Under the lock, any work folder left is from a run that failed or was stopped.
rm -rf "$cache_root"/.work.*

work="$(mktemp -d "$cache_root/.work.XXXXXX")"
finished=0
on_exit() {
  if ((finished)); then
    rm -rf "$work"
  else
    say "web libraries not built; the sources, builds and logs are in $work"
  fi
}
trap on_exit EXIT

# Installed with DESTDIR into the work folder and renamed into place at the end, so that a key
# folder exists only complete and the paths written into the installed files are final.
out="$work/out"
prefix="$key_dir/prefix"
staged="$out$key_dir"
mkdir -p "$work/src" "$work/build" "$work/logs" "$staged"
jobs="${POPFIELD_JOBS:-$(nproc)}"
declare -A seconds

# Runs one step with its output in a log, stopping with the log's end on failure. The step runs
# in a subshell with errexit set again: bash ignores errexit inside a tested command.
step() {
  local name="$1"
  shift
  local log="$work/logs/$name.log" start=$SECONDS rc
  set +e
  (
    set -e
    "$@"
  ) >"$log" 2>&1
  rc=$?
  set -e
  if ((rc != 0)); then
    tail -n 40 "$log" >&2
    fail "$name failed; full log: $log"
  fi
  seconds[$name]=$((SECONDS - start))
}

# Fetches and unpacks one source package, Debian's patches applied, into src/<package>/.
fetch() {
  local pkg="$1" into="$work/src/$1"
  mkdir -p "$into"
  local sandbox=()
  # As root, apt cannot hand the download to its unprivileged user inside a private folder.
  [[ $(id -u) -eq 0 ]] && sandbox=(-o APT::Sandbox::User=root)
  (cd "$into" && apt-get "${sandbox[@]}" source -qq "$pkg=${version[$pkg]}")
}

source_dir() { find "$work/src/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1; }

# shellcheck source=deps/recipe.sh
source "$here/deps/recipe.sh"

say "building the web libraries for $key (a few minutes, once)"
stage_headers
for pkg in "${sources[@]}"; do
  step "fetch-$pkg" fetch "$pkg"
done
step build-sdl2 build_sdl2
step build-bullet build_bullet
step build-sqlite3 build_sqlite3
step build-openssl build_openssl
step build-stb build_stb

{
  echo "key             $key"
  echo "built           $(date -u +%Y-%m-%dT%H:%M:%SZ)"
  echo "toolchain       emscripten $toolchain_version"
  echo "build type      $build_type"
  echo "C++ flags       $cxx_flags"
  echo "libsdl2         ${version[libsdl2]} (source package)  fetch ${seconds[fetch-libsdl2]} s  build ${seconds[build-sdl2]} s"
  echo "bullet          ${version[bullet]} (source package)  fetch ${seconds[fetch-bullet]} s  build ${seconds[build-bullet]} s"
  echo "sqlite3         ${version[sqlite3]} (source package)  fetch ${seconds[fetch-sqlite3]} s  build ${seconds[build-sqlite3]} s"
  echo "openssl         ${version[openssl]} (source package, libcrypto only)  fetch ${seconds[fetch-openssl]} s  build ${seconds[build-openssl]} s"
  echo "stb             ${version[stb]} (libstb-dev headers)  build ${seconds[build-stb]} s"
  echo "headers         nlohmann-json3-dev $(installed_version nlohmann-json3-dev), libglm-dev $(installed_version libglm-dev), libstb-dev ${version[stb]}"
} >"$staged/manifest.txt"

mkdir -p "$(dirname "$key_dir")"
mv "$staged" "$key_dir"
finished=1
link_checkout
sed 's/^/  /' "$key_dir/manifest.txt" >&2
say "web libraries: $key_dir"
