#!/usr/bin/env python3
"""Fails when the subsystem folders of a layer include each other in a circle.

Usage: subsystem_cycles.py ROOT LAYER...

An arrow A -> B is a file under LAYER/A/ (a header or a source) with `#include "LAYER/B/..."`.
Every circle of arrows, of any length, is reported with the files behind its arrows, so that the
include to move is easy to find. Files directly in LAYER/ (above its subsystems) are not counted.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([a-z_]+)/', re.MULTILINE)


def arrows(root, layer):
    """{(from, to): [files]} for the subsystem folders of `layer`."""
    found = {}
    base = root / layer
    for path in sorted(base.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        parts = path.relative_to(base).parts
        if len(parts) < 2:
            continue
        source = parts[0]
        for target_layer, target in INCLUDE.findall(path.read_text(errors="replace")):
            if target_layer == layer and target != source:
                found.setdefault((source, target), []).append(str(path.relative_to(root)))
    return found


def circles(edges):
    """The strongly connected groups of more than one folder (Tarjan's algorithm)."""
    graph = {}
    for source, target in edges:
        graph.setdefault(source, set()).add(target)
        graph.setdefault(target, set())
    index, low, on_stack, stack, groups = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(graph[node]):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    failed = False
    for layer in argv[2:]:
        if not (root / layer).is_dir():
            print(f"{root / layer}: no such folder", file=sys.stderr)
            return 2
        edges = arrows(root, layer)
        groups = circles(edges)
        for group in groups:
            failed = True
            print(f"{layer}: these subsystems include each other in a circle: "
                  + ", ".join(group))
            for (source, target), files in sorted(edges.items()):
                if source in group and target in group:
                    more = f" (and {len(files) - 1} more)" if len(files) > 1 else ""
                    print(f"  {layer}/{source} -> {layer}/{target}: {files[0]}{more}")
        if not groups:
            print(f"{layer}: {len(edges)} arrows between subsystems, no circle")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
