#!/usr/bin/env bash
# Makes the interface pictures drawn from vector art: the result screen's star (white, tinted by
# the game: gold when earned, grey when not), the burst of rays that turns behind a clear's panel
# (white, fading out from the middle, tinted by the game) and the lobby's title logo (the game's icon,
# assets/icons/popfield.svg). The results are committed, so building needs no converter; run this
# again only to change them. Needs rsvg-convert (librsvg2-bin). Usage: tools/make_ui_textures.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/assets/textures"
command -v rsvg-convert >/dev/null || { echo "make_ui_textures: needs rsvg-convert (apt-get install librsvg2-bin)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A five-pointed star with rounded corners, a light rim and a soft lower shade, so that one
# tint reads as a lit, raised star.
cat >"$work/star.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <defs>
    <linearGradient id="shade" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffffff"/>
      <stop offset="1" stop-color="#d9d9d9"/>
    </linearGradient>
  </defs>
  <path d="M64 8 L80.5 44.5 L120 48.5 L90 75 L98.8 114 L64 93.5 L29.2 114 L38 75 L8 48.5 L47.5 44.5 Z"
        fill="url(#shade)" stroke="#8c8c8c" stroke-width="6" stroke-linejoin="round"/>
  <path d="M64 24 L75 49 L102 52 L86 66" fill="none" stroke="#ffffff" stroke-width="5"
        stroke-linecap="round" stroke-linejoin="round" opacity="0.8"/>
</svg>
SVG
rsvg-convert -w 128 -h 128 "$work/star.svg" -o "$out/ui_star.png"

# Sixteen wedges round the middle, faded out towards the rim.
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="-256 -256 512 512">'
  echo '<defs><radialGradient id="fade" gradientUnits="userSpaceOnUse" cx="0" cy="0" r="256">'
  echo '<stop offset="0.1" stop-color="#fff" stop-opacity="1"/><stop offset="1" stop-color="#fff" stop-opacity="0"/>'
  echo '</radialGradient></defs><g fill="url(#fade)">'
  for i in $(seq 0 15); do
    echo "<path d=\"M0 0 L-30 -256 L30 -256 Z\" transform=\"rotate($((i * 360 / 16)))\"/>"
  done
  echo '</g></svg>'
} >"$work/rays.svg"
rsvg-convert -w 512 -h 512 "$work/rays.svg" -o "$out/ui_rays.png"
rsvg-convert -w 256 -h 256 "$root/assets/icons/popfield.svg" -o "$out/ui_logo.png"
for f in ui_star.png ui_rays.png ui_logo.png; do
  echo "$out/$f ($(stat -c %s "$out/$f") bytes)"
done
