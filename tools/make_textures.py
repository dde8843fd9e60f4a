#!/usr/bin/env python3
"""Generates the game's textures into assets/textures/ (Python 3 standard library only).

- splashes.png (512 x 512): four 256 x 256 white paint splashes, two by two, with soft edges in
  the alpha channel; the game tints them with the stage colour, so the colour channels stay white
  everywhere (no dark fringe where filtering mixes in transparent texels).
- logo.png (512 x 256): the game's name in rounded strokes, white with a dark outline and a
  soft shadow, with three balloons, on a transparent background.
- cheer_great/super/wow/nice.png (512 x 192): the celebration words shown when a sub-stage is
  cleared, coloured letters with a white rim and a dark outline; cheer_onedart.png the same for a
  clear made with a single dart, with a dart flying over the words.
- ui_round.png (96 x 96): the interface's one panel and button shape, a white rounded rectangle
  with a darker lip along its bottom and a soft drop shadow; the game tints it and draws it
  nine-sliced (borders 40, 40, 40, 44), so the corners keep their radius at any size.
- ui_disc.png (64 x 64): the same look as a disc (switch knobs, stage markers).
- hint_hand.png (128 x 160): a hand pointing up with its index finger, white with a dark
  outline and a soft shadow, for the first stage's throw hint; the fingertip's centre is at
  (52, 19), which the game uses as the picture's pivot so that the tip lands where it points.
- ui_ring.png (128 x 128): a white ring edged in a dark line on both sides, so that, tinted, it
  reads on every stage colour and on a dark balloon alike (the marks on balloons to spare).

The output is deterministic: running the script again writes the same bytes.

Usage: tools/make_textures.py [OUTPUT_DIR]   (default: assets/textures next to this script)
"""

import math
import os
import random
import struct
import sys
import zlib


