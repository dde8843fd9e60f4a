#!/usr/bin/env bash
# Makes the cross-promotion clips and their poster pictures in assets/videos/: a few seconds of
# a made-up game each (a title, a coloured field, shapes that move), 270 x 480 portrait, VP9 in
# WebM at 30 frames per second with a quiet Opus sound track that the game never plays. The game
# decodes them with libvpx (desktop) or the browser's own decoder (the browser build), so the one
# file plays in both. The results are committed, so building and testing need no ffmpeg program;
# run this again only to change them.
# Needs the ffmpeg program (with libvpx and libopus) and DejaVu Sans (fonts-dejavu-core).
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

# name, title, background, shape colour, tone (Hz)
clips=(
  "promo_orbit|ORBIT PEBBLE|0x1d3557|0xf1c40f|440"
  "promo_lanes|LANTERN LANES|0x6a1b4d|0x4dd0e1|523"
  "promo_kite|KITE DRIFT|0x1b5e20|0xff7043|659"
)

for entry in "${clips[@]}"; do
  IFS='|' read -r name title background shape tone <<<"$entry"
  # A box circling the field, a bar sweeping across, and the title with a bouncing "PLAY NOW"
  # line. The moving shapes are overlaid sources: an overlay places its input anew every frame
  # (eval=frame), where a drawn box's position is fixed when the filter starts.
  video="color=c=${background}:s=${size}:r=30:d=${seconds}[field];
color=c=${shape}:s=60x60:r=30:d=${seconds}[box];
color=c=white@0.8:s=60x16:r=30:d=${seconds},format=rgba[bar];
[field][box]overlay=eval=frame:x='135+90*cos(2*PI*t/${seconds})-30':y='240+90*sin(2*PI*t/${seconds})-30'[orbit];
[orbit][bar]overlay=eval=frame:x='mod(t*140,330)-60':y=400,format=yuv420p,
drawtext=fontfile=${font}:text='${title}':fontcolor=white:fontsize=26:x=(w-text_w)/2:y=60,
drawtext=fontfile=${font}:text='PLAY NOW':fontcolor=${shape}:fontsize=20:x=(w-text_w)/2:y='440-abs(8*sin(2*PI*t))'[video]"
  ffmpeg -hide_banner -loglevel error -y \
    -filter_complex "${video//$'\n'/}" \
    -f lavfi -i "sine=frequency=${tone}:sample_rate=22050:duration=${seconds},volume=0.05" \
    -map "[video]" -map 0:a \
    -c:v libvpx-vp9 -crf 40 -b:v 0 -deadline best -cpu-used 0 -threads 1 -row-mt 0 \
    -pix_fmt yuv420p -g 30 \
    -c:a libopus -b:a 12k -ac 1 -shortest -map_metadata -1 \
    -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
    "$out/$name.webm"
  # The poster: the picture one second in, for the advert stand-in and for loading.
  ffmpeg -hide_banner -loglevel error -y -ss 1 -i "$out/$name.webm" -frames:v 1 -map_metadata -1 \
    "$out/$name.png"
  echo "$out/$name.webm ($(stat -c %s "$out/$name.webm") bytes), $name.png ($(stat -c %s "$out/$name.png") bytes)"
done
