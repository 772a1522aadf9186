#!/usr/bin/env python3
"""Takes the pictures of docs/directx.md from real runs under Wine (./quarn directx-pictures):

  directx_pictures.py --build BUILD --out docs/images

The draw-mode program of the guide (the one that starts "' Every draw mode") is run with the
files of examples/assets beside it; while its frame loop shows the frame, the screen is
taken (ImageMagick's import) and the client area cut into its twelve cells, each written
twice its size as directx-mode-MODE.png, in the order of the program's list of modes.
examples/coin-run.bas is run with the right arrow held for a second (xdotool) and its
client area written as coin-run.png. Each picture is checked against a colour the program
itself reads back, so that a frame taken from the wrong place is refused.
"""
import argparse
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
TOP = TOOLS.parents[1]
sys.path.insert(0, str(TOOLS))
sys.path.insert(0, str(TOP / "tests" / "host"))
import directx_examples_test as played  # noqa: E402
import run_case  # noqa: E402
import run_examples  # noqa: E402

CONVERT = "/usr/bin/convert"
MODES = [0, 100, 1, 101, 102, 103, 104, 105, 107, 108, 109, 110]  # the program's modes[]
CELL = 80
# Where the client area of a window at (40, 40) lies on the screen: Wine's default frame
# is 3 pixels wide and its caption 19 high, with the frame's 3 above it.
CLIENT_LEFT, CLIENT_TOP = 43, 62


def modes_program():
    text = (TOP / "docs" / "directx.md").read_text()
    for source, _, _ in run_examples.guide_programs(text):
        if source.startswith("' Every draw mode"):
            return source.encode("latin-1")
    raise SystemExit("directx_pictures: the draw-mode program is not in docs/directx.md")


def shot(paths, title, out, client, right, before=None, tries=10):
    """Waits for the window TITLE and does BEFORE (a function of paths); then takes the screen
    into OUT and cuts the client area into CLIENT (left, top, width, height) until the
    function RIGHT finds the picture right, a few times a second."""
    if not played.wait_for_window(paths, "^" + title):
        raise SystemExit("directx_pictures: no window %r" % title)
    if before:
        before(paths)
    for _ in range(tries):
        time.sleep(0.25)
        subprocess.run(["import", "-window", "root", str(out)], env=paths.env, check=True)
        crop(out, client[0], CLIENT_LEFT, CLIENT_TOP, client[1], client[2])
        if right(client[0]):
            return
    raise SystemExit("directx_pictures: the window %r never showed its frame" % title)


def pixel(image, x, y):
    """The colour at (x, y) of a PNG, as RRGGBB."""
    done = subprocess.run([CONVERT, str(image), "-format", "%%[hex:p{%d,%d}]" % (x, y), "info:"],
                          stdout=subprocess.PIPE, text=True, check=True)
    return done.stdout.strip()[:6].upper()


def crop(screen, out, left, top, width, height, scale=100):
    """The part of SCREEN at (left, top) of width x height, scaled by SCALE %, into OUT."""
    subprocess.run([CONVERT, str(screen), "-crop", "%dx%d+%d+%d" % (width, height, left, top),
                    "+repage", "-scale", "%d%%" % scale, "-strip", str(out)], check=True)


def run_beside(paths, exe, folder, seconds):
    """Runs EXE in a thread of its own; the thread and where its outcome will be."""
    outcome = {}

    def run():
        outcome["run"] = run_case.run_program(exe, [], b"", paths.boxwatch, paths.env, folder,
                                              seconds * 1000)
    thread = threading.Thread(target=run)
    thread.start()
    return thread, outcome


def draw_modes(paths, out):
    with tempfile.TemporaryDirectory(prefix="quarn-pictures-") as folder:
        exe = played.packed_source(paths, "modes", modes_program(), folder)
        thread, outcome = run_beside(paths, exe, folder, 30)
        grid = Path(folder) / "grid.png"
        # The program reads the key colour of mode 0's sprite at (24, 24).
        shot(paths, "Draw modes", Path(folder) / "screen.png", (grid, 4 * CELL, 3 * CELL),
             lambda image: pixel(image, 24, 24) == "FF00FF")
        thread.join()
        for index, mode in enumerate(MODES):
            crop(grid, out / ("directx-mode-%d.png" % mode), index % 4 * CELL, index // 4 * CELL,
                 CELL, CELL, 200)
    return outcome["run"]


def hold_right(paths):
    played.xdotool(paths, "keydown", "Right")
    time.sleep(1.2)
    played.xdotool(paths, "keyup", "Right")


def coin_run(paths, out):
    with tempfile.TemporaryDirectory(prefix="quarn-pictures-") as folder:
        exe = played.packed(paths, "coin-run", folder)
        thread, outcome = run_beside(paths, exe, folder, 60)
        # Row 0 of the level is stone: its mortar line is the top row of the client area.
        shot(paths, "Coin run", Path(folder) / "screen.png", (out / "coin-run.png", 640, 480),
             lambda image: pixel(image, 100, 0) == "50505A", hold_right)
        played.xdotool(paths, "key", "Escape")
        thread.join()
    return outcome["run"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    paths = played.Paths(args.build)
    out = Path(args.out).resolve()
    for name, take in (("draw modes", draw_modes), ("coin-run", coin_run)):
        run = take(paths, out)
        if run.exit_code != 0 or run.boxes:
            raise SystemExit("directx_pictures: %s ended with %d, boxes %r" % (name, run.exit_code, run.boxes))
        print("directx-pictures: %s: %s" % (name, run.stdout.decode("latin-1").strip().replace("\r\n", "; ")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
