"""tools/web/pwa.py: the browser build's manifest, icons and service worker.

Contract: the worker's version key is made from the files the page serves, so two builds of the
same sources get the same key (the packaging tool's random package id, which differs from one
link to the next, is replaced by one made from the package's bytes), and any change of a served
file gives a new key. The page learns the sizes of what it loads (for its progress bar), and the
icons include the 180-pixel full-bleed touch icon a phone's home screen takes.
"""

import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[3]
SCRIPT = ROOT / "tools" / "web" / "pwa.py"
ICON = ROOT / "assets" / "icons" / "popfield.svg"
WORKER = ROOT / "tools" / "web" / "sw.js"

PAGE = ('<!doctype html><html><head>'
        '<script type="application/json" id="popfield-sizes">{}</script></head><body></body></html>')


def loader(package_id):
    """The loader as the packaging tool writes it: its package's metadata, with a random id."""
    return ('var Module;(function(){loadPackage({"files":[],"remote_package_size":4,'
            f'"package_uuid":"{package_id}"}})}})();var x=1;\n')


@unittest.skipUnless(shutil.which("rsvg-convert"), "rsvg-convert (librsvg2-bin) not installed")
class PwaTest(unittest.TestCase):
    def build(self, package_id, data=b"DATA"):
        """A build's folder as the link step leaves it; pwa.py run on it. Returns the folder."""
        folder = pathlib.Path(tempfile.mkdtemp(prefix="popfield-pwa-"))
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        (folder / "index.html").write_text(PAGE)
        (folder / "popfield.js").write_text(loader(package_id))
        (folder / "popfield.wasm").write_bytes(b"\0asm\1\0\0\0")
        (folder / "popfield.data").write_bytes(data)
        result = subprocess.run([sys.executable, str(SCRIPT), str(folder), str(ICON), str(WORKER)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        return folder

    @staticmethod
    def version(folder):
        return re.search(r'const VERSION = "([0-9a-f]+)"', (folder / "sw.js").read_text())[1]

    def test_the_same_sources_get_the_same_key_and_a_changed_file_a_new_one(self):
        first = self.build("591d38c5-ac5d-4705-b43e-da3fcb3cbe9a")
        second = self.build("0b6f2a44-1c3e-4d0f-9e55-7a9f3c2d1e80")
        self.assertEqual(self.version(first), self.version(second))
        self.assertEqual((first / "popfield.js").read_text(), (second / "popfield.js").read_text())
        self.assertNotIn("591d38c5", (first / "popfield.js").read_text())
        self.assertNotEqual(self.version(first),
                            self.version(self.build("591d38c5-ac5d-4705-b43e-da3fcb3cbe9a", b"ATAD")))
        # Run again on its own output (an incremental build): nothing changes.
        again = subprocess.run([sys.executable, str(SCRIPT), str(first), str(ICON), str(WORKER)],
                               capture_output=True, text=True)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(self.version(first), self.version(second))

    def test_the_page_knows_the_sizes_it_loads_and_has_its_touch_icon(self):
        folder = self.build("591d38c5-ac5d-4705-b43e-da3fcb3cbe9a")
        page = (folder / "index.html").read_text()
        sizes = json.loads(re.search(r'id="popfield-sizes">([^<]*)<', page)[1])
        self.assertEqual(sizes, {"popfield.wasm": 8, "popfield.data": 4})
        touch = (folder / "apple-touch-icon.png").read_bytes()
        self.assertEqual(touch[:8], b"\x89PNG\r\n\x1a\n")
        width, height = int.from_bytes(touch[16:20], "big"), int.from_bytes(touch[20:24], "big")
        self.assertEqual((width, height), (180, 180))
        self.assertIn("apple-touch-icon.png", (folder / "sw.js").read_text())


if __name__ == "__main__":
    unittest.main()
