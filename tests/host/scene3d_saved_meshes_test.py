#!/usr/bin/env python3
"""Meshes a program saves with OBJECTOP's OBJ_SAVEMESH, as an independent reader sees them:
assimp info must read the 2 x 4 x 6 box in text and in binary as one mesh of 12 triangles from
(-1, -2, -3) to (1, 2, 3).

  scene3d_saved_meshes_test.py --quarnc QUARNC --runtime QUARNRT.EXE --wine-exec WINE_EXEC.SH --work DIR
"""

import shutil
import subprocess
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
import host_options  # noqa: E402
import x_files_assimp_test as reader  # noqa: E402

ARGS = None

PROGRAM = """\
DIM w AS WINDOW
DIM scene, box, r AS INT
SUB events
END SUB
OPENWINDOW(w, 0, 0, 160, 120, 0, 0, "save", events)
PRINT OPEN3D(w, 160, 120)
scene = MAKESCENE(w)
box = MAKEMESH(scene, 1, 2, 4, 6)
r = OBJECTOP(box, OBJ_SAVEMESH, "box_text.x", D3DRMXOF_TEXT, D3DRMXOFSAVE_ALL OR D3DRMXOFSAVE_TEMPLATES)
r = OBJECTOP(box, OBJ_SAVEMESH, "box_binary.x", D3DRMXOF_BINARY, D3DRMXOFSAVE_ALL)
CLOSEWINDOW w
"""


# The box checks of our writer's own test, on the files the program wrote.
class SavedBox(reader.OurBox):
    @classmethod
    def setUpClass(cls):
        work = Path(ARGS.work)
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
        (work / "save.bas").write_text(PROGRAM)
        subprocess.run([ARGS.quarnc, "build", "save.bas", "-o", "save.exe", "--runtime", ARGS.runtime],
                       cwd=work, check=True, timeout=120)
        done = subprocess.run([ARGS.wine_exec, "save.exe"], cwd=work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, text=True, timeout=120)
        if done.returncode != 0 or done.stdout.split() != ["0"]:
            raise AssertionError("the program failed (%d): %r" % (done.returncode, done.stdout))
        cls.work = work


if __name__ == "__main__":
    host_options.run_tests(sys.modules[__name__], ("--quarnc", "--runtime", "--wine-exec", "--work"))
