#!/usr/bin/env bash
# Checks of `cmake --install`: each installs the build into a fresh prefix of its own first.
#   moved_prefix_plays      moves the prefix elsewhere, then runs the installed program headless
#                           from an unrelated working folder: it must find its data beside itself
#                           and play a stage with the bot.
#   desktop_files_validate  the installed desktop entry and metainfo pass desktop-file-validate
#                           and appstreamcli validate (no warning or error); the metainfo's
#                           release is the program's version on the day of the commit built, and
#                           with a project address it lists the addresses and the screenshots of
#                           docs/; the icons, compressed manual page, copyright, changelog and
#                           notices exist.
#   package_lintian_clean   the build packed as the Debian package gives lintian no error and no
#                           warning.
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

source_dir="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(tail -5 "$work/install.log")"
# appstreamcli validate passes with warnings: only infos are let through.
validate_metainfo() {
  appstreamcli validate --no-net "$1" >"$work/as.log" 2>&1 || fail "metainfo: $(cat "$work/as.log")"
  ! grep -Eq '^[WE]:' "$work/as.log" || fail "metainfo: $(cat "$work/as.log")"
}

case "$check" in
moved_prefix_plays)
  mv "$work/prefix" "$work/moved"
  mkdir "$work/elsewhere"
  cd "$work/elsewhere"
  # No override and no source tree to fall back on: only what the install put there.
  status=0
  env -u POPFIELD_ASSET_DIR -u POPFIELD_LOG_LEVEL ASAN_OPTIONS=detect_leaks=0 \
    "$work/moved/games/popfield" --headless --autoplay --stages 1 --data-dir "$work/data" \
    >"$work/out" 2>"$work/err" || status=$?
  [[ $status -eq 0 ]] || fail "exit code $status: $(cat "$work/err")"
  grep -Eq '^stage [0-9]+ (cleared|failed) darts [0-9]+ time ' "$work/out" ||
    fail "no stage result line in: $(cat "$work/out")"
  [[ -f "$work/data/save.db" ]] || fail "no save in the data folder"
  ;;
desktop_files_validate)
  prefix="$work/prefix"
  id=com.popfield.game
  desktop-file-validate "$prefix/share/applications/$id.desktop" >"$work/desktop.log" 2>&1 ||
    fail "desktop entry: $(cat "$work/desktop.log")"
  [[ ! -s "$work/desktop.log" ]] || fail "desktop entry: $(cat "$work/desktop.log")"
  metainfo="$prefix/share/metainfo/$id.metainfo.xml"
  validate_metainfo "$metainfo"
  # "popfield 0.1.0 (commit ...)": the metainfo's release is the same version, on the day of the
  # commit built.
  version="$(ASAN_OPTIONS=detect_leaks=0 "$prefix/games/popfield" --version | sed -E 's/^popfield ([^ ]+).*/\1/')"
  day="$(git -C "$source_dir" log -1 --format=%cs HEAD)"
  grep -q "<release version=\"$version\" date=\"$day\"/>" "$metainfo" ||
    fail "the metainfo's release is not version $version of $day: $(grep '<release ' "$metainfo")"
  grep -q "<url " "$metainfo" && fail "an address without a project address set"
  grep -q 'id="money-advertising">moderate<' "$metainfo" || fail "no advertising in the content rating"
  # With the project's address set: its page, its issues and the screenshots of docs/ under it.
  cmake -DSOURCE_DIR="$source_dir" -DOUT_DIR="$work" -DVERSION="$version" -DAPP_ID=$id \
    -DPROJECT_URL=https://example.org/popfield/ "-DCONTACT=them <them@example.org>" \
    -DGZIP="$(command -v gzip)" -P "$source_dir/cmake/WriteReleaseFiles.cmake" ||
    fail "the release files with an address"
  validate_metainfo "$work/$id.metainfo.xml"
  grep -q '<url type="homepage">https://example.org/popfield</url>' "$work/$id.metainfo.xml" ||
    fail "no homepage"
  grep -q '<url type="bugtracker">https://example.org/popfield/issues</url>' "$work/$id.metainfo.xml" ||
    fail "no bug tracker"
  shots="$(sed -n 's|.*<image>https://example.org/popfield/\(docs/[^<]*\)</image>.*|\1|p' "$work/$id.metainfo.xml")"
  [[ -n $shots ]] || fail "no screenshots"
  for shot in $shots; do
    [[ -s "$source_dir/$shot" ]] || fail "the screenshot $shot is not in the tree"
  done
  for size in 16 24 32 48 64 128 256 512; do
    [[ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" ]] || fail "no ${size}px icon"
  done
  [[ -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ]] || fail "no scalable icon"
  man="$prefix/share/man/man6/popfield.6.gz"
  [[ -s "$man" ]] || fail "no compressed manual page"
  zcat "$man" >"$work/popfield.6"
  grep -Eq -- 'log(\\)?-level' "$work/popfield.6" || fail "the manual lacks --log-level"
  grep -Eq -- 'aim(\\)?-error' "$work/popfield.6" || fail "the manual lacks simulate"
  grep -q '^\.SH CONTROLS' "$work/popfield.6" || fail "the manual lacks its controls"
  grep -q 'casual 3D dart game in a portrait window' "$work/popfield.6" ||
    fail "the manual's description does not say what the game is"
  copyright="$prefix/share/doc/popfield/copyright"
  head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright is not in Debian's format"
  grep -q 'Permission is hereby granted' "$copyright" || fail "the copyright lacks the licence"
  zcat "$prefix/share/doc/popfield/changelog.gz" | head -1 | grep -q "^popfield ($version) " ||
    fail "the changelog does not start with this version"
  [[ -s "$prefix/share/doc/popfield/notices/libsdl2-2.0-0.copyright" ]] || fail "no SDL notice"
  [[ -s "$prefix/share/doc/popfield/notices/nlohmann-json3-dev.copyright" ]] ||
    fail "no notice of the compiled-in JSON library"
  ;;
package_lintian_clean)
  # The same files as the install, packed as the release packs them.
  (cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(tail -5 "$work/cpack.log")"
  deb="$(ls "$work"/package/*.deb)"
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  ! grep -Eq '^[WE]:' "$work/lintian.log" || fail "lintian: $(grep -E '^[WE]:' "$work/lintian.log")"
  grep -q '^usr/games/popfield$\|/usr/games/popfield$' <(dpkg-deb -c "$deb" | awk '{print $NF}') ||
    fail "the program is not in /usr/games"
  ;;
*)
  fail "unknown check"
  ;;
esac
