#!/usr/bin/env python3
"""Tests of the comparisons of the differential tests (diff_programs.py, fuzz/diff_fuzz.py):
which pairs of runs count as the same, and what a difference reports. Python only.

  test_differential.py [TestClass...]
"""

import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))
sys.path.insert(0, str(TOOLS.parent / "fuzz"))
import diff_fuzz  # noqa: E402
import diff_programs  # noqa: E402
import run_case  # noqa: E402

FATAL = ("Error", run_case.FATAL_TEXT % (3, 8))


def run(stdout=b"hi\r\n", boxes=(), exit_code=0, timed_out="", files=None):
    outcome = run_case.Outcome(stdout, b"", list(boxes), exit_code, timed_out)
    return diff_programs.Run(outcome, {"prog.img": b"x"} if files is None else files, "")


class ProgramRunTests(unittest.TestCase):
    def test_runs_that_agree(self):
        for same in (run(), run(boxes=[FATAL]), run(stdout=b""), run(files={"a": None, "a/b": b""})):
            with self.subTest(run=same):
                self.assertEqual(diff_programs.differences(same, same), [])

    def test_each_kind_of_difference_is_found_and_named(self):
        table = [
            (run(stdout=b"hi\n"), "standard output differs"),     # CR LF is not normalised
            (run(stdout=b"hi\r\nmore\r\n"), "standard output differs"),
            (run(boxes=[FATAL]), "message boxes differ"),
            (run(boxes=[("Error", run_case.FATAL_TEXT % (3, 9))]), "message boxes differ"),
            (run(exit_code=3), "the runs ended differently"),
            (run(timed_out="boxwatch stopped the program"), "the runs ended differently"),
            (run(files={"prog.img": b"y"}), "file prog.img differs"),
            (run(files={"prog.img": b"x", "new.txt": b""}), "new.txt is left only by the fast run"),
            (run(files={}), "prog.img is left only by the reference run"),
            (run(files={"prog.img": None}), "prog.img is a folder in the fast run only"),
        ]
        for fast, message in table:
            with self.subTest(message=message, fast=fast):
                found = diff_programs.differences(fast, run())
                self.assertEqual(len(found), 1, found)
                self.assertIn(message, found[0])

    def test_a_difference_counts_only_when_every_run_shows_it(self):
        agree, differ = (run(), run()), (run(boxes=[FATAL]), run())
        table = [
            ([differ, agree], []),                       # a box came late once
            ([differ, differ, agree], []),
            ([differ, differ, differ], ["message boxes differ"]),
        ]
        for pairs, expected in table:
            with self.subTest(pairs=len(pairs), expected=expected):
                runs = iter([r for pair in pairs for r in pair])
                saved = diff_programs.run_with
                diff_programs.run_with = lambda *a: next(runs)
                try:
                    args = type("Args", (), {"runtime": "f", "reference": "r", "keep_differences": None})
                    _, problems, _ = diff_programs.compare_one("p", None, args, {})
                finally:
                    diff_programs.run_with = saved
                self.assertEqual(len(problems), len(expected), problems)
                for problem, message in zip(problems, expected):
                    self.assertIn(message, problem)

    def test_output_difference_shows_both_sides_in_case_syntax(self):
        found = diff_programs.differences(run(stdout=b"a\r\nb\r"), run(stdout=b"a\r\nc\r\n"))
        self.assertEqual(len(found), 1)
        self.assertIn("-c{x:0D}", found[0])
        self.assertIn("+b{x:0D}{eol}", found[0])

    def test_runs_both_cut_short_are_compared_by_how_they_ended_only(self):
        late = "killed by the outer time limit of 40 s"
        self.assertEqual(diff_programs.differences(run(stdout=b"1", timed_out=late),
                                                   run(stdout=b"12", timed_out=late)), [])

    def test_folder_contents_leave_out_the_executable_and_the_box_record(self):
        with tempfile.TemporaryDirectory() as folder:
            top = Path(folder)
            for name in ("prog.exe", "boxes.txt", "out.txt", "sub/deep.txt"):
                (top / name).parent.mkdir(exist_ok=True)
                (top / name).write_bytes(name.encode())
            self.assertEqual(diff_programs.folder_contents(folder, top / "prog.exe"),
                             {"out.txt": b"out.txt", "sub": None, "sub/deep.txt": b"sub/deep.txt"})

    def test_sources_without_fixed_output_are_left_out(self):
        examples = TOOLS.parent.parent / "examples"
        names = [name for name, _ in diff_programs.programs_of(examples, set())]
        self.assertIn("hello", names)
        self.assertNotIn("guess", names)  # its random numbers start from the clock
        self.assertNotIn("hello", [n for n, _ in diff_programs.programs_of(examples, {"hello"})])


