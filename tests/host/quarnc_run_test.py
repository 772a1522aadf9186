#!/usr/bin/env python3
"""quarnc run under Wine, as a script runs it: a program stopped by a fatal error reports it on
standard error as FILE:LINE: run-time error CODE: meaning and ends with status 1, its box
answered, so that the run never waits for a click; a program that ends normally gives 0.

  quarnc_run_test.py --build BUILD
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))
import run_case  # noqa: E402

BUILD = None
RUN_LIMIT_S = 60  # a run that waits for a click is stopped here, and fails


class QuarncRunTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.quarnc = str((Path(BUILD) / "compiler" / "quarnc").resolve())
        cls.env = run_case.read_wine_env(Path(BUILD) / "wine.env")

    def run_source(self, source, stdin=b""):
        """Runs SOURCE under a name of its own, by which no process may be found once quarnc run
        has returned; the name reads as prog in the error line."""
        name = "prog_%d_%s" % (os.getpid(), self.id().rsplit(".", 1)[-1])
        with tempfile.TemporaryDirectory(prefix="quarn-run-") as folder:
            (Path(folder) / (name + ".bas")).write_text(source)
            done = subprocess.run([self.quarnc, "run", name + ".bas"], input=stdin, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=self.env, cwd=folder, timeout=RUN_LIMIT_S)
            left = subprocess.run(["pgrep", "-f", name + ".exe"], stdout=subprocess.PIPE).stdout
            self.assertEqual(left, b"", "the program is still running after quarnc run ended")
            done.stderr = done.stderr.replace(name.encode(), b"prog")
            return done

    def test_fatal_error_goes_to_standard_error_with_status_1(self):
        done = self.run_source('PRINT "before"\nDIM n AS INT\nPRINT 10 MOD n\nPRINT "after"\n')
        self.assertEqual(done.stdout, b"before\n")
        self.assertEqual(done.stderr, b"prog.bas:3: run-time error 8: division or remainder by zero\n")
        self.assertEqual(done.returncode, 1)

    def test_error_inside_a_subroutine_names_its_line(self):
        done = self.run_source("SUB f(n AS INT)\n  DIM a[2] AS INT\n  a[n] = 1\nEND SUB\nf(5)\n")
        self.assertEqual(done.stderr, b"prog.bas:3: run-time error 7: a subscript beyond the declared "
                                      b"extent, or a number outside its allowed range (a kind, type, "
                                      b"state, operation, property or element number)\n")
        self.assertEqual(done.returncode, 1)

    def test_normal_end_gives_status_0(self):
        done = self.run_source('DIM s AS STRING\nINPUT s\nPRINT "got ", s\n', stdin=b"word\r\n")
        self.assertEqual((done.stdout, done.stderr, done.returncode), (b"got word\n", b"", 0))


def main():
    global BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args, rest = parser.parse_known_args()
    BUILD = args.build
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
