#!/usr/bin/env python3
"""Plays the DirectX examples under Wine with real input and checks what they leave.

  directx_examples_test.py --build BUILD

coin-run.bas: the right arrow is held for three seconds with xdotool (key down, key up, as a
user's keyboard sends them), then Escape ends the game; it must have walked right of its
start, print its score and frames, and end with status 0 and no box.

map-editor.bas: tiles are chosen with the keys and put with clicks, S saves, a later tile is
undone by L (load) and S saves again; the saved editor.map is then read with the test's own
map reader (tests/tools/map_file.py), cell by cell.
"""
import argparse
import re
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HOST = Path(__file__).resolve().parent
TOP = HOST.parents[1]
sys.path.insert(0, str(HOST.parent / "tools"))
import map_file  # noqa: E402
import run_case  # noqa: E402

EXAMPLES = TOP / "examples"
COIN_RUN_START_X = 64  # STARTX of coin-run.bas
HOLD_SECONDS = 3


class Paths:
    def __init__(self, build):
        build = Path(build).resolve()
        self.quarnc = build / "compiler" / "quarnc"
        self.runtime = build / "win" / "runtime" / "quarnrt.exe"
        self.boxwatch = build / "win" / "tests" / "tools" / "boxwatch.exe"
        self.env = run_case.read_wine_env(build / "wine.env")


def packed_source(paths, name, source, folder):
    """SOURCE built in FOLDER as NAME.exe, with the files of examples/assets beside it."""
    files = {"assets/" + p.name: p.read_bytes() for p in sorted((EXAMPLES / "assets").glob("*"))}
    case = run_case.Case(name=name, image=b"", source=source, stdin=b"", stdout=b"",
                         fatal=None, boxes=[], files=files)
    return run_case.pack(case, paths.quarnc, paths.runtime, folder)


def packed(paths, name, folder):
    """The example NAME built in FOLDER, with the files of examples/assets beside it."""
    return packed_source(paths, name, (EXAMPLES / (name + ".bas")).read_bytes(), folder)


def xdotool(paths, *words):
    return subprocess.run(["xdotool"] + list(words), env=paths.env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)


def wait_for_window(paths, title, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if xdotool(paths, "search", "--name", title).stdout.strip():
            return True
        time.sleep(0.2)
    return False


def hold_right_then_escape(paths, problems):
    if not wait_for_window(paths, "^Coin run"):
        problems.append("the Coin run window never came")
        return
    time.sleep(0.5)  # the first frames
    xdotool(paths, "keydown", "Right")
    time.sleep(HOLD_SECONDS)
    xdotool(paths, "keyup", "Right")
    time.sleep(0.3)
    xdotool(paths, "key", "Escape")


def coin_run(paths):
    problems = []
    with tempfile.TemporaryDirectory(prefix="quarn-coin-run-") as folder:
        exe = packed(paths, "coin-run", folder)
        player = threading.Thread(target=hold_right_then_escape, args=(paths, problems))
        player.start()
        outcome = run_case.run_program(exe, [], b"", paths.boxwatch, paths.env, folder, 60000)
        player.join()
    text = outcome.stdout.decode("latin-1").replace("\r\n", "\n")
    found = re.fullmatch(r"score (\d+) \nframes (\d+) \nx (\d+) \n", text)
    if outcome.timed_out or outcome.exit_code != 0:
        problems.append("exit code %d %s" % (outcome.exit_code, outcome.timed_out))
    if outcome.boxes:
        problems.append("boxes: %r" % outcome.boxes)
    if not found:
        problems.append("output %r is not score, frames and x" % text)
    elif int(found.group(3)) <= COIN_RUN_START_X or int(found.group(2)) == 0:
        problems.append("the player did not walk right: %r" % text)
    return problems, text


# Cells are 32 pixels; the client point (16 + 32 col, 16 + 32 row) is inside cell (col, row).
MAP_EDITOR_DRIVE = """\
window Map editor: grass
key 0x33
caption Map editor: lava
click 16 16
click 80 48
key 0x34
caption Map editor: stone
click 624 400
key 0x53
caption Map editor: stone - saved
key 0x32
caption Map editor: path
click 304 208
key 0x4C
caption Map editor: path - loaded
key 0x53
caption Map editor: path - saved
close
gone
"""
MAP_EDITOR_OUTPUT = """\
put lava at 0 0 
put lava at 2 1 
put stone at 19 12 
saved editor.map
put path at 9 6 
loaded editor.map
saved editor.map
goodbye
"""


def map_editor(paths):
    problems = []
    with tempfile.TemporaryDirectory(prefix="quarn-map-editor-") as folder:
        exe = packed(paths, "map-editor", folder)
        outcome = run_case.run_program(exe, [], b"", paths.boxwatch, paths.env, folder, 60000,
                                       drive=MAP_EDITOR_DRIVE)
        saved = Path(folder) / "editor.map"
        data = saved.read_bytes() if saved.exists() else None
    text = outcome.stdout.decode("latin-1").replace("\r\n", "\n")
    if outcome.timed_out or outcome.exit_code != 0 or outcome.boxes:
        problems.append("exit code %d %s, boxes %r" % (outcome.exit_code, outcome.timed_out,
                                                       outcome.boxes))
    if text != MAP_EDITOR_OUTPUT:
        problems.append("output:\n%s" % text)
    if data is None:
        return problems + ["no editor.map"], text
    width, height, cells, records = map_file.read_map(data)
    expected = [0] * (20 * 13)
    for col, row, tile in ((0, 0, 2), (2, 1, 2), (19, 12, 3)):
        expected[col + row * 20] = tile
    if (width, height, records) != (20, 13, []) or cells != expected:
        problems.append("editor.map holds %d x %d, records %r, cells %r" % (width, height, records, cells))
    if len(data) != 8 + 4 * 20 * 13 + 4:
        problems.append("editor.map has %d bytes" % len(data))
    return problems, text


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    paths = Paths(args.build)
    failures = 0
    for name, test in (("coin-run", coin_run), ("map-editor", map_editor)):
        problems, text = test(paths)
        print("%s %s" % ("FAIL" if problems else "ok  ", name))
        for problem in problems:
            print("  " + problem.replace("\n", "\n  "))
        if not problems:
            print("  " + text.strip().replace("\n", "\n  "))
        failures += bool(problems)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
