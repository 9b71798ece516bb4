#!/usr/bin/env python3
"""zt live driven as a VJ drives it, in a real X server (run under xvfb-run).

    tests/live/live_window_test.py ZT

xdotool moves the mouse and presses keys; ImageMagick's import takes the
window's picture. The panel's places are Dear ImGui's layout of the plugin's
parameter table at the default style: the panel is the window's right 360
pixels, its rows 23 pixels apart.
Exits 1 naming each check that failed.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

PANEL_WIDTH = 360
SAVE_PRESET = (35, 82)    # from the panel's left edge, from the window's top
HAZE_SLIDER_Y = 132
SLIDER_LEFT, SLIDER_RIGHT = 8, 238

failures = []


def check(name, ok, detail=""):
    print(("ok: " if ok else "FAILED: ") + name + ("" if ok else f" ({detail})"))
    if not ok:
        failures.append(name)


def run(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, **kw)


def xdotool(*args):
    return run("xdotool", *[str(a) for a in args]).stdout.strip()


def geometry(window):
    """Width and height of the window."""
    out = xdotool("getwindowgeometry", window)
    size = out.split("Geometry:")[1].strip()
    return tuple(int(v) for v in size.split("x"))


def picture(window, work, name):
    """The window's pixels as RGB bytes, with its size."""
    path = os.path.join(work, name + ".png")
    run("import", "-window", window, path, check=True)
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    width, height = geometry(window)
    return raw, width, height


def region(shot, x0, y0, x1, y1):
    raw, width, _ = shot
    return b"".join(raw[(y * width + x0) * 3:(y * width + x1) * 3] for y in range(y0, y1))


