#!/usr/bin/env python3
"""Our .x files as an independent reader sees them: assimp info must read the box that our
writer makes, in text and in binary, as one mesh of 12 triangles from (-1, -2, -3) to (1, 2, 3),
and the project's own ship.x, which must be what its script makes.

  x_files_assimp_test.py --writer WRITE_X_BOX.EXE --wine-exec WINE_EXEC.SH --ship SHIP.X --work DIR
"""

import re
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
import host_options  # noqa: E402

ARGS = None


def assimp_info(path):
    done = subprocess.run(["assimp", "info", str(path)], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError("assimp info %s failed:\n%s" % (path, done.stdout))
    return done.stdout


def field(info, name):
    match = re.search(r"^%s\s+(.*)$" % re.escape(name), info, re.M)
    if not match:
        raise AssertionError("no %r in:\n%s" % (name, info))
    return match.group(1).strip()


def point(info, name):
    return tuple(float(word) for word in field(info, name).strip("()").split())


class OurBox(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        work = Path(ARGS.work)
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
        subprocess.run([ARGS.wine_exec, ARGS.writer, "Z:" + str(work)], check=True, timeout=120,
                       stdin=subprocess.DEVNULL)
        cls.work = work

    def check_box(self, name):
        info = assimp_info(self.work / name)
        self.assertEqual(field(info, "Meshes:"), "1", info)
        self.assertEqual(field(info, "Faces:"), "12", info)
        self.assertEqual(field(info, "Primitive Types:"), "triangles", info)
        self.assertEqual(point(info, "Minimum point"), (-1.0, -2.0, -3.0), info)
        self.assertEqual(point(info, "Maximum point"), (1.0, 2.0, 3.0), info)

    def test_text(self):
        self.check_box("box_text.x")

    def test_binary(self):
        self.check_box("box_binary.x")


class Ship(unittest.TestCase):
    def test_ship_reads_with_both_materials(self):
        info = assimp_info(ARGS.ship)
        # assimp makes a mesh of each material's faces
        self.assertEqual(field(info, "Meshes:"), "2", info)
        self.assertEqual(field(info, "Materials:"), "2", info)
        self.assertEqual(field(info, "Primitive Types:"), "triangles", info)
        self.assertGreaterEqual(int(field(info, "Faces:")), 24, info)

    def test_ship_is_what_its_script_makes(self):
        ship = Path(ARGS.ship)
        made = Path(ARGS.work) / "ship.x"
        Path(ARGS.work).mkdir(parents=True, exist_ok=True)
        subprocess.run([sys.executable, str(ship.parent / "make_ship.py"), str(made)], check=True, timeout=60)
        self.assertEqual(made.read_bytes(), ship.read_bytes(), "run make_ship.py again")


if __name__ == "__main__":
    host_options.run_tests(sys.modules[__name__], ("--writer", "--wine-exec", "--ship", "--work"))
