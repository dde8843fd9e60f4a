#!/usr/bin/env bash
# Renders the application icon's scalable source, assets/icons/popfield.svg, into the PNG sizes a
# desktop looks for (assets/icons/NxN/popfield.png): the install puts them in the icon theme, and
# the window takes its own icon from the 64 x 64 one. The results are committed, so building
# needs no renderer; run this again after changing the picture.
# Needs rsvg-convert (librsvg2-bin). Usage: tools/make_icons.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source="$root/assets/icons/popfield.svg"
command -v rsvg-convert >/dev/null || {
  echo "make_icons: needs rsvg-convert (apt-get install librsvg2-bin)" >&2
  exit 1
}
for size in 16 24 32 48 64 128 256 512; do
  mkdir -p "$root/assets/icons/${size}x${size}"
  rsvg-convert --width "$size" --height "$size" --output "$root/assets/icons/${size}x${size}/popfield.png" "$source"
done