def write_png(path, width, height, rgba):
    """Writes 8-bit RGBA rows (a bytes-like of width * height * 4) as a PNG file."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = width * 4
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        raw += rgba[y * stride:(y + 1) * stride]
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def smoothstep(edge0, edge1, x):
    t = min(max((x - edge0) / (edge1 - edge0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def splash(seed, size=256):
    """A blob with a wavy rim, a few spikes and droplets around it; returns RGBA bytes."""
    rng = random.Random(seed)
    centre = size / 2
    radius = size * 0.27
    waves = [(k, rng.uniform(0.02, 0.09) / (1 + k * 0.15), rng.uniform(0, 2 * math.pi))
             for k in range(3, 10)]
    spikes = [(rng.uniform(0, 2 * math.pi), rng.uniform(0.15, 0.35), rng.uniform(0.12, 0.22))
              for _ in range(rng.randint(4, 7))]
    drops = []
    for _ in range(rng.randint(5, 9)):
        angle = rng.uniform(0, 2 * math.pi)
        distance = radius * rng.uniform(1.3, 1.55)
        drops.append((centre + math.cos(angle) * distance, centre + math.sin(angle) * distance,
                      rng.uniform(4, 11)))
    soft = 2.5  # pixels of soft edge

    def rim(theta):
        r = 1.0
        for k, amplitude, phase in waves:
            r += amplitude * math.sin(k * theta + phase)
        for angle, reach, width in spikes:
            gap = math.atan2(math.sin(theta - angle), math.cos(theta - angle))
            r += reach * math.exp(-(gap / width) ** 2)
        return radius * r

    rims = [rim(2 * math.pi * i / 720) for i in range(720)]
    pixels = bytearray(size * size * 4)
    for y in range(size):
        for x in range(size):
            dx, dy = x + 0.5 - centre, y + 0.5 - centre
            distance = math.hypot(dx, dy)
            theta = math.atan2(dy, dx) % (2 * math.pi)
            edge = rims[int(theta / (2 * math.pi) * 720) % 720]
            alpha = 1.0 - smoothstep(edge - soft, edge + soft, distance)
            for px, py, pr in drops:
                d = math.hypot(x + 0.5 - px, y + 0.5 - py)
                alpha = max(alpha, 1.0 - smoothstep(pr - soft, pr + soft, d))
            i = (y * size + x) * 4
            pixels[i:i + 4] = bytes((255, 255, 255, int(round(alpha * 255))))
    return pixels


# Strokes of the capital letters in a 60 x 100 box (x right, y down), as polylines.
def _arc(cx, cy, rx, ry, start, end, steps):
    return [(cx + rx * math.cos(start + (end - start) * i / steps),
             cy + ry * math.sin(start + (end - start) * i / steps)) for i in range(steps + 1)]


LETTERS = {
    "P": ([[(0, 100), (0, 0), (28, 0)] + _arc(28, 25, 24, 25, -math.pi / 2, math.pi / 2, 10)
           + [(0, 50)]], 60),
    "O": ([_arc(30, 50, 30, 50, 0, 2 * math.pi, 28)], 66),
    "F": ([[(50, 0), (0, 0), (0, 100)], [(0, 48), (40, 48)]], 54),
    "I": ([[(8, 0), (8, 100)]], 22),
    "E": ([[(50, 0), (0, 0), (0, 100), (50, 100)], [(0, 50), (42, 50)]], 56),
    "L": ([[(0, 0), (0, 100), (48, 100)]], 52),
    "D": ([[(0, 0), (0, 100), (18, 100)] + _arc(18, 50, 40, 50, math.pi / 2, -math.pi / 2, 16)
           + [(0, 0)]], 64),
    "G": ([_arc(32, 50, 32, 50, -0.35 * math.pi, -2.0 * math.pi + 0.1, 26) + [(64, 55), (38, 55)]], 70),
    "R": ([[(0, 100), (0, 0), (28, 0)] + _arc(28, 25, 24, 25, -math.pi / 2, math.pi / 2, 10)
           + [(0, 50)], [(24, 50), (54, 100)]], 62),
    "A": ([[(0, 100), (30, 0), (60, 100)], [(12, 64), (48, 64)]], 64),
    "T": ([[(0, 0), (56, 0)], [(28, 0), (28, 100)]], 58),
    "N": ([[(0, 100), (0, 0), (52, 100), (52, 0)]], 60),
    "C": ([_arc(32, 50, 32, 50, -0.3 * math.pi, -1.7 * math.pi, 24)], 64),
    "S": ([_arc(28, 25, 26, 25, -0.1 * math.pi, -1.5 * math.pi, 12)
           + _arc(28, 75, 28, 25, -0.5 * math.pi, 0.9 * math.pi, 14)], 60),
    "U": ([[(0, 0), (0, 70)] + _arc(28, 70, 28, 30, math.pi, 0, 12) + [(56, 0)]], 62),
    "W": ([[(0, 0), (16, 100), (36, 30), (56, 100), (72, 0)]], 76),
    "!": ([[(6, 0), (6, 66)], [(6, 98), (6, 100)]], 14),
    " ": ([], 18),
}


def composite(layers):
    """Lays (colour, alpha) layers over each other from the back ("over" each time) onto a clear
    white pixel; returns its RGBA bytes."""
    r = g = b = 255.0
    a = 0.0
    for color, alpha in layers:
        if alpha <= 0:
            continue
        out = alpha + a * (1 - alpha)
        r = (color[0] * alpha + r * a * (1 - alpha)) / out
        g = (color[1] * alpha + g * a * (1 - alpha)) / out
        b = (color[2] * alpha + b * a * (1 - alpha)) / out
        a = out
    return bytes((int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))))


def stroke_distances(text, width, height, scale, gap, baseline, reach):
    """Each pixel's distance to the nearest stroke of `text`, laid out centred on the width."""
    total = sum(LETTERS[c][1] for c in text) * scale + gap * (len(text) - 1)
    left = (width - total) / 2
    top = baseline - 50 * scale
    segments = []
    x = left
    for c in text:
        strokes, advance = LETTERS[c]
        for line in strokes:
            points = [(x + px * scale, top + py * scale) for px, py in line]
            segments += list(zip(points, points[1:]))
        x += advance * scale + gap

    far = 1e9
    distance = [far] * (width * height)
    for (ax, ay), (bx, by) in segments:
        x0, x1 = int(max(min(ax, bx) - reach, 0)), int(min(max(ax, bx) + reach + 1, width))
        y0, y1 = int(max(min(ay, by) - reach, 0)), int(min(max(ay, by) + reach + 1, height))
        vx, vy = bx - ax, by - ay
        length2 = vx * vx + vy * vy or 1e-9
        for py in range(y0, y1):
            row = py * width
            for px in range(x0, x1):
                wx, wy = px + 0.5 - ax, py + 0.5 - ay
                t = min(max((wx * vx + wy * vy) / length2, 0.0), 1.0)
                d = math.hypot(wx - vx * t, wy - vy * t)
                if d < distance[row + px]:
                    distance[row + px] = d
    return distance, top