ENDED = "a ended out=0123456789abcdef:3 files=1111111111111111 boxes=2222222222222222"


class FuzzListingTests(unittest.TestCase):
    def test_classify(self):
        error = "a error-8-line-2 out=0123456789abcdef:3 files=1111111111111111 boxes=2222222222222222"
        table = [
            (ENDED, ENDED, "same"),
            ("a stopped", "a stopped", "same"),
            ("a crash-c0000005", "a crash-c0000005", "same"),
            (ENDED, ENDED.replace(":3", ":4"), "differ"),
            (ENDED, ENDED.replace("files=1", "files=3"), "differ"),
            (ENDED, ENDED.replace("boxes=2", "boxes=3"), "differ"),
            (ENDED, error, "differ"),
            (error, error.replace("line-2", "line-3"), "differ"),
            ("a stopped", ENDED, "fast slow"),
            ("a stopped", error, "fast slow"),
            (ENDED, "a stopped", "reference slow"),
            ("a stopped", "a hang", "differ"),            # a hang is no run to its end
            ("a stopped", "a crash-c0000005", "differ"),
            ("a crash-c0000005", "a crash-c00000fd", "differ"),
            ("a memory", ENDED, "differ"),
        ]
        for fast, reference, expected in table:
            with self.subTest(fast=fast, reference=reference):
                self.assertEqual(diff_fuzz.classify(fast, reference), expected)

    def test_listing(self):
        listing = diff_fuzz.Listing(ENDED + "\r\nmutation-000001 stopped\n")
        self.assertEqual(listing.ids, ["a", "mutation-000001"])
        self.assertEqual(listing.lines["mutation-000001"], "mutation-000001 stopped")
        for bad in ("quarnfuzz: no images", "a ended", "a ended out=0:3 files=1 boxes=2",
                    "a crash", ENDED + "\n" + ENDED):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                diff_fuzz.Listing(bad + "\n")

    def test_only_printed_addresses_may_differ(self):
        other_out = ENDED.replace("0123456789abcdef", "fedcba9876543210")
        table = [
            ("address", b"04C10E10 1 2\n", b"04C10E40 1 2\n", {}, other_out, True),
            ("other word", b"04C10E10 1 2\n", b"04C10E10 1 3\n", {}, other_out, False),
            ("seven digits", b"4C10E10\n", b"4C10E40\n", {}, other_out, False),
            ("decimal address", b"open 116084520 \n", b"open 115343392 \n", {}, other_out, True),
            ("small decimals", b"open 65535 \n", b"open 65534 \n", {}, other_out, False),
            ("decimal and text", b"open 116084520 a\n", b"open 115343392 b\n", {}, other_out,
             False),
            ("more numbers", b"1 116084520\n", b"116084520\n", {}, other_out, False),
            ("and a file", b"04C10E10\n", b"04C10E40\n", {"f.txt": b"x"}, other_out, False),
            ("and the boxes", b"04C10E10\n", b"04C10E40\n", {},
             other_out.replace("boxes=2", "boxes=3"), False),
        ]
        for name, fast_out, reference_out, reference_files, reference_line, expected in table:
            with self.subTest(name), tempfile.TemporaryDirectory() as top:
                fast, reference = Path(top, "fast"), Path(top, "reference")
                for folder, out, files in ((fast, fast_out, {}), (reference, reference_out, reference_files)):
                    (folder / "play").mkdir(parents=True)
                    (folder / "stdout.txt").write_bytes(out)
                    for file, data in files.items():
                        (folder / "play" / file).write_bytes(data)
                self.assertEqual(diff_fuzz.differs_only_in_addresses(
                    ENDED, reference_line, fast, reference), expected)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[1:], verbosity=1)
