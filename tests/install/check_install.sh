#!/usr/bin/env bash
# Checks of `cmake --install`: each installs the build into a fresh prefix of its own first.
#   moved_prefix_plays      moves the prefix elsewhere, then runs the installed program headless
#                           from an unrelated working folder: it must find its data beside itself
#                           and play a stage with the bot.
#   desktop_files_validate  the installed desktop entry and metainfo pass desktop-file-validate
#                           and appstreamcli validate; the icons, manual page and notices exist.
# Usage: check_install.sh CHECK BUILD_DIR
set -euo pipefail
check="$1"
build="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/popfield-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check_install $check: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(tail -5 "$work/install.log")"

case "$check" in
moved_prefix_plays)
  mv "$work/prefix" "$work/moved"
  mkdir "$work/elsewhere"
  cd "$work/elsewhere"
  # No override and no source tree to fall back on: only what the install put there.
  status=0
  env -u POPFIELD_ASSET_DIR -u POPFIELD_LOG_LEVEL ASAN_OPTIONS=detect_leaks=0 \
    "$work/moved/bin/popfield" --headless --autoplay --stages 1 --data-dir "$work/data" \
    >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq 0 ]] || fail "exit code $status: $(cat "$work/err")"
  grep -Eq '^stage [0-9]+ (cleared|failed) darts [0-9]+ time ' "$work/out" ||
    fail "no stage result line in: $(cat "$work/out")"
  [[ -f "$work/data/save.db" ]] || fail "no save in the data folder"
  ;;
desktop_files_validate)
  prefix="$work/prefix"
  id=com.popfield.game
  desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop entry"
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 ||
    fail "metainfo: $(cat "$work/as.log")"
  # "popfield 0.1.0 (commit ...)": the metainfo's release is the same version.
  version="$(ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/popfield" --version | sed -E 's/^popfield ([^ ]+).*/\1/')"
  grep -q "<release version=\"$version\"" "$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo's release is not the program's version ($version)"
  for size in 16 24 32 48 64 128 256 512; do
    [[ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" ]] || fail "no ${size}px icon"
  done
  [[ -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ]] || fail "no scalable icon"
  [[ -s "$prefix/share/man/man6/popfield.6" ]] || fail "no manual page"
  grep -Eq -- 'log(\\)?-level' "$prefix/share/man/man6/popfield.6" || fail "the manual lacks --log-level"
  grep -Eq -- 'aim(\\)?-error' "$prefix/share/man/man6/popfield.6" || fail "the manual lacks simulate"
  [[ -s "$prefix/share/doc/popfield/LICENSE" ]] || fail "no LICENSE"
  [[ -s "$prefix/share/doc/popfield/notices/libsdl2-2.0-0.copyright" ]] || fail "no SDL notice"
  [[ -s "$prefix/share/doc/popfield/notices/nlohmann-json3-dev.copyright" ]] ||
    fail "no notice of the compiled-in JSON library"
  ;;
*)
  fail "unknown check"
  ;;
esac