def logo(width=512, height=256):
    half_stroke = 9.0
    outline = 5.0
    distance, top = stroke_distances("POPFIELD", width, height, 0.72, 13, 150,
                                     half_stroke + outline + 3)

    balloons = [(112, 58, 22, (236, 72, 88)), (256, 44, 24, (255, 196, 40)), (400, 58, 22, (40, 190, 200))]
    ink = (38, 52, 96)
    pixels = bytearray(width * height * 4)
    for py in range(height):
        for px in range(width):
            # Layers from the back: shadow, outline, white letters, balloons.
            layers = []

            def over(color, alpha):
                layers.append((color, alpha))

            sx, sy = px - 4, py - 6
            if 0 <= sx < width and 0 <= sy < height:
                d = distance[sy * width + sx]
                over((0, 0, 0), 0.3 * (1 - smoothstep(half_stroke + outline - 2, half_stroke + outline + 4, d)))
            d = distance[py * width + px]
            over(ink, 1 - smoothstep(half_stroke + outline - 0.7, half_stroke + outline + 0.7, d))
            over((255, 255, 255), 1 - smoothstep(half_stroke - 0.7, half_stroke + 0.7, d))
            for bx, by, br, color in balloons:
                bd = math.hypot(px + 0.5 - bx, (py + 0.5 - by) * 0.9)
                over(ink, 1 - smoothstep(br + 2.3, br + 3.7, bd))
                shine = max(0.0, 1 - math.hypot(px + 0.5 - (bx - br * 0.35), py + 0.5 - (by - br * 0.4)) / (br * 0.45))
                shaded = tuple(min(255, c + 110 * shine) for c in color)
                over(shaded, 1 - smoothstep(br - 0.7, br + 0.7, bd))
                # The string hangs from the knot towards the letters.
                if by + br < py < top - 4:
                    sway = bx + 3 * math.sin((py - by) * 0.25)
                    over(ink, 1 - smoothstep(0.6, 1.6, abs(px + 0.5 - sway)))
            i = (py * width + px) * 4
            pixels[i:i + 4] = composite(layers)
    return pixels


def cheer(text, fill, width=512, height=192):
    """A celebration word: bold letters in `fill` with a white rim, a dark outline and a shadow."""
    half_stroke = 11.0
    rim = 4.0
    outline = 5.0
    scale = min(1.0, (width - 40) / (sum(LETTERS[c][1] for c in text) + 16 * (len(text) - 1)))
    distance, _ = stroke_distances(text, width, height, scale, 16 * scale, height / 2 + 4,
                                   half_stroke + rim + outline + 4)
    ink = (38, 52, 96)
    pixels = bytearray(width * height * 4)
    for py in range(height):
        for px in range(width):
            layers = []
            sx, sy = px - 5, py - 7
            if 0 <= sx < width and 0 <= sy < height:
                d = distance[sy * width + sx]
                layers.append(((0, 0, 0), 0.3 * (1 - smoothstep(half_stroke + rim + outline - 2,
                                                                half_stroke + rim + outline + 4, d))))
            d = distance[py * width + px]
            edge = half_stroke + rim + outline
            layers.append((ink, 1 - smoothstep(edge - 0.7, edge + 0.7, d)))
            layers.append(((255, 255, 255), 1 - smoothstep(half_stroke + rim - 0.7, half_stroke + rim + 0.7, d)))
            # A lighter top half on the fill, like a glossy sticker.
            gloss = 0.35 * (1 - smoothstep(height * 0.35, height * 0.55, py))
            shade = tuple(min(255, int(c + (255 - c) * gloss)) for c in fill)
            layers.append((shade, 1 - smoothstep(half_stroke - 0.7, half_stroke + 0.7, d)))
            i = (py * width + px) * 4
            pixels[i:i + 4] = composite(layers)
    return pixels