def wait_for(what, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if what():
            return True
        time.sleep(0.2)
    return False


def press(window, key):
    # Through the X test extension, as a keyboard does: GLFW ignores key
    # events sent to a window directly.
    xdotool("windowfocus", "--sync", window)
    xdotool("key", key)
    time.sleep(1.0)


def frames_of(path):
    out = run("ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
              "stream=nb_read_frames,width,height", "-of", "csv=p=0", path).stdout.strip()
    width, height, frames = out.split(",")
    return int(width), int(height), int(frames)


def main():
    zt = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        err = open(os.path.join(work, "err.txt"), "w+")
        live = subprocess.Popen([zt, "live", "--size", "320x180", "--record", "take.mov", "--preset", "look.json",
                                 "--view", "both"],
                                cwd=work, stdout=subprocess.PIPE, stderr=err, text=True)
        try:
            window = xdotool("search", "--sync", "--name", "zt live")
            time.sleep(3)
            width, height = geometry(window)
            panel = width - PANEL_WIDTH

            # Space holds the clock: the source stands still, and the effect
            # on it settles.
            press(window, "space")
            time.sleep(2)
            source = (0, 0, panel // 2, height - 30)
            effect = (panel // 2, 0, panel, height - 30)
            still = picture(window, work, "paused")
            time.sleep(1.5)
            again = picture(window, work, "paused-later")
            check("Space pauses the clock", region(still, *source) == region(again, *source))
            # The effect's memory (the stabiliser, the field) goes on over the
            # same frame and comes to rest, however slowly frames come.
            settled = region(still, *effect) == region(again, *effect)
            end = time.time() + 40
            while not settled and time.time() < end:
                still = again
                time.sleep(1.5)
                again = picture(window, work, "paused-later")
                settled = region(still, *effect) == region(again, *effect)
            check("the effect settles on a paused frame", settled)

            # A slider moved changes the picture before the next frame and the
            # preset the panel saves.
            xdotool("mousemove", "--window", window, panel + SLIDER_RIGHT - 6, HAZE_SLIDER_Y, "click", 1)
            time.sleep(1.5)
            moved = picture(window, work, "haze-moved")
            check("a slider moved changes the picture", region(moved, *effect) != region(still, *effect))
            xdotool("mousemove", "--window", window, panel + SAVE_PRESET[0], SAVE_PRESET[1], "click", 1)
            preset = os.path.join(work, "look.json")
            check("Save preset writes the file", wait_for(lambda: os.path.exists(preset), 10))
            haze = json.load(open(preset))["parameters"].get("Haze", 0.0) if os.path.exists(preset) else 0.0
            check("the saved preset holds the slider's value", haze > 0.9, f"Haze {haze}")
            press(window, "space")

            # Tab hides the panel; the picture takes its place.
            before = picture(window, work, "with-panel")
            press(window, "Tab")
            hidden = picture(window, work, "without-panel")
            panel_area = (panel, 0, width, 60)
            check("Tab hides the panel", region(hidden, *panel_area) != region(before, *panel_area))
            press(window, "Tab")

            # F fills the screen, F again gives the window back.
            press(window, "f")
            check("F fills the screen", geometry(window) == (1920, 1080), str(geometry(window)))
            press(window, "f")
            check("F again gives the window back", geometry(window) == (width, height), str(geometry(window)))

            # R records; the window resized meanwhile; R again stops.
            press(window, "r")
            xdotool("windowsize", "--sync", window, 900, 520)
            # The plugin gets the viewport the picture is shown at: in the
            # view of both, half of what the panel and status line leave.
            viewport = f"the plugin draws at {(900 - PANEL_WIDTH) // 2}x"
            check("a resized window gives the plugin its new viewport",
                  wait_for(lambda: viewport in open(err.name).read(), 20), viewport)
            time.sleep(2)
            press(window, "r")
            take = os.path.join(work, "take.mov")
            check("R records into its file", wait_for(lambda: os.path.exists(take), 15))
            if os.path.exists(take):
                w, h, n = frames_of(take)
                # The take keeps the viewport it began with: the half of the
                # first window, at the picture's 16:9.
                began = ((width - PANEL_WIDTH) // 2, (width - PANEL_WIDTH) // 2 * 9 // 16)
                check("the recording keeps its size through the resize", (w, h) == began and n >= 3,
                      f"{w}x{h}, {n} frames")
            press(window, "q")
            live.wait(timeout=30)
            check("Q ends the session", live.returncode == 0, f"exit status {live.returncode}")
        finally:
            if live.poll() is None:
                live.kill()
                live.wait()
        err.seek(0)
        said = err.read()
        check("the window's messages are said", "recorded take.mov" in said and "saved look.json" in said, said[-400:])

        # The preset round trip: render reads what live saved; list writes it back the same.
        r = run(zt, "list", "--preset", "look.json", "--save-preset", "back.json", cwd=work)
        check("render's tools read the preset live saved", r.returncode == 0, r.stderr)
        if r.returncode == 0:
            check("and write it back the same", open(os.path.join(work, "look.json")).read() ==
                  open(os.path.join(work, "back.json")).read())
        r = run(zt, "render", "--preset", "look.json", "--size", "64x36", "-o", "look.png", cwd=work)
        check("zt render --preset takes it", r.returncode == 0, r.stderr)

        # A preset the plugin cannot take: said in the window, nothing changed, the session goes on.
        open(os.path.join(work, "bad.json"), "w").write('{"parameters": {"Haze": 0.9, "Material": "Sprks"}}')
        r = run(zt, "live", "--preset", "bad.json", "--frames", "2", "--size", "64x36", cwd=work)
        check("a bad preset is refused in the window", r.returncode == 0 and "Sprks" in r.stderr and
              "nothing changed" in r.stderr, r.stderr[-300:])

        # A live source through ffmpeg: frames taken on the wall clock.
        r = run(zt, "live", "-i", "lavfi:testsrc2=size=160x90:rate=25", "--frames", "10", cwd=work, timeout=120)
        check("a live ffmpeg source is shown", r.returncode == 0 and "10 frames drawn" in r.stdout,
              r.stdout + r.stderr[-300:])
        # A live source that ends, as an unplugged camera does: said, its last
        # frame kept, tried again, and the session goes on.
        r = run(zt, "live", "-i", "lavfi:testsrc2=size=160x90:rate=25:duration=0.5", "--frames", "30", cwd=work,
                timeout=180)
        check("a live source that stops is tried again", r.returncode == 0 and "30 frames drawn" in r.stdout and
              "stopped; trying again" in r.stderr, r.stdout + r.stderr[-300:])
    if failures:
        print(f"{len(failures)} failed: " + "; ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
