#!/usr/bin/env python3
"""Checks the parameter guide against the plugin it describes.

    scripts/check_parameter_guide.py ZT [GUIDE]

Asks `ZT list` for the plugin's parameters; GUIDE (docs/parameters.md by
default) must give each its own paragraph, led by its display name in bold,
with a picture strip parameters/<name>.png that exists as a PNG. Every
picture in the guide's folder is shown, the ones shown exist, and together
they stay under 5 MB, small enough to keep in the repository. Exits 1 and
says what is wrong.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIMIT = 5 * 1024 * 1024
PNG = b"\x89PNG\r\n\x1a\n"


def parameters(zt):
    """(name, display name) of each row of `zt list`, in order."""
    out = subprocess.run([zt, "list"], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        fields = re.split(r"\s{2,}", line.strip())
        if len(fields) >= 3 and fields[0].isdigit():
            rows.append((fields[1], fields[2]))
    return rows


def problems(zt, guide):
    folder = os.path.dirname(os.path.abspath(guide))
    with open(guide) as f:
        text = f.read()
    paragraphs = re.split(r"\n\s*\n", text)
    shown = set(re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", text))
    found = []
    rows = parameters(zt)
    if not rows:
        return [f"{zt} list shows no parameter"]
    for name, display in rows:
        picture = f"parameters/{name}.png"
        # The paragraph that names it, then the picture right after it.
        lead = next((i for i, p in enumerate(paragraphs) if p.startswith(f"**{display}**")), None)
        if lead is None:
            found.append(f"no paragraph starts with **{display}**")
        elif lead + 1 >= len(paragraphs) or f"]({picture})" not in paragraphs[lead + 1]:
            found.append(f"the paragraph on {display} is not followed by its strip {picture}")
    total = 0
    for picture in sorted(shown):
        path = os.path.join(folder, picture)
        if not os.path.isfile(path):
            found.append(f"{picture} is shown but does not exist")
            continue
        with open(path, "rb") as f:
            if f.read(8) != PNG:
                found.append(f"{picture} is not a PNG")
    pictures = os.path.join(folder, "parameters")
    for entry in sorted(os.listdir(pictures)) if os.path.isdir(pictures) else []:
        total += os.path.getsize(os.path.join(pictures, entry))
        if f"parameters/{entry}" not in shown:
            found.append(f"parameters/{entry} is in the folder but not shown")
    if total >= LIMIT:
        found.append(f"the pictures take {total} bytes, not under {LIMIT}")
    return found


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    zt = sys.argv[1]
    guide = sys.argv[2] if len(sys.argv) == 3 else os.path.join(ROOT, "docs", "parameters.md")
    found = problems(zt, guide)
    for p in found:
        print(f"{os.path.relpath(guide, ROOT)}: {p}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
