#!/usr/bin/env python3
"""Runs the zt commands the READMEs show, as a reader would type them.

    scripts/readme_examples.py ZT README.md [README.txt ...]

Every `zt ...` line of README.md's sh blocks and every `bin/zt ...` or
`bin/zt-showcase ...` line of a package README runs with ZT (and the
zt-showcase beside it) in an empty folder holding clip.mov, a clip with
transparency around its subject, as the READMEs assume. Each must exit 0,
and a render that asks for a material must show its pieces: its last frame
differs from the same render with Material None over a share of the picture.
Exits 1 naming each example that failed.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

# Pieces cover at least this share of the last frame where a material is asked.
PIECES_SHARE = 0.002
PIECE_LEVELS = 16


def commands(path):
    """The example command lines of a README, continuations joined."""
    text = open(path, encoding="utf-8").read()
    lines = []
    if path.endswith(".md"):
        for block in re.findall(r"```sh\n(.*?)```", text, re.S):
            lines += block.replace("\\\n", " ").splitlines()
        # zt live opens a window and runs until it is closed: tests/live drives it.
        found = [l.split("  #")[0].strip() for l in lines if l.startswith("zt ") and not l.startswith("zt live")]
    else:
        # Indented lines; the words after a run of spaces say what it does.
        found = [re.split(r"\s{3,}", l.strip())[0] for l in text.splitlines()
                 if re.match(r"^  bin/zt(-showcase)? ", l) and not l.startswith("  bin/zt live")]
    return found


def argv(line, zt):
    words = shlex.split(line)
    program = words[0]
    folder = os.path.dirname(zt)
    if program in ("zt", "bin/zt"):
        words[0] = zt
    elif program == "bin/zt-showcase":
        words[0] = os.path.join(folder, "zt-showcase")
    return words


def last_frame(path, work):
    """The last frame of a picture or video as straight RGBA bytes, with its size."""
    raw = os.path.join(work, "last.rgba")
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height", "-of", "csv=p=0", path],
                           capture_output=True, text=True, check=True)
    width, height = (int(v) for v in probe.stdout.strip().split(",")[:2])
    # A video's last half second; its last frame ends the stream.
    tail = [] if path.endswith(".png") else ["-sseof", "-0.5"]
    subprocess.run(["ffmpeg", "-v", "error", "-y", *tail, "-i", path, "-f", "rawvideo", "-pix_fmt", "rgba", raw],
                   check=True)
    data = open(raw, "rb").read()
    return data[-width * height * 4:], width * height


def piece_share(with_pieces, without, pixels):
    """The share of pixels where the two frames differ by more than PIECE_LEVELS."""
    differ = 0
    for i in range(0, pixels * 4, 4):
        a, b = with_pieces[i:i + 4], without[i:i + 4]
        # Straight colour times alpha: transparent pixels compare as equal.
        if max(abs(a[c] * a[3] - b[c] * b[3]) // 255 for c in range(3)) > PIECE_LEVELS or abs(a[3] - b[3]) > PIECE_LEVELS:
            differ += 1
    return differ / pixels


def output_of(words):
    for flag in ("-o", "--output"):
        if flag in words:
            return words[words.index(flag) + 1]
    return None


def main():
    if len(sys.argv) < 3:
        print("usage: scripts/readme_examples.py ZT README.md [README.txt ...]", file=sys.stderr)
        return 2
    zt = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        # The reader's own clip: the footage's figure with transparency around it.
        subprocess.run([zt, "render", "--transparent", "--size", "320x180", "--seconds", "2", "--quiet", "-o",
                        os.path.join(work, "clip.mov")], check=True)
        seen = set()
        for readme in sys.argv[2:]:
            for line in commands(readme):
                words = argv(line, zt)
                # The same command in two READMEs runs once.
                if tuple(words) in seen:
                    continue
                seen.add(tuple(words))
                run = subprocess.run(words, cwd=work, capture_output=True, text=True)
                name = f"{os.path.basename(readme)}: {line}"
                if run.returncode != 0:
                    failures.append(f"{name}: exit status {run.returncode}: {run.stderr.strip()[-300:]}")
                    continue
                material = next((w for w in words if w.startswith("Material=")), None)
                out = output_of(words)
                if words[1] != "render" or material is None or material == "Material=None" or out is None:
                    print(f"ok: {name}")
                    continue
                plain = ["Material=None" if w == material else w for w in words]
                plain_out = "plain" + os.path.splitext(out)[1]
                plain[plain.index(out)] = plain_out
                subprocess.run(plain, cwd=work, capture_output=True, check=True)
                shown, pixels = last_frame(os.path.join(work, out), work)
                none, _ = last_frame(os.path.join(work, plain_out), work)
                share = piece_share(shown, none, pixels)
                if share < PIECES_SHARE:
                    failures.append(f"{name}: no pieces in its last frame ({100 * share:.3f}% of it differs "
                                    f"from {material.replace('Material=', 'Material ')} off)")
                else:
                    print(f"ok: {name} (pieces over {100 * share:.2f}% of its last frame)")
    for f in failures:
        print(f"FAILED: {f}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
