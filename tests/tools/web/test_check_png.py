"""tools/web/lobby/check_png.py: the lobby check of the browser build's screenshot.

Contract: reads 8-bit RGB and RGBA PNG files whatever row filters they use (Chromium picks them
per row), and passes a picture only when it has the asked size, is mostly stage 0's coral, has
the lobby's dark buttons along the top and shaded balloons in the upper half; exit code 0 then,
1 otherwise, with one line per check; 2 for a file that is not such a PNG.
"""

import importlib.util
import pathlib
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

SCRIPT = pathlib.Path(__file__).resolve().parents[3] / "tools" / "web" / "lobby" / "check_png.py"
spec = importlib.util.spec_from_file_location("check_png", SCRIPT)
check_png = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check_png)

CORAL = (0xFF, 0x6F, 0x61)
BUTTON = (0x1D, 0x25, 0x40)  # the lobby's navy buttons
SHADE = (150, 60, 55)


def paeth(left, up, corner):
    p = left + up - corner
    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
    return left if pa <= pb and pa <= pc else up if pb <= pc else corner


def encode(rows, channels):
    """A PNG whose row y uses filter y % 5, so that every filter is exercised."""
    height, width = len(rows), len(rows[0]) // channels
    raw, previous = bytearray(), bytearray(width * channels)
    for y, row in enumerate(rows):
        kind = y % 5
        raw.append(kind)
        for i, value in enumerate(row):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            predicted = [0, left, up, (left + up) // 2, paeth(left, up, corner)][kind]
            raw.append((value - predicted) & 0xFF)
        previous = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2 if channels == 3 else 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw)))
            + chunk(b"IEND", b""))


def picture(width, height, paint, channels=3):
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes(paint(x, y)) + (b"\xff" if channels == 4 else b"")
        rows.append(row)
    return rows


def lobby(x, y, width=60, height=120):
    if y < height // 8 and (x < width // 3 or x > 2 * width // 3):
        return BUTTON
    if height // 4 <= y < height // 3 and x % 4 == 0:
        return SHADE
    return CORAL


class CheckPng(unittest.TestCase):
    def write(self, rows, channels):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = pathlib.Path(folder.name) / "shot.png"
        path.write_bytes(encode(rows, channels))
        return path

    def run_check(self, path, width, height):
        return subprocess.run([sys.executable, str(SCRIPT), str(path), str(width), str(height)],
                              capture_output=True, text=True)

    def test_reads_every_row_filter_of_rgb_and_rgba(self):
        for channels in (3, 4):
            rows = picture(7, 11, lambda x, y: ((x * 37 + y * 11) % 256, (x * y * 5) % 256,
                                                (255 - x * 9 - y) % 256), channels)
            width, height, read_channels, read_rows = check_png.read_png(self.write(rows, channels))
            self.assertEqual((width, height, read_channels), (7, 11, channels))
            self.assertEqual([bytes(r) for r in read_rows], [bytes(r) for r in rows])

    def test_passes_the_lobby_and_fails_what_is_not(self):
        cases = [
            ("the lobby", lobby, (60, 120), 0, []),
            ("the wrong size", lobby, (60, 100), 1, ["size FAIL"]),
            ("the splash: coral only", lambda x, y: CORAL, (60, 120), 1,
             ["lobby buttons FAIL", "balloons FAIL"]),
            ("a black page", lambda x, y: (0, 0, 0), (60, 120), 1, ["stage colour FAIL"]),
        ]
        for name, paint, asked, code, failures in cases:
            with self.subTest(name):
                path = self.write(picture(60, 120, paint), 3)
                result = self.run_check(path, *asked)
                self.assertEqual(result.returncode, code, result.stdout)
                for failure in failures:
                    self.assertIn(failure, result.stdout)

    def test_a_file_that_is_not_a_png_is_refused(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = pathlib.Path(folder.name) / "shot.png"
        path.write_text("not a picture")
        result = self.run_check(path, 10, 10)
        self.assertEqual(result.returncode, 2)
        self.assertIn("not a PNG", result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
