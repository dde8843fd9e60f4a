#!/usr/bin/env python3
"""Draws the pictures of one cross-promotion clip and writes them to standard output as raw
RGB frames (270 x 480, 8 bits a channel, 120 of them: 4 s at 30 frames per second) for
tools/make_promo_clips.sh to encode. Python 3 standard library only; the texts are rasterised
once by the ffmpeg program's text filter with DejaVu Sans Bold and composited here.

Each clip is a glimpse of a made-up little game whose motion loops seamlessly every 4 s:
- promo_orbit (ORBIT PEBBLE): a yellow pebble circling a planet on a starry navy sky, leaving a
  trail and picking up a gem each second, the score ticking up.
- promo_lanes (LANTERN LANES): glowing paper lanterns sliding down three lanes to a catch line,
  each caught with a flash, the score ticking up.
- promo_kite (KITE DRIFT): a kite looping over rolling hills with its tail and string, clouds
  drifting past, the distance ticking up.

The decoder's tests read a few fixed points, so every clip keeps them: the top left corner is
the clip's own flat colour (the bar its score stands in), and the moving hero, flat in its
middle, stands at (225, 240) at the start and at (135, 330) one second in (a quarter turn of a
circle of radius 90 round the middle of the picture).

The output is deterministic: the same bytes every run.

Usage: tools/make_promo_frames.py promo_orbit|promo_lanes|promo_kite > frames.rgb
"""

import math
import random
import subprocess
import sys

W, H = 270, 480
FPS = 30
SECONDS = 4
FRAMES = FPS * SECONDS
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
HUD = 44  # the height of the score bar along the top


