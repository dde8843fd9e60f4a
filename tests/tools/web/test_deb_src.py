"""tools/web/deb_src.py: which deb-src entries the browser build's set-up adds to apt.

Contract: one deb-src stanza is printed per enabled binary entry of the release, with those of its
suites that no enabled deb-src entry of the same mirror covers (same mirror, components and key);
third-party suites are never mirrored; nothing is printed when sources are already there; exit
code 2 when the release has no binary entry to mirror.
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[3] / "tools" / "web" / "deb_src.py"

DEBIAN_822 = """Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""

THIRD_PARTY_822 = """Types: deb
URIs: https://vendor.example/node_20.x
Suites: nodistro
Components: main
"""

# (name, files under the apt folder, exit code, lines the output must hold, lines it must not)
CASES = [
    ("deb822 entries are mirrored with their keys",
     {"sources.list.d/debian.sources": DEBIAN_822}, 0,
     ["Types: deb-src", "URIs: http://deb.debian.org/debian",
      "Suites: bookworm bookworm-updates", "URIs: http://deb.debian.org/debian-security",
      "Suites: bookworm-security",
      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"], []),
    ("a third-party suite is left out",
     {"sources.list.d/debian.sources": DEBIAN_822,
      "sources.list.d/vendor.sources": THIRD_PARTY_822}, 0,
     ["Suites: bookworm-security"], ["vendor.example", "nodistro"]),
    ("one-line entries keep their mirror, components and signed-by option",
     {"sources.list": "deb [arch=amd64 signed-by=/k.gpg] http://mirror.example/debian bookworm "
                      "main contrib # comment\ndeb http://vendor.example/ nodistro main\n"}, 0,
     ["URIs: http://mirror.example/debian", "Suites: bookworm", "Components: main contrib",
      "Signed-By: /k.gpg"], ["vendor.example"]),
    ("another release's suites are not mirrored",
     {"sources.list": "deb http://mirror.example/debian bookworm main\n"
                      "deb http://mirror.example/debian trixie main\n"}, 0,
     ["Suites: bookworm"], ["trixie"]),
    ("sources already configured: nothing to add",
     {"sources.list.d/debian.sources": DEBIAN_822.replace("Types: deb\n", "Types: deb deb-src\n")},
     0, [], ["Types"]),
    ("only the security suite has sources: the others are added",
     {"sources.list.d/debian.sources": DEBIAN_822,
      "sources.list": "deb-src http://deb.debian.org/debian-security/ bookworm-security main\n"},
     0, ["Suites: bookworm bookworm-updates"], ["Suites: bookworm-security"]),
    ("a disabled deb-src entry does not count",
     {"sources.list.d/debian.sources": DEBIAN_822,
      "sources.list.d/off.sources": "Types: deb-src\nURIs: http://deb.debian.org/debian\n"
                                    "Suites: bookworm\nComponents: main\nEnabled: no\n"}, 0,
     ["Types: deb-src", "Suites: bookworm bookworm-updates"], []),
    ("a file apt does not read is ignored",
     {"sources.list.d/debian.sources": DEBIAN_822,
      "sources.list.d/src.sources.disabled": "Types: deb-src\nURIs: http://deb.debian.org/debian\n"
                                             "Suites: bookworm\nComponents: main\n"}, 0,
     ["Types: deb-src"], []),
    ("no entry of the release to mirror",
     {"sources.list.d/vendor.sources": THIRD_PARTY_822}, 2, [], []),
]


def run(files: dict[str, str], *options: str) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory() as etc:
        for name, text in files.items():
            path = pathlib.Path(etc, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return subprocess.run([sys.executable, str(SCRIPT), "--etc", etc, "--codename", "bookworm",
                               *options],
                              capture_output=True, text=True, timeout=30)


class DebSrcTest(unittest.TestCase):
    def test_cases(self):
        for name, files, code, present, absent in CASES:
            with self.subTest(name):
                result = run(files)
                self.assertEqual(result.returncode, code, result.stderr)
                lines = result.stdout.splitlines()
                for line in present:
                    self.assertIn(line, lines)
                for text in absent:
                    self.assertNotIn(text, result.stdout)

    def test_the_excluded_file_is_rewritten_whole(self):
        # The set-up's own file from an earlier run must not hide what it has to keep.
        own = "Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\n"
        files = {"sources.list.d/debian.sources": DEBIAN_822, "sources.list.d/own.sources": own}
        self.assertNotIn("Suites: bookworm bookworm-updates", run(files).stdout)
        self.assertIn("Suites: bookworm bookworm-updates",
                      run(files, "--exclude", "own.sources").stdout.splitlines())

    def test_each_stanza_is_complete(self):
        stanzas = run({"sources.list.d/debian.sources": DEBIAN_822}).stdout.split("\n\n")
        self.assertEqual(len(stanzas), 2)
        for stanza in stanzas:
            fields = {line.split(":", 1)[0] for line in stanza.splitlines() if ":" in line
                      and not line.startswith("#")}
            self.assertLessEqual({"Types", "URIs", "Suites", "Components"}, fields)


if __name__ == "__main__":
    unittest.main()
