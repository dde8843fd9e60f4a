"""tools/web/pack_assets.py: the assets as the browser build ships them.

Contract: the sounds the clip list names are shipped as Ogg Vorbis at their sources' length and
level (the list names the encoded files), the fonts keep the glyphs the game writes with and lose
the others, the desktop's icons are not shipped, everything else is copied unchanged, and the
same assets give the same bytes.
"""

import array
import json
import math
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest
import wave

ROOT = pathlib.Path(__file__).resolve().parents[3]
SCRIPT = ROOT / "tools" / "web" / "pack_assets.py"
FONT = ROOT / "assets" / "fonts" / "DejaVuSans.ttf"


def write_tone(path, rate, seconds, amplitude):
    samples = array.array("h", (int(amplitude * 32767 * math.sin(2 * math.pi * 440 * i / rate))
                                for i in range(int(rate * seconds))))
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(samples.tobytes())


def read_wav(path):
    with wave.open(str(path), "rb") as w:
        samples = array.array("h")
        samples.frombytes(w.readframes(w.getnframes()))
        return w.getframerate(), samples


def rms_db(samples):
    return 10 * math.log10(sum((s / 32768) ** 2 for s in samples) / len(samples))


def font_has(path, codepoint):
    """Whether the font maps the code point, read by Debian's fontTools."""
    code = ("import sys; from fontTools.ttLib import TTFont; "
            "sys.exit(0 if int(sys.argv[2]) in TTFont(sys.argv[1]).getBestCmap() else 1)")
    return subprocess.run(["/usr/bin/python3", "-c", code, str(path), str(codepoint)]).returncode == 0


@unittest.skipUnless(shutil.which("oggenc") and shutil.which("oggdec"),
                     "oggenc/oggdec (vorbis-tools) not installed")
class PackAssetsTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="popfield-pack-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        assets = self.folder / "assets"
        (assets / "sounds").mkdir(parents=True)
        (assets / "icons" / "64x64").mkdir(parents=True)
        (assets / "fonts").mkdir()
        (assets / "icons" / "64x64" / "popfield.png").write_bytes(b"PNG")
        (assets / "scene.json").write_text('{"objects": []}\n')
        shutil.copyfile(FONT, assets / "fonts" / "DejaVuSans.ttf")
        # Two effects at the game's levels (quiet and near full scale) and a music track's rate.
        write_tone(assets / "sounds" / "pop.wav", 44100, 0.3, 0.9)
        write_tone(assets / "sounds" / "music.wav", 22050, 1.0, 0.2)
        (assets / "sounds" / "unlisted.wav").write_bytes(b"RIFF")
        (assets / "sounds.json").write_text(json.dumps({"sounds": [
            {"id": "pop", "file": "sounds/pop.wav"}, {"id": "music", "file": "sounds/music.wav"}]}))
        self.assets = assets

    def pack(self, name):
        out = self.folder / name
        subprocess.run([sys.executable, str(SCRIPT), str(self.assets), str(out)], check=True)
        return out

    def test_sounds_are_shipped_as_ogg_at_their_length_and_level(self):
        out = self.pack("out")
        clips = json.loads((out / "sounds.json").read_text())["sounds"]
        self.assertEqual([c["file"] for c in clips], ["sounds/pop.ogg", "sounds/music.ogg"])
        for name in ("pop", "music"):
            self.assertFalse((out / "sounds" / f"{name}.wav").exists())
            decoded = self.folder / f"{name}.wav"
            subprocess.run(["oggdec", "--quiet", "-o", str(decoded), str(out / "sounds" / f"{name}.ogg")],
                           check=True)
            rate, samples = read_wav(decoded)
            source_rate, source = read_wav(self.assets / "sounds" / f"{name}.wav")
            self.assertEqual((rate, len(samples)), (source_rate, len(source)), name)
            self.assertAlmostEqual(rms_db(samples), rms_db(source), delta=0.25, msg=name)
        # A WAV file the list does not name is copied as it is.
        self.assertEqual((out / "sounds" / "unlisted.wav").read_bytes(), b"RIFF")

    def test_icons_are_left_out_and_the_rest_copied(self):
        out = self.pack("out")
        self.assertFalse((out / "icons").exists())
        self.assertEqual((out / "scene.json").read_text(), '{"objects": []}\n')

    def test_fonts_keep_the_games_scripts_only(self):
        font = self.pack("out") / "fonts" / "DejaVuSans.ttf"
        self.assertLess(font.stat().st_size, FONT.stat().st_size / 2)
        for kept in ("A", "é", "Ж", "→", "×", "…", "\ufffd"):
            self.assertTrue(font_has(font, ord(kept)), kept)
        self.assertTrue(font_has(FONT, 0x0627))
        self.assertFalse(font_has(font, 0x0627))  # Arabic, which no text of the game uses

    def test_the_same_assets_give_the_same_bytes(self):
        first, second = self.pack("first"), self.pack("second")
        files = sorted(p.relative_to(first) for p in first.rglob("*") if p.is_file())
        self.assertEqual(files, sorted(p.relative_to(second) for p in second.rglob("*") if p.is_file()))
        for relative in files:
            self.assertEqual((first / relative).read_bytes(), (second / relative).read_bytes(),
                             str(relative))


if __name__ == "__main__":
    unittest.main()
