#!/usr/bin/env python3
"""Makes the browser build installable and playable offline: writes, into the page's folder, the
web app manifest, the icons (rendered from the application icon's SVG with rsvg-convert) and the
service worker, which caches this build's files under a version key made from their contents.

The version key is the first 16 hex digits of a SHA-256 over the cached files' names and bytes,
so any change to the program, the assets or the page gives a new key, a new worker script, and
so a new cache that replaces the old one; an unchanged build keeps its key and its cache. The
packaging tool writes a random id of the asset package into the loader at every link; it is
replaced here by one made from the package's bytes, so that two builds of the same sources serve
the same files (and players keep their cache across a deploy of an unchanged build).

The page is told the sizes of the two large files it loads (its progress bar follows the bytes
against them): the JSON of its <script id="popfield-sizes"> element.

Usage: pwa.py DIST ICON.svg WORKER_TEMPLATE.js
"""

import hashlib
import json
import pathlib
import re
import shutil
import subprocess
import sys

NAME = "popfield"
# The page is black behind the canvas; the splash screen shows the icon on its playfield blue.
THEME_COLOUR = "#000000"
BACKGROUND_COLOUR = "#2f7fd8"
ICONS = [  # (file, size, purpose)
    ("icon-192.png", 192, "any"),
    ("icon-512.png", 512, "any"),
    ("icon-maskable-512.png", 512, "maskable"),
]
# The home-screen icon a phone's WebKit takes (<link rel="apple-touch-icon">): full bleed, since
# it rounds the corners itself and shows transparency as black.
TOUCH_ICON = ("apple-touch-icon.png", 180)
LOADER = "popfield.js"
PACKAGE = "popfield.data"
SIZED = ["popfield.wasm", PACKAGE]
# What a visit loads, in the order the page asks for it; the worker caches all of it.
BUILD_FILES = ["index.html", "popfield.js", "popfield.wasm", "popfield.data"]
MANIFEST = "manifest.webmanifest"
WORKER = "sw.js"


def fail(message):
    print(f"pwa.py: {message}", file=sys.stderr)
    sys.exit(1)


def maskable_svg(icon_svg):
    """The icon inside the safe circle of a maskable icon (80% of the side), on a background
    that fills the whole square, since a launcher may crop it to any shape."""
    inner = re.sub(r"<\?xml[^>]*\?>", "", icon_svg)
    inner = re.sub(r"<!--.*?-->", "", inner, flags=re.S).strip()
    # The icon's own root element becomes a nested picture placed in the middle.
    inner = re.sub(r"<svg\b[^>]*>", '<svg x="51.2" y="51.2" width="409.6" height="409.6" '
                   'viewBox="0 0 512 512">', inner, count=1)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" '
            'viewBox="0 0 512 512">'
            '<defs><linearGradient id="bleed" x1="0" y1="0" x2="0" y2="1">'
            '<stop offset="0" stop-color="#5ec8f2"/><stop offset="1" stop-color="#2f7fd8"/>'
            '</linearGradient></defs>'
            '<rect width="512" height="512" fill="url(#bleed)"/>' + inner + "</svg>")


def render(svg_text, size, out):
    result = subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                             "--format", "png", "--output", str(out)],
                            input=svg_text.encode(), capture_output=True)
    if result.returncode != 0:
        fail(f"rsvg-convert could not render {out.name}: {result.stderr.decode().strip()}")


def write_if_changed(path, text):
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def steady_package_id(dist):
    """The loader with the asset package's id made from the package's bytes (UUID-shaped)."""
    loader = dist / LOADER
    text = loader.read_text()
    digest = hashlib.sha256((dist / PACKAGE).read_bytes()).hexdigest()
    steady = f"{digest[:8]}-{digest[8:12]}-{digest[12:16]}-{digest[16:20]}-{digest[20:32]}"
    text, count = re.subn(r'"package_uuid":\s*"[^"]*"', f'"package_uuid":"{steady}"', text)
    if count > 1:
        fail(f"{loader} names more than one asset package")
    write_if_changed(loader, text)


def tell_sizes(dist):
    """The page's sizes element filled in with the large files' sizes in bytes."""
    page = dist / "index.html"
    text = page.read_text()
    sizes = json.dumps({name: (dist / name).stat().st_size for name in SIZED})
    text, count = re.subn(r'(<script type="application/json" id="popfield-sizes">)[^<]*(</script>)',
                          lambda m: m[1] + sizes + m[2], text)
    if count != 1:
        fail(f"{page} has no <script type=\"application/json\" id=\"popfield-sizes\">")
    write_if_changed(page, text)


def main():
    if len(sys.argv) != 4:
        fail("usage: pwa.py DIST ICON.svg WORKER_TEMPLATE.js")
    dist, icon, template = (pathlib.Path(a) for a in sys.argv[1:])
    if shutil.which("rsvg-convert") is None:
        fail("rsvg-convert not found (Debian's librsvg2-bin); run tools/setup.sh web")
    for name in BUILD_FILES:
        if not (dist / name).is_file():
            fail(f"{dist / name} is missing; build the page first")

    steady_package_id(dist)
    tell_sizes(dist)

    icon_svg = icon.read_text()
    for name, size, purpose in ICONS:
        render(maskable_svg(icon_svg) if purpose == "maskable" else icon_svg, size, dist / name)
    render(maskable_svg(icon_svg), TOUCH_ICON[1], dist / TOUCH_ICON[0])

    manifest = {
        "name": NAME,
        "short_name": NAME,
        "description": "Throw darts, pop balloons.",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "theme_color": THEME_COLOUR,
        "background_color": BACKGROUND_COLOUR,
        "icons": [{"src": name, "sizes": f"{size}x{size}", "type": "image/png", "purpose": purpose}
                  for name, size, purpose in ICONS],
    }
    write_if_changed(dist / MANIFEST, json.dumps(manifest, indent=2) + "\n")

    cached = BUILD_FILES + [MANIFEST] + [name for name, _, _ in ICONS] + [TOUCH_ICON[0]]
    digest = hashlib.sha256()
    for name in cached:
        digest.update(name.encode() + b"\0" + (dist / name).read_bytes() + b"\0")
    version = digest.hexdigest()[:16]
    worker = template.read_text()
    for key, value in (("@VERSION@", json.dumps(version)), ("@FILES@", json.dumps(cached))):
        if key not in worker:
            fail(f"{template} has no {key}")
        worker = worker.replace(key, value)
    write_if_changed(dist / WORKER, worker)
    print(f"pwa.py: build {version}, {len(cached)} files cached by {WORKER}")


if __name__ == "__main__":
    main()