def hex_rgb(value):
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Canvas:
    """An RGB picture as a bytearray, with blending that rounds the same way every run."""

    def __init__(self, base=None):
        self.px = bytearray(base) if base is not None else bytearray(W * H * 3)

    def copy(self):
        return Canvas(self.px)

    def fill_rect(self, x0, y0, x1, y1, colour):
        x0, x1 = max(0, int(x0)), min(W, int(x1))
        y0, y1 = max(0, int(y0)), min(H, int(y1))
        if x0 >= x1:
            return
        row = bytes(int(round(c)) for c in colour) * (x1 - x0)
        for y in range(y0, y1):
            i = (y * W + x0) * 3
            self.px[i:i + len(row)] = row

    def blend(self, x, y, colour, alpha):
        if alpha <= 0 or x < 0 or y < 0 or x >= W or y >= H:
            return
        if alpha > 1:
            alpha = 1
        i = (y * W + x) * 3
        p = self.px
        p[i] = int(p[i] + (colour[0] - p[i]) * alpha + 0.5)
        p[i + 1] = int(p[i + 1] + (colour[1] - p[i + 1]) * alpha + 0.5)
        p[i + 2] = int(p[i + 2] + (colour[2] - p[i + 2]) * alpha + 0.5)

    def add(self, x, y, colour, amount):
        """Adds light (a glow): brightens towards white without a hard edge."""
        if amount <= 0 or x < 0 or y < 0 or x >= W or y >= H:
            return
        i = (y * W + x) * 3
        p = self.px
        for c in range(3):
            p[i + c] = min(255, int(p[i + c] + colour[c] * amount + 0.5))

    def disc(self, cx, cy, r, colour, alpha=1.0):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                self.blend(x, y, colour, alpha * min(1.0, r - d + 0.5))

    def ellipse(self, cx, cy, rx, ry, colour, alpha=1.0):
        for y in range(int(cy - ry - 1), int(cy + ry + 2)):
            for x in range(int(cx - rx - 1), int(cx + rx + 2)):
                u, v = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
                d = (math.hypot(u, v) - 1) * min(rx, ry)
                self.blend(x, y, colour, alpha * min(1.0, 0.5 - d))

    def glow(self, cx, cy, r, colour, strength):
        for y in range(int(cy - r), int(cy + r + 1)):
            for x in range(int(cx - r), int(cx + r + 1)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / r
                if d < 1:
                    self.add(x, y, colour, strength * (1 - d) ** 2)

    def ring(self, cx, cy, r, width, colour, alpha=1.0):
        for y in range(int(cy - r - width), int(cy + r + width + 2)):
            for x in range(int(cx - r - width), int(cx + r + width + 2)):
                d = abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r)
                self.blend(x, y, colour, alpha * min(1.0, width / 2 - d + 0.5))

    def line(self, x0, y0, x1, y1, colour, width=1.0, alpha=1.0):
        """A segment `width` pixels thick, its edges smoothed over a pixel."""
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy or 1e-9
        for y in range(int(min(y0, y1) - width - 1), int(max(y0, y1) + width + 2)):
            for x in range(int(min(x0, x1) - width - 1), int(max(x0, x1) + width + 2)):
                px, py = x + 0.5 - x0, y + 0.5 - y0
                u = max(0.0, min(1.0, (px * dx + py * dy) / length2))
                d = math.hypot(px - u * dx, py - u * dy)
                if d < width / 2 + 0.5:
                    self.blend(x, y, colour, alpha * min(1.0, width / 2 - d + 0.5))

    def polygon(self, points, colour, alpha=1.0):
        """A convex polygon, its edges smoothed over a pixel (either way round)."""
        area = sum(points[k - 1][0] * points[k][1] - points[k][0] * points[k - 1][1]
                   for k in range(len(points)))
        if area < 0:
            points = points[::-1]
        edges = []
        for k in range(len(points)):
            (ax, ay), (bx, by) = points[k], points[(k + 1) % len(points)]
            length = math.hypot(bx - ax, by - ay) or 1e-9
            edges.append((ax, ay, (bx - ax) / length, (by - ay) / length))
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        for y in range(int(min(ys)) - 1, int(max(ys)) + 2):
            for x in range(int(min(xs)) - 1, int(max(xs)) + 2):
                px, py = x + 0.5, y + 0.5
                outside = max((px - ax) * dy - (py - ay) * dx for ax, ay, dx, dy in edges)
                self.blend(x, y, colour, alpha * min(1.0, 0.5 - outside))

    def stamp(self, mask, x0, y0, colour, alpha=1.0):
        mw, mh, data = mask
        for y in range(mh):
            for x in range(mw):
                a = data[y * mw + x]
                if a:
                    self.blend(x0 + x, y0 + y, colour, alpha * a / 255)

    def text(self, mask, cx, y0, colour, outline=None, shadow=None, alpha=1.0):
        """A text centred on cx with its top at y0, optionally with a dark outline and shadow."""
        mw = mask[0]
        x0 = int(round(cx - mw / 2))
        if shadow is not None:
            self.stamp(mask, x0, y0 + 2, shadow, 0.6 * alpha)
        if outline is not None:
            for dx, dy in ((-2, 0), (2, 0), (0, -2), (0, 2), (-1, -1), (1, 1), (-1, 1), (1, -1)):
                self.stamp(mask, x0 + dx, y0 + dy, outline, alpha)
        self.stamp(mask, x0, y0, colour, alpha)


_masks = {}