CHEERS = [("great", "GREAT!", (255, 182, 39)), ("super", "SUPER!", (46, 196, 182)),
          ("wow", "WOW!", (236, 72, 88)), ("nice", "NICE!", (123, 201, 80))]


def one_dart(width=512, height=192):
    """The best play's picture: "ONE DART!" in gold, with a dart streaking over the words."""
    pixels = cheer("ONE DART!", (255, 196, 40), width, height)
    ink = (38, 52, 96)
    # The dart: a shaft from the upper left to the upper right with a tip and three flights.
    x0, y0, x1, y1 = 40.0, 30.0, 470.0, 12.0
    for py in range(0, 60):
        for px in range(width):
            t = min(max(((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) /
                        ((x1 - x0) ** 2 + (y1 - y0) ** 2), 0.0), 1.0)
            cx, cy = x0 + t * (x1 - x0), y0 + t * (y1 - y0)
            d = math.hypot(px - cx, py - cy)
            shaft = 1 - smoothstep(2.2, 3.4, d)
            tip = 1 - smoothstep(4.0, 6.0, d) if t > 0.93 else 0.0
            flight = (1 - smoothstep(7.0, 9.0, d)) if t < 0.12 else 0.0
            alpha = max(shaft, tip, flight)
            if alpha <= 0:
                continue
            colour = (236, 72, 88) if t < 0.12 else ink
            i = (py * width + px) * 4
            under = pixels[i:i + 4]
            a0 = under[3] / 255.0
            out_a = alpha + a0 * (1 - alpha)
            rgb = [int((colour[k] * alpha + under[k] * a0 * (1 - alpha)) / out_a + 0.5) for k in range(3)]
            pixels[i:i + 4] = bytes(rgb + [int(out_a * 255 + 0.5)])
    return pixels


def rounded_shape(width, height, radius, inset, lip, shadow, slope=0.7):
    """A white rounded shape with a grey lip along its bottom and a soft drop shadow below it, on
    a clear background (RGBA bytes). `inset` is (left, top, right, bottom) of the shape in the
    picture; a radius of half the smaller side gives a disc."""
    left, top, right, bottom = inset[0], inset[1], width - inset[2], height - inset[3]
    pixels = bytearray(width * height * 4)

    def distance(px, py, dy=0.0):
        # Signed distance to the rounded rectangle (negative inside).
        cx = min(max(px, left + radius), right - radius)
        cy = min(max(py - dy, top + radius), bottom - radius)
        return math.hypot(px - cx, py - dy - cy) - radius

    for py in range(height):
        for px in range(width):
            x, y = px + 0.5, py + 0.5
            layers = [((0, 0, 0), 0.3 * (1 - smoothstep(-3.0, 5.0, distance(x, y, shadow))))]
            d = distance(x, y)
            # The lip: the shape's own outline raised by `lip`, so the band below it is the
            # shape's thickness seen from the front; a faint rim keeps light shapes apart from
            # light backgrounds.
            face = distance(x, y + lip)
            inside = 1 - smoothstep(-slope, slope, d)
            layers.append(((196, 200, 210), inside))
            layers.append(((255, 255, 255), inside * (1 - smoothstep(-slope, slope, face))))
            i = (py * width + px) * 4
            pixels[i:i + 4] = composite(layers)
    return pixels


def _capsule(px, py, ax, ay, bx, by, radius):
    """Signed distance from (px, py) to a capsule of `radius` around the segment a-b."""
    vx, vy = bx - ax, by - ay
    t = min(max(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy or 1e-9), 0.0), 1.0)
    return math.hypot(px - ax - vx * t, py - ay - vy * t) - radius


