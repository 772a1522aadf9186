#!/usr/bin/env python3
"""A 3D screen where the system has no Direct3D device: with Wine's Direct3D turned off for one
program alone (its AppDefaults key), OPEN3D still gives 0, the engine names our own rasteriser
on the debugger output and draws the lit box; the same program under another name draws with
Direct3D 7, and the pixels of both agree within 2 in every channel.

  scene3d_no_device_test.py --quarnc QUARNC --runtime QUARNRT.EXE --env WINE.ENV --work DIR
"""

import shutil
import subprocess
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
import run_case  # noqa: E402
import host_options  # noqa: E402

ARGS = None

# A 2 x 2 x 2 box turned 45 degrees in white light along (1, 0, 1) and ambient 0.2, on a dark
# blue background: the face turned to the light, the other face and the background.
SOURCE = """DIM w AS WINDOW
DIM scene, cam, box, sun, r AS INT
SUB events()
END SUB
OPENWINDOW(w, 700, 300, 160, 120, &H40, 0, "no device", events)
PRINT OPEN3D(w, 160, 120)
scene = MAKESCENE(w)
cam = MAKECAMERA(scene)
r = OBJECTOP(scene, OBJ_SETBACKGROUND, 0, 0, 0.25)
r = OBJECTOP(scene, OBJ_SETLIGHTCOLOR, 0.2, 0.2, 0.2)
box = MAKEMESH(scene, 1, 2, 2, 2)
r = OBJECTOP(box, OBJ_ADDROTATION, 0, 1, 0, 0.785398)
sun = MAKELIGHT(scene, D3DRMLIGHT_DIRECTIONAL, 1, 1, 1)
r = OBJECTOP(sun, OBJ_SETORIENTATION, 0, 1, 0, 1, 0, 1, 0)
RENDER scene, cam
PRINT POINT(w, 68, 60) AND &HFFFFFF
PRINT POINT(w, 92, 60) AND &HFFFFFF
PRINT POINT(w, 10, 10) AND &HFFFFFF
"""
WITHOUT = "scene3d_no_device.exe"
WITH = "scene3d_with_device.exe"
KEY = "HKCU\\Software\\Wine\\AppDefaults\\%s\\Direct3D" % WITHOUT


def channels(colour):
    return [colour >> shift & 0xFF for shift in (16, 8, 0)]


class NoDevice(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(ARGS.work)
        shutil.rmtree(cls.work, ignore_errors=True)
        cls.work.mkdir(parents=True)
        (cls.work / "box.bas").write_text(SOURCE)
        subprocess.run([ARGS.quarnc, "build", "box.bas", "-o", WITHOUT, "--runtime", ARGS.runtime],
                       cwd=cls.work, check=True, timeout=120)
        shutil.copy(cls.work / WITHOUT, cls.work / WITH)
        cls.wine("reg", "add", KEY, "/v", "renderer", "/d", "no3d", "/f")

    @classmethod
    def tearDownClass(cls):
        cls.wine("reg", "delete", KEY, "/f")

    @classmethod
    def wine(cls, *arguments):
        env = dict(run_case.read_wine_env(ARGS.env), WINEDEBUG="+debugstr")
        return subprocess.run(["timeout", "60", "wine"] + list(arguments), cwd=cls.work, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)

    def render(self, exe, back_end):
        done = self.wine(exe)
        self.assertEqual(done.returncode, 0, done.stderr.decode("latin-1")[-2000:])
        self.assertIn("Quarn 3D: " + back_end, done.stderr.decode("latin-1"))
        words = done.stdout.decode("latin-1").split()
        self.assertEqual(len(words), 4, words)
        self.assertEqual(words[0], "0")
        return [channels(int(word)) for word in words[1:]]

    def test_our_rasteriser_draws_where_there_is_no_device(self):
        ours = self.render(WITHOUT, "software rasteriser")
        lit, other, background = ours
        self.assertEqual(background, [0, 0, 63])
        self.assertTrue(all(l > o > 0 for l, o in zip(lit, other)), ours)
        theirs = self.render(WITH, "Direct3D 7 HAL device")
        for mine, device in zip(ours, theirs):
            for a, b in zip(mine, device):
                self.assertLessEqual(abs(a - b), 2, (ours, theirs))


if __name__ == "__main__":
    host_options.run_tests(sys.modules[__name__], ("--quarnc", "--runtime", "--env", "--work"))
