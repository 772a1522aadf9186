#!/usr/bin/env python3
"""DXVERSION step by step: 8 with every library of DirectX there, and with one of them disabled
through WINEDLLOVERRIDES the version of the last step that worked (7 without d3d8, 6 without
dmusic, 2 without dinput, 0 without ddraw), the failing step's message in the debugger output.

  dx_version_test.py --quarnc QUARNC --runtime QUARNRT.EXE --env WINE.ENV --work DIR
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
        env = dict(run_case.read_wine_env(ARGS.env), WINEDEBUG="+debugstr")
        if library:
            overrides = [env.get("WINEDLLOVERRIDES"), library + "=d"]
            env["WINEDLLOVERRIDES"] = ";".join(filter(None, overrides))
        return subprocess.run(["timeout", "60", "wine", "version.exe"], cwd=self.work, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)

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


if __name__ == "__main__":
    host_options.run_tests(sys.modules[__name__], ("--quarnc", "--runtime", "--env", "--work"))