def pointing_hand(width=128, height=160):
    """A hand pointing up: the index finger raised, three fingers curled on the palm, the thumb
    along its side; white, outlined in the interface's ink, with a soft shadow below right."""
    ink = (38, 52, 96)
    outline = 5.0
    parts = [
        (52, 19, 52, 80, 12.0),     # index finger, tip at (52, 19)
        (74, 70, 74, 92, 11.5),     # middle finger, curled
        (94, 76, 94, 96, 10.5),     # ring finger, curled
        (110, 84, 110, 100, 9.0),   # little finger, curled
        (34, 100, 20, 78, 10.5),    # thumb, along the side
        (64, 104, 86, 112, 26.0),   # palm
        (70, 124, 78, 134, 20.0),   # wrist
    ]

    def distance(x, y):
        return min(_capsule(x, y, *part) for part in parts)

    pixels = bytearray(width * height * 4)
    for py in range(height):
        for px in range(width):
            x, y = px + 0.5, py + 0.5
            d = distance(x, y)
            shadow = 0.28 * (1 - smoothstep(-2.0, 6.0, distance(x - 4, y - 5) - outline))
            layers = [((0, 0, 0), shadow)]
            layers.append((ink, 1 - smoothstep(outline - 0.8, outline + 0.8, d)))
            # The creases between the curled fingers, drawn in ink over the white.
            face = 1 - smoothstep(-0.8, 0.8, d)
            crease = min(abs(x - 63.0), abs(x - 84.5), abs(x - 102.5))
            if 72 < y < 94 and crease < 1.4:
                face *= 0.25
            layers.append(((255, 255, 255), face))
            i = (py * width + px) * 4
            pixels[i:i + 4] = composite(layers)
    return pixels


def ring(size, radius, width, rim):
    """A white ring of the given centre-line radius and band width, with a dark line of `rim`
    pixels along both of its edges, on a clear background (RGBA bytes)."""
    pixels = bytearray(size * size * 4)
    centre = size / 2
    half = width / 2
    for py in range(size):
        for px in range(size):
            off = abs(math.hypot(px + 0.5 - centre, py + 0.5 - centre) - radius)
            layers = [((24, 16, 32), 0.85 * (1 - smoothstep(half + rim - 0.8, half + rim + 0.8, off))),
                      ((255, 255, 255), 1 - smoothstep(half - 0.8, half + 0.8, off))]
            i = (py * size + px) * 4
            pixels[i:i + 4] = composite(layers)
    return pixels


def splash_sheet():
    """The four splashes side by side, two by two, so that the game draws them from one texture
    (sprites.json names each one's quarter). Each blob keeps a clear margin of 20 pixels or more,
    so that filtering never mixes in a neighbour."""
    size = 256
    sheet = bytearray(2 * size * 2 * size * 4)
    for index in range(4):
        pixels = splash(seed=(index + 1) * 7919)
        left, top = (index % 2) * size, (index // 2) * size
        for y in range(size):
            row = ((top + y) * 2 * size + left) * 4
            sheet[row:row + size * 4] = pixels[y * size * 4:(y + 1) * size * 4]
    return sheet


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "textures")
    os.makedirs(out_dir, exist_ok=True)
    write_png(os.path.join(out_dir, "splashes.png"), 512, 512, splash_sheet())
    write_png(os.path.join(out_dir, "logo.png"), 512, 256, logo())
    for name, text, fill in CHEERS:
        write_png(os.path.join(out_dir, "cheer_%s.png" % name), 512, 192, cheer(text, fill))
    write_png(os.path.join(out_dir, "cheer_onedart.png"), 512, 192, one_dart())
    write_png(os.path.join(out_dir, "ui_round.png"), 96, 96,
              rounded_shape(96, 96, 30, (4, 2, 4, 10), 7, 6))
    write_png(os.path.join(out_dir, "ui_disc.png"), 64, 64,
              rounded_shape(64, 64, 28, (4, 2, 4, 6), 4, 3))
    write_png(os.path.join(out_dir, "hint_hand.png"), 128, 160, pointing_hand())
    write_png(os.path.join(out_dir, "ui_ring.png"), 128, 128, ring(128, 54, 10, 3))


if __name__ == "__main__":
    main()