def text_mask(string, size):
    """The coverage of `string` in DejaVu Sans Bold at `size` pixels: (width, height, bytes),
    cropped to its ink. Rasterised by the ffmpeg program's text filter (deterministic)."""
    key = (string, size)
    if key in _masks:
        return _masks[key]
    cw, ch = size * len(string) + 20, size * 2
    graph = (f"color=c=black:s={cw}x{ch}:d=0.04,format=rgb24,"
             f"drawtext=fontfile={FONT}:text='{string}':fontsize={size}:fontcolor=white:"
             f"x=10:y={size // 3}")
    raw = subprocess.run(
        ["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", graph,
         "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        check=True, stdout=subprocess.PIPE).stdout[0::3]
    rows = [y for y in range(ch) if any(raw[y * cw:(y + 1) * cw])]
    cols = [x for x in range(cw) if any(raw[y * cw + x] for y in rows)]
    x0, x1, y0, y1 = cols[0], cols[-1] + 1, rows[0], rows[-1] + 1
    data = bytes(raw[y * cw + x] for y in range(y0, y1) for x in range(x0, x1))
    _masks[key] = (x1 - x0, y1 - y0, data)
    return _masks[key]


def hud(canvas, colour, score, icon):
    """The score bar along the top: the clip's own colour, an icon and the score, a pause
    button."""
    canvas.fill_rect(0, 0, W, HUD, colour)
    canvas.fill_rect(0, HUD, W, HUD + 2, mix(colour, (0, 0, 0), 0.45))
    canvas.disc(246, 22, 13, mix(colour, (255, 255, 255), 0.25))
    canvas.fill_rect(240, 15, 244, 30, (255, 255, 255))
    canvas.fill_rect(248, 15, 252, 30, (255, 255, 255))
    icon(canvas, 26, 22)
    mask = text_mask(str(score), 24)
    canvas.stamp(mask, 45, 24 - mask[1] // 2 + 2, (0, 0, 0), 0.5)
    canvas.stamp(mask, 44, 24 - mask[1] // 2, (255, 255, 255))


def title_band(canvas, title, accent, t, dark):
    """The game's name and a pulsing PLAY NOW button along the bottom."""
    canvas.text(text_mask(title, 25), 135, 404, (255, 255, 255), outline=dark, shadow=(0, 0, 0))
    pulse = 1 + 0.06 * math.sin(2 * math.pi * t)
    bw, bh = 120 * pulse, 26 * pulse
    cy = 455
    r = bh / 2
    for y in range(int(cy - r - 2), int(cy + r + 4)):
        for x in range(int(135 - bw / 2 - 2), int(135 + bw / 2 + 3)):
            dx = max(0.0, abs(x + 0.5 - 135) - (bw / 2 - r))
            d = math.hypot(dx, y + 0.5 - cy) - r
            canvas.blend(x, y + 3, (0, 0, 0), 0.35 * min(1.0, 0.5 - d))
            canvas.blend(x, y, accent, min(1.0, 0.5 - d))
    canvas.text(text_mask("PLAY NOW", 15), 135, int(cy - 6), dark)


def star_icon(colour):
    def draw(canvas, cx, cy):
        points = []
        for k in range(10):
            a = -math.pi / 2 + k * math.pi / 5
            r = 11 if k % 2 == 0 else 4.6
            points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        # A star is not convex: draw it as five triangles round a middle pentagon.
        inner = points[1::2]
        canvas.polygon(inner, colour)
        for k in range(5):
            canvas.polygon([inner[k - 1], points[2 * k], inner[k]], colour)
    return draw


# ---------------------------------------------------------------------------------------------
# ORBIT PEBBLE


def orbit_frames():
    navy = hex_rgb(0x1D3557)
    yellow = hex_rgb(0xF1C40F)
    rnd = random.Random(7)
    base = Canvas()
    base.fill_rect(0, 0, W, H, navy)
    # Faint nebula wisps, low contrast so the sky stays navy.
    for _ in range(5):
        base.glow(rnd.uniform(0, W), rnd.uniform(HUD, 390), rnd.uniform(40, 70),
                  (20, 14, 40), 0.5)
    stars = []
    while len(stars) < 46:
        x, y = rnd.uniform(4, W - 4), rnd.uniform(HUD + 6, 392)
        if math.hypot(x - 135, y - 240) < 58 or math.hypot(x - 28, y - 147) < 10:
            continue
        stars.append((x, y, rnd.uniform(0.6, 1.6), rnd.randrange(1, 3), rnd.uniform(0, 1)))
    # The planet: a teal world lit from the upper left, with a ring round it.
    cx, cy, pr = 135, 240, 40
    light = (-0.55, -0.6, 0.58)
    for y in range(cy - pr - 2, cy + pr + 3):
        for x in range(cx - pr - 2, cx + pr + 3):
            dx, dy = (x + 0.5 - cx) / pr, (y + 0.5 - cy) / pr
            d2 = dx * dx + dy * dy
            if d2 > 1.08:
                continue
            cover = min(1.0, (1 - math.sqrt(d2)) * pr + 0.5)
            dz = math.sqrt(max(0.0, 1 - d2))
            lit = max(0.0, dx * light[0] + dy * light[1] + dz * light[2])
            band = 0.5 + 0.5 * math.sin(dy * 9 + math.sin(dx * 3) * 1.5)
            colour = mix((30, 120, 140), (90, 200, 180), band * 0.6)
            colour = mix((10, 25, 50), colour, 0.25 + 0.85 * lit)
            base.blend(x, y, colour, cover)
    base.glow(cx, cy, 58, (40, 90, 140), 0.12)
    # A dotted guide along the pebble's orbit.
    for k in range(48):
        a = 2 * math.pi * k / 48
        base.disc(135 + 90 * math.cos(a), 240 + 90 * math.sin(a), 1.1, (120, 150, 200), 0.55)
    gem_colour = (120, 235, 255)

    for n in range(FRAMES):
        t = n / FPS
        frame = base.copy()
        for x, y, r, period, phase in stars:
            twinkle = 0.55 + 0.45 * math.sin(2 * math.pi * (t * period / SECONDS + phase))
            frame.disc(x, y, r, (255, 255, 240), twinkle)
        angle = 2 * math.pi * t / SECONDS
        # Gems wait on the orbit between the quarter points; each is taken half a second after
        # a quarter and comes back later, growing in.
        for k in range(4):
            ga = math.pi / 4 + k * math.pi / 2
            since = ((angle - ga) % (2 * math.pi)) / (2 * math.pi) * SECONDS  # s since taken
            gx, gy = 135 + 90 * math.cos(ga), 240 + 90 * math.sin(ga)
            if since > 1.6:
                grow = min(1.0, (since - 1.6) / 0.3)
                s = 7 * grow
                frame.glow(gx, gy, 16 * grow, gem_colour, 0.35)
                frame.polygon([(gx, gy - s * 1.3), (gx + s, gy), (gx, gy + s * 1.3), (gx - s, gy)],
                              gem_colour)
                frame.polygon([(gx, gy - s * 1.3), (gx + s * 0.45, gy - s * 0.2),
                               (gx - s * 0.45, gy - s * 0.2)], (230, 255, 255))
            elif since < 0.5:
                # Taken: a ring of light opens and a +10 rises.
                u = since / 0.5
                frame.ring(gx, gy, 8 + 22 * u, 3 * (1 - u) + 1, gem_colour, 1 - u)
                frame.text(text_mask("+10", 16), gx, int(gy - 24 - 18 * u), (255, 255, 255),
                           outline=(20, 40, 80), alpha=1 - u * u)
        # The trail: fading yellow dots behind the pebble.
        for k in range(18, 0, -1):
            a = angle - k * 0.055
            f = 1 - k / 19
            frame.disc(135 + 90 * math.cos(a), 240 + 90 * math.sin(a), 3 + 8 * f, yellow,
                       0.15 + 0.6 * f)
        px, py = 135 + 90 * math.cos(angle), 240 + 90 * math.sin(angle)
        frame.glow(px, py, 30, (120, 100, 20), 0.8)
        frame.disc(px, py, 14, yellow)
        frame.disc(px - 5, py - 5, 3.5, (255, 248, 200), 0.9)
        score = 1240 + 10 * ((n + 15) // 30)
        hud(frame, navy, score, star_icon(yellow))
        title_band(frame, "ORBIT PEBBLE", yellow, t, (20, 30, 60))
        yield frame


# ---------------------------------------------------------------------------------------------
# LANTERN LANES

LANE_X = (45, 135, 225)
CATCH_Y = 372
SPEED = 132  # pixels a second down the lanes
# When each lantern reaches the catch line, and in which lane; the pattern repeats every 4 s.
CATCHES = ((0.2, 0), (1.0, 2), (1.0 + 42 / SPEED, 1), (1.85, 0), (2.45, 2), (2.95, 1), (3.5, 0))


def lanes_frames():
    plum = hex_rgb(0x6A1B4D)
    core = (255, 196, 92)
    body = (232, 84, 52)
    base = Canvas()
    # A dusk sky fading down to the river of lanes.
    for y in range(H):
        base.fill_rect(0, y, W, y + 1, mix((58, 20, 70), (24, 10, 44), y / H))
    for i, x in enumerate(LANE_X):
        base.fill_rect(x - 40, HUD + 6, x + 40, 392, mix((40, 16, 62), (70, 30, 90), 0.3 * i % 1))
    # The catch line: a bar with a ring in each lane.
    base.fill_rect(0, CATCH_Y - 2, W, CATCH_Y + 2, (120, 60, 140))
    for x in LANE_X:
        base.ring(x, CATCH_Y, 24, 3, (250, 200, 120), 0.85)
    base.fill_rect(0, 392, W, H, (24, 10, 44))

    def lantern(frame, x, y, scale=1.0):
        frame.glow(x, y, 44 * scale, (150, 80, 20), 0.9)
        frame.ellipse(x, y, 19 * scale, 22 * scale, body)
        frame.ellipse(x, y, 13 * scale, 19 * scale, mix(body, core, 0.55))
        frame.ellipse(x, y, 8 * scale, 15 * scale, core)
        frame.fill_rect(x - 9 * scale, y - 25 * scale, x + 9 * scale, y - 20 * scale, (90, 40, 30))
        frame.fill_rect(x - 9 * scale, y + 20 * scale, x + 9 * scale, y + 25 * scale, (90, 40, 30))
        frame.line(x, y + 25 * scale, x, y + 33 * scale, (250, 200, 90), 2)

    for n in range(FRAMES):
        t = n / FPS
        frame = base.copy()
        # Lane dividers, dashed and flowing down with the lanterns.
        for edge in (90, 180):
            off = (t * SPEED) % 30
            for k in range(-1, 13):
                y0 = HUD + 6 + k * 30 + off
                frame.fill_rect(edge - 1, max(HUD + 6, y0), edge + 2, min(392, y0 + 14),
                                (150, 90, 170))
        caught = 0
        flashes = []
        for when, lane in CATCHES:
            for shift in (-SECONDS, 0, SECONDS):
                tc = when + shift
                y = CATCH_Y - SPEED * (tc - t)
                if tc > t and y > HUD - 20:
                    lantern(frame, LANE_X[lane], y)
                elif 0 <= t - tc < 0.45:
                    flashes.append((LANE_X[lane], (t - tc) / 0.45))
            if when <= t:
                caught += 1
        for x, u in flashes:
            frame.glow(x, CATCH_Y, 40 + 50 * u, (255, 230, 160), 1.6 * (1 - u))
            frame.ring(x, CATCH_Y, 18 + 34 * u, 4 * (1 - u) + 1, (255, 250, 220), 1 - u)
            for k in range(8):
                a = k * math.pi / 4 + 0.3
                r0, r1 = 14 + 30 * u, 24 + 44 * u
                frame.line(x + r0 * math.cos(a), CATCH_Y + r0 * math.sin(a),
                           x + r1 * math.cos(a), CATCH_Y + r1 * math.sin(a),
                           (255, 240, 180), 2, 1 - u)
            frame.text(text_mask("+50", 18), x, int(CATCH_Y - 52 - 24 * u), (255, 236, 140),
                       outline=(70, 20, 50), alpha=1 - u * u)
        hud(frame, plum, 2350 + 50 * caught,
            lambda c, x, y: (c.glow(x, y, 14, (150, 80, 20), 0.8),
                             c.ellipse(x, y, 7, 9, body), c.ellipse(x, y, 4, 7, core)))
        title_band(frame, "LANTERN LANES", core, t, (60, 16, 44))
        yield frame


# ---------------------------------------------------------------------------------------------
# KITE DRIFT


def hill_height(x, period, phase, amplitude, base):
    u = 2 * math.pi * (x + phase) / period
    return base - amplitude * (0.6 * math.sin(u) + 0.4 * math.sin(2 * u + 1.3))


def kite_frames():
    green = hex_rgb(0x1B5E20)
    kite = hex_rgb(0xFF7043)
    sky = Canvas()
    for y in range(H):
        sky.fill_rect(0, y, W, y + 1, mix((96, 170, 235), (200, 232, 250), max(0, y - HUD) / 340))
    sky.glow(212, 92, 50, (255, 240, 170), 0.55)
    sky.disc(212, 92, 18, (255, 236, 150))
    clouds = [(20, 110, 1.0), (150, 160, 0.8), (80, 70, 0.65), (210, 205, 0.9)]
    bows = [(255, 214, 64), (77, 208, 225), (255, 255, 255), (255, 214, 64), (77, 208, 225)]

    def cloud(frame, x, y, s):
        for dx, dy, r in ((0, 0, 14), (16, -7, 17), (33, 0, 13), (17, 5, 12)):
            frame.disc(x + dx * s, y + dy * s, r * s, (255, 255, 255), 0.92)

    def path(tt):
        a = 2 * math.pi * tt / SECONDS
        return 135 + 90 * math.cos(a), 240 + 90 * math.sin(a), a

    for n in range(FRAMES):
        t = n / FPS
        frame = sky.copy()
        # Clouds drift left: the big near ones round a 350-pixel loop, the small far ones round
        # a 175-pixel loop (two of each in view), both once every 4 s.
        for x, y, s in clouds:
            loop = 350 if s > 0.85 else 175
            cx = (x - loop * t / SECONDS) % loop - 60
            while cx < W + 10:
                cloud(frame, cx, y, s)
                cx += loop
        # Two rows of hills scroll by, the near one faster.
        far_shift = 135 * t / SECONDS
        near_shift = 270 * t / SECONDS
        for x in range(W):
            hf = hill_height(x, 135, far_shift, 14, 350)
            hn = hill_height(x, 270, near_shift, 18, 382)
            for y in range(int(hf), H):
                if y < hn:
                    frame.blend(x, y, (96, 168, 96) if y > hf + 1 else (120, 190, 120),
                                1.0 if y > hf else hf + 1 - y)
                else:
                    frame.blend(x, y, (58, 138, 62) if y > hn + 3 else (90, 170, 80),
                                1.0 if y > hn else hn + 1 - y)
        # Trees on the near hills.
        for k in range(3):
            tx = (k * 90 + 40 - near_shift) % W
            ty = hill_height(tx, 270, near_shift, 18, 382)
            frame.fill_rect(tx - 1, ty - 10, tx + 2, ty + 2, (90, 60, 30))
            frame.disc(tx + 0.5, ty - 16, 8, (38, 110, 48))
        kx, ky, a = path(t)
        # The string runs from the kite down to the flyer's hand below the picture.
        frame.line(kx, ky, 135, 520, (250, 250, 250), 1.2, 0.8)
        # The tail follows where the kite has been, with bows along it.
        prev = None
        for k in range(1, 17):
            tx, ty, _ = path(t - k * 0.04)
            if prev is not None:
                frame.line(prev[0], prev[1], tx, ty, (70, 60, 90), 2.0)
            prev = (tx, ty)
            if k % 3 == 0:
                bow = bows[k // 3 - 1]
                frame.polygon([(tx - 8, ty - 5), (tx, ty), (tx - 8, ty + 5)], bow)
                frame.polygon([(tx + 8, ty - 5), (tx + 8, ty + 5), (tx, ty)], bow)
        # The kite, nose along its flight: a diamond with a light rim and a flat middle.
        heading = a + math.pi / 2
        hx, hy = math.cos(heading), math.sin(heading)
        sx, sy = -hy, hx

        def at(f, s):
            return (kx + hx * f + sx * s, ky + hy * f + sy * s)

        frame.polygon([at(38, 0), at(0, 27), at(-41, 0), at(0, -27)], (255, 255, 255))
        frame.polygon([at(33, 0), at(0, 23), at(-36, 0), at(0, -23)], kite)
        frame.polygon([at(33, 0), at(0, 23), at(12, 0)], mix(kite, (255, 255, 255), 0.25))
        frame.polygon([at(-36, 0), at(0, -23), at(-12, 0)], mix(kite, (0, 0, 0), 0.15))
        metres = 318 + (n * 2) // 3
        hud(frame, green, f"{metres} m",
            lambda c, x, y: c.polygon([(x, y - 10), (x + 8, y), (x, y + 10), (x - 8, y)], kite))
        title_band(frame, "KITE DRIFT", kite, t, (20, 50, 24))
        yield frame


CLIPS = {"promo_orbit": orbit_frames, "promo_lanes": lanes_frames, "promo_kite": kite_frames}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in CLIPS:
        sys.exit("usage: make_promo_frames.py " + "|".join(CLIPS))
    out = sys.stdout.buffer
    for frame in CLIPS[sys.argv[1]]():
        out.write(frame.px)
    out.flush()


if __name__ == "__main__":
    main()
