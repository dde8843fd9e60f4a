#!/usr/bin/env bash
# Makes the cross-promotion clips and their poster pictures in assets/videos/: a few seconds of
# a made-up little game each (tools/make_promo_frames.py draws the pictures: a pebble circling a
# planet, lanterns sliding down lanes, a kite looping over hills), 270 x 480 portrait, VP9 in
# WebM at 30 frames per second with a key frame every second and a quiet Opus sound track that
# the game never plays. The game decodes them with libvpx (desktop) or the browser's own decoder
# (the browser build), so the one file plays in both. The results are committed, so building and
# testing need no ffmpeg program; run this again only to change them (the same bytes each run).
# Needs python3, the ffmpeg program (with libvpx and libopus) and DejaVu Sans Bold
# (fonts-dejavu-core).
# Usage: tools/make_promo_clips.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/assets/videos"
font="/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
command -v ffmpeg >/dev/null || { echo "make_promo_clips: needs ffmpeg (apt-get install ffmpeg)" >&2; exit 1; }
[[ -f "$font" ]] || { echo "make_promo_clips: needs $font (fonts-dejavu-core)" >&2; exit 1; }
mkdir -p "$out"

seconds=4
size=270x480
frames="$(mktemp)"
trap 'rm -f "$frames"' EXIT

# name, tone of the quiet sound track (Hz), quality (VP9's constant quality level: higher is
# smaller; each clip's is chosen to keep it at 25-35 KB without visible blocks at tile size, so
# that the browser's first visit stays under 2 MB)
clips=(
  "promo_orbit|440|60"
  "promo_lanes|523|63"
  "promo_kite|659|62"
)

for entry in "${clips[@]}"; do
  IFS='|' read -r name tone quality <<<"$entry"
  python3 "$root/tools/make_promo_frames.py" "$name" >"$frames"
  ffmpeg -hide_banner -loglevel error -y \
    -f rawvideo -pix_fmt rgb24 -s "$size" -r 30 -i "$frames" \
    -f lavfi -i "sine=frequency=${tone}:sample_rate=22050:duration=${seconds},volume=0.05" \
    -map 0:v -map 1:a \
    -c:v libvpx-vp9 -crf "$quality" -b:v 0 -deadline best -cpu-used 0 -threads 1 -row-mt 0 \
    -pix_fmt yuv420p -g 30 \
    -c:a libopus -b:a 6k -ac 1 -shortest -map_metadata -1 \
    -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
    "$out/$name.webm"
  # The poster: the picture one second in, for the advert stand-in and for loading, in 256
  # colours (half the bytes of full colour, no difference seen at the advert's size).
  ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt rgb24 -s "$size" -r 30 -i "$frames" \
    -vf "select=eq(n\\,30),split[a][b];[a]palettegen=max_colors=256:stats_mode=full[p];[b][p]paletteuse=dither=sierra2_4a" \
    -frames:v 1 -map_metadata -1 -fflags +bitexact -flags:v +bitexact \
    "$out/$name.png"
  echo "$out/$name.webm ($(stat -c %s "$out/$name.webm") bytes), $name.png ($(stat -c %s "$out/$name.png") bytes)"
done
