#!/usr/bin/env python3
"""Prints the deb-src entries apt lacks for this Debian release, mirroring its binary entries.

The browser build compiles some libraries from Debian's source packages, which apt can only fetch
when a deb-src entry names the release. This reads the entries apt itself reads
(/etc/apt/sources.list, sources.list.d/*.list and *.sources) and prints one deb822 stanza per
enabled binary entry of the release (same mirror, components and key), with those of its suites
that no deb-src entry of the same mirror covers yet, ready to be written to a .sources file.
Third-party entries (other suites) are left out: they rarely publish sources, and a missing index
would fail every apt-get update. Prints nothing when sources are already configured; exit code 2
when the release has no binary entry to mirror.

Usage: deb_src.py [--etc DIR] [--codename NAME] [--exclude FILE]
  --etc      the apt folder (default /etc/apt; tests point it elsewhere)
  --exclude  a .sources file name in sources.list.d to leave unread: the file this output is
             written to, so that it is rewritten whole rather than only added to
"""

from __future__ import annotations

import argparse
import pathlib
import re
import sys


def release_codename() -> str:
    for line in pathlib.Path("/etc/os-release").read_text().splitlines():
        if line.startswith("VERSION_CODENAME="):
            return line.split("=", 1)[1].strip().strip('"')
    return ""


def release_suites(codename: str, suites: list[str]) -> list[str]:
    wanted = re.compile(rf"^{re.escape(codename)}(-updates|-security|-backports)?$")
    return [s for s in suites if wanted.match(s)]


def deb822_stanzas(text: str) -> list[dict[str, str]]:
    """Fields of each stanza; continuation lines are joined, comments dropped."""
    stanzas, fields, last = [], {}, None
    for raw in text.splitlines() + [""]:
        if raw.startswith("#"):
            continue
        if not raw.strip():
            if fields:
                stanzas.append(fields)
            fields, last = {}, None
            continue
        if raw[0] in " \t" and last:
            fields[last] += "\n" + raw.strip()
            continue
        key, _, value = raw.partition(":")
        last = key.strip().lower()
        fields[last] = value.strip()
    return stanzas


def one_line_entries(text: str) -> list[dict[str, str]]:
    """The one-line format as deb822 fields: 'deb [opts] URI suite components...'."""
    entries = []
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].strip()
        match = re.match(r"^(deb|deb-src)\s+(?:\[([^\]]*)\]\s+)?(\S+)\s+(\S+)\s*(.*)$", line)
        if not match:
            continue
        kind, options, uri, suite, components = match.groups()
        fields = {"types": kind, "uris": uri, "suites": suite, "components": components}
        for option in (options or "").split():
            key, _, value = option.partition("=")
            if key == "signed-by":
                fields["signed-by"] = value
        entries.append(fields)
    return entries


def read_entries(etc: pathlib.Path, exclude: str = "") -> list[dict[str, str]]:
    entries = []
    if (etc / "sources.list").is_file():
        entries += one_line_entries((etc / "sources.list").read_text())
    parts = etc / "sources.list.d"
    for path in sorted(parts.glob("*.list")) if parts.is_dir() else []:
        entries += one_line_entries(path.read_text())
    for path in sorted(parts.glob("*.sources")) if parts.is_dir() else []:
        if path.name == exclude:
            continue
        entries += deb822_stanzas(path.read_text())
    return [e for e in entries if e.get("enabled", "yes").lower() != "no"]


def missing_stanzas(entries: list[dict[str, str]], codename: str) -> list[str] | None:
    """Stanzas to add, [] when sources are already there, None when nothing can be mirrored.

    A binary entry's suite counts as covered when a deb-src entry names the same mirror and
    suite, so an entry that already has sources is not added twice.
    """
    def pairs(entry: dict[str, str]) -> list[tuple[str, str]]:
        suites = release_suites(codename, entry.get("suites", "").split())
        return [(uri.rstrip("/"), suite) for uri in entry.get("uris", "").split() for suite in suites]

    covered = {p for e in entries if "deb-src" in e.get("types", "").split() for p in pairs(e)}
    binary = [e for e in entries if "deb" in e.get("types", "").split() and pairs(e)]
    if not binary:
        return None
    stanzas = []
    for entry in binary:
        suites = [s for uri, s in pairs(entry) if (uri, s) not in covered]
        suites = list(dict.fromkeys(suites))
        if not suites:
            continue
        lines = ["Types: deb-src", f"URIs: {entry['uris']}", f"Suites: {' '.join(suites)}",
                 f"Components: {entry.get('components', 'main')}"]
        if "signed-by" in entry:
            key = entry["signed-by"].replace("\n", "\n ")
            lines.append(f"Signed-By: {key}")
        stanzas.append("\n".join(lines))
    return stanzas


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--etc", default="/etc/apt", type=pathlib.Path)
    parser.add_argument("--codename", default=None)
    parser.add_argument("--exclude", default="")
    args = parser.parse_args()
    codename = args.codename or release_codename()
    stanzas = missing_stanzas(read_entries(args.etc, args.exclude), codename)
    if stanzas is None:
        print(f"no Debian '{codename}' entry in {args.etc} to mirror as deb-src", file=sys.stderr)
        return 2
    if stanzas:
        print("# Source entries for the browser build's libraries (tools/web/build-deps.sh).")
        print("\n\n".join(stanzas))
    return 0


if __name__ == "__main__":
    sys.exit(main())
