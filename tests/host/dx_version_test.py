#!/usr/bin/env python3
"""DXVERSION step by step: 8 with every library of DirectX there, and with one of them disabled
through WINEDLLOVERRIDES the version of the last step that worked (7 without d3d8, 6 without
dmusic, 2 without dinput, 0 without ddraw), the failing step's message in the debugger output.

  dx_version_test.py --quarnc QUARNC --runtime QUARNRT.EXE --env WINE.ENV --work DIR
"""

import argparse
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

ARGS = None

# (library disabled, DXVERSION, the debugger output of the step that failed)
CASES = [
    (None, "8", None),
    ("d3d8", "7", "Couldn't LoadLibrary D3D8.DLL"),
    ("dmusic", "6", "Couldn't create CLSID_DirectMusic"),
    ("dinput", "2", "Couldn't LoadLibrary DInput"),
    ("ddraw", "0", "Couldn't LoadLibrary DDraw"),
]


class DxVersion(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(ARGS.work)
        shutil.rmtree(cls.work, ignore_errors=True)
        cls.work.mkdir(parents=True)
        (cls.work / "version.bas").write_text("PRINT DXVERSION()\n")
        subprocess.run([ARGS.quarnc, "build", "version.bas", "-o", "version.exe", "--runtime",
                        ARGS.runtime], cwd=cls.work, check=True, timeout=120)

    def run_without(self, library):
        # The test environment's own overrides stay; the library is disabled beside them.
        overrides = "mscoree,mshtml=" + (";%s=d" % library if library else "")
        script = ('. "%s" && export WINEDLLOVERRIDES="%s" WINEDEBUG=+debugstr && '
                  'exec timeout 60 wine version.exe' % (ARGS.env, overrides))
        return subprocess.run(["bash", "-c", script], cwd=self.work, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)

    def test_each_step(self):
        for library, version, message in CASES:
            with self.subTest(without=library):
                done = self.run_without(library)
                self.assertEqual(done.returncode, 0)
                self.assertEqual(done.stdout.decode("latin-1").split(), [version])
                debug = done.stderr.decode("latin-1")
                if message:
                    self.assertIn(message, debug)
                else:
                    self.assertNotIn("Couldn't", debug)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ("--quarnc", "--runtime", "--env", "--work"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
