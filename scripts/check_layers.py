#!/usr/bin/env python3
"""Checks that includes point down the layers and prints the include graph.

    scripts/check_layers.py [--graph]

Every quoted include of a source file is resolved to the folder that holds
the included file; the folder of the including file must be allowed to see
it. Exits 1 and names each include that runs back up or sideways; --graph
prints the folder-to-folder edges with their counts.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The plugin, bottom layer first: a folder sees the folders of lower layers.
# Folders of one layer do not see each other.
PLUGIN_LAYERS = [
    ["ffgl"],
    ["shaders", "diagnostics"],
    ["pipeline"],
    ["pipeline/stages", "debris"],
    ["framework"],
    ["effects/tintel"],
]
# What a host program sees of the plugin: the interface records and the
# dependency-free list of stage names.
INTERFACE = {"ffgl/abi.h", "diagnostics/pass_stages.h"}
# Programs and libraries outside the plugin: what each folder may include
# besides itself and the interface.
OUTSIDE = {
    "media": set(),
    "host": {"media"},
    "tools/zt": {"host", "media"},
    "tools/showcase": {"host", "media"},
    # The baseline plugin is built on the plugin's host-interface layer.
    "tools/passthrough": {"ffgl"},
}
# May include anything.
FREE = ("tests", "bench", "fuzz")

SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(folder):
    for level, folders in enumerate(PLUGIN_LAYERS):
        if folder in folders:
            return level
    return None


def folder_of(path):
    """The deepest known folder holding a repository path, or None."""
    known = [f for layer in PLUGIN_LAYERS for f in layer] + list(OUTSIDE) + list(FREE)
    best = None
    for f in known:
        if path == f or path.startswith(f + "/"):
            if best is None or len(f) > len(best):
                best = f
    return best


def allowed(src, dst, included):
    if src == dst or included in INTERFACE:
        return True
    if dst in FREE:
        return False  # tests, benchmarks and the fuzzer are seen by nobody
    if src in OUTSIDE:
        return dst in OUTSIDE[src]
    a, b = layer_of(src), layer_of(dst)
    return a is not None and b is not None and b < a


def main():
    graph = "--graph" in sys.argv[1:]
    edges = {}
    violations = []
    for base, dirs, files in os.walk(ROOT):
        rel_base = os.path.relpath(base, ROOT)
        dirs[:] = [d for d in dirs if not d.startswith(".") and d != "build" and d != "dist"]
        if rel_base.split(os.sep)[0] in FREE:
            continue
        for name in files:
            if not SOURCE.search(name):
                continue
            rel = os.path.normpath(os.path.join(rel_base, name)).replace(os.sep, "/")
            src = folder_of(rel)
            if src is None:
                continue
            with open(os.path.join(ROOT, rel), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                # Includes relative to the including file (generated headers
                # and local files) stay inside the folder.
                dst = folder_of(included) if os.path.exists(os.path.join(ROOT, included)) else src
                if dst is None:
                    continue
                edges[(src, dst)] = edges.get((src, dst), 0) + 1
                if not allowed(src, dst, included):
                    violations.append(f"{rel}: includes {included} ({src} -> {dst})")
    if graph:
        for (src, dst), n in sorted(edges.items()):
            if src != dst:
                print(f"{src} -> {dst}: {n}")
    for v in violations:
        print("runs back up: " + v)
    if violations:
        return 1
    if not graph:
        print(f"includes point down: {sum(edges.values())} includes between {len(edges)} folder pairs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
