#!/usr/bin/env python3
"""Stages the assets folder as the browser build ships it, into a folder the page's data package
is made from.

Every byte in the package is downloaded on a player's first visit, so:
- the sounds the clip list (sounds.json) names are encoded as Ogg Vorbis (oggenc, from Debian's
  vorbis-tools) and the list names the encoded files; the engine's sound loader reads either kind,
  so the levels and the mix are those of the WAV sources (the encoder keeps a file's level; the
  loudness of each sound is checked against its source by tests/tools/web/test_pack_assets.py);
- the fonts keep the glyphs of the scripts the game writes in (Latin, Greek, Cyrillic, and the
  punctuation, arrows and symbols around them; the game's texts use nothing else, and a glyph a
  font lacks is drawn as its stand-in, as on the desktop for scripts its font lacks) without
  hinting, which the game's rasteriser does not read (fontTools, from python3-fonttools);
- the folders the browser build never loads are left out (the desktop's application icons: the
  page's own icons are made by pwa.py from the scalable one);
- everything else is copied as it is.
The output is the same for the same input (each Ogg stream gets a serial number made from its
name, not a random one), so two builds of one commit ship the same package.

Usage: pack_assets.py ASSETS OUT [--quality Q]
  ASSETS  the source assets folder; OUT is made anew (its old content removed)
"""

import argparse
import hashlib
import json
import pathlib
import shutil
import subprocess
import sys

# Folders of the assets the browser build does not load (relative to the assets folder).
NOT_SHIPPED = {"icons"}
CLIP_LIST = "sounds.json"
# The code points the shipped fonts keep.
FONT_UNICODES = "U+0000-052F,U+1E00-1EFF,U+2000-23FF,U+2460-27BF,U+FFFD"
# oggenc's quality scale (-1..10); 3 is about 50 kbit/s for the game's mono effects, and the
# decoded sounds stay within a fraction of a decibel of their sources.
DEFAULT_QUALITY = 3


def fail(message):
    print(f"pack_assets: {message}", file=sys.stderr)
    sys.exit(1)


def serial_of(name):
    """A stream serial number fixed by the file's name."""
    return int.from_bytes(hashlib.sha256(name.encode()).digest()[:4], "big") & 0x7FFFFFFF


def encode(source, target, name, quality):
    command = ["oggenc", "--quiet", "--quality", str(quality), "--serial", str(serial_of(name)),
               "--output", str(target), str(source)]
    try:
        subprocess.run(command, check=True, stdin=subprocess.DEVNULL)
    except FileNotFoundError:
        fail("oggenc not found; run tools/setup.sh web (it installs vorbis-tools)")
    except subprocess.CalledProcessError as error:
        fail(f"{source}: oggenc failed (exit code {error.returncode})")


def subset_font(source, target):
    arguments = [str(source), f"--unicodes={FONT_UNICODES}", "--no-hinting",
                 "--layout-features=*", f"--output-file={target}"]
    # Debian's module lives with Debian's interpreter, which may not be the one running this.
    for python in dict.fromkeys([sys.executable, "/usr/bin/python3"]):
        done = subprocess.run([python, "-m", "fontTools.subset", *arguments],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if done.returncode == 0 and target.is_file():
            return
        if "No module named" not in done.stderr:
            fail(f"{source}: the font subsetter failed: {done.stderr.strip()}")
    fail("fontTools not found; run tools/setup.sh web (it installs python3-fonttools)")


def pack(assets, out, quality):
    if not (assets / CLIP_LIST).is_file():
        fail(f"{assets / CLIP_LIST}: missing")
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    try:
        clips = json.loads((assets / CLIP_LIST).read_text(encoding="utf-8"))
        entries = clips["sounds"]
    except (ValueError, KeyError, TypeError) as error:
        fail(f"{assets / CLIP_LIST}: cannot be read ({error})")
    encoded = {}  # source path relative to the assets folder -> encoded one
    for entry in entries:
        relative = entry.get("file", "") if isinstance(entry, dict) else ""
        if relative.endswith(".wav") and (assets / relative).is_file():
            encoded[relative] = relative[: -len(".wav")] + ".ogg"

    for source in sorted(assets.rglob("*")):
        relative = source.relative_to(assets)
        if relative.parts[0] in NOT_SHIPPED or source.is_dir():
            continue
        key = relative.as_posix()
        if key == CLIP_LIST:
            continue
        target = out / relative
        target.parent.mkdir(parents=True, exist_ok=True)
        if key in encoded:
            encode(source, out / encoded[key], key, quality)
        elif source.suffix == ".ttf":
            subset_font(source, target)
        else:
            shutil.copyfile(source, target)

    for entry in entries:
        if isinstance(entry, dict) and entry.get("file") in encoded:
            entry["file"] = encoded[entry["file"]]
    (out / CLIP_LIST).write_text(json.dumps(clips, indent=2) + "\n", encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("assets", type=pathlib.Path)
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--quality", type=float, default=DEFAULT_QUALITY)
    args = parser.parse_args()
    pack(args.assets, args.out, args.quality)


if __name__ == "__main__":
    main()
