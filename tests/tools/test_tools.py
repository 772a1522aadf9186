#!/usr/bin/env python3
"""Tests of the case runner (run_case.py) and of boxwatch.

CaseFormatTests and JudgeTests need nothing but Python. BoxwatchTests run boxwatch.exe and
boxprobe.exe under Wine; they take the paths from QUARN_BOXWATCH, QUARN_PROBE and
QUARN_WINE_ENV and are skipped without them.

  test_tools.py [TestClass...]
"""

import contextlib
import io
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(Path(__file__).resolve().parent))
import run_case as rc  # noqa: E402

FATAL_3_1 = ("Error", rc.FATAL_TEXT % (3, 1))


class CaseFormatTests(unittest.TestCase):
    def test_escapes(self):
        table = [
            ('{c:0}"hi"', b'\xff\xe0\xe0"hi"\r\n'),
            ("{c:248} x", b"\xff\xef\xe8 x\r\n"),
            ("{c:255}", b"\xff\xef\xef\r\n"),
            ("a={k:72}", b"a=\xfe\xe4\xe8\r\n"),
            ("{k:497}", b"\xfe\xff\xe1\r\n"),
            ("a{x:0d}b{x:FF}", b"a\rb\xff\r\n"),
            ("{{c:1}", b"{c:1}\r\n"),
            ("}{{}", b"}{}\r\n"),
            ("x{lf}", b"x\n"),
            ("x{eol}", b"x"),
            ("caf\xe9", b"caf\xe9\r\n"),
            ("", b"\r\n"),
        ]
        for line, expected in table:
            with self.subTest(line=line):
                self.assertEqual(rc.decode_text([line], b"\r\n"), expected)

    def test_line_endings_of_a_section(self):
        self.assertEqual(rc.decode_text(["a", "b{lf}", "c{eol}"], b"\r\n"), b"a\r\nb\nc")
        self.assertEqual(rc.decode_text(["a", "", "b"], b"\n"), b"a\n\nb\n")
        self.assertEqual(rc.decode_text([], b"\r\n"), b"")

    def test_repeated_lines(self):
        self.assertEqual(rc.decode_text(["a", "{repeat:3}{c:78} x", "b{eol}"], b"\r\n"),
                         b"a\r\n" + b"\xff\xe4\xee x\r\n" * 3 + b"b")
        self.assertEqual(rc.decode_text(["{repeat:2}y{lf}"], b"\r\n"), b"y\ny\n")
        self.assertEqual(rc.decode_text(["{repeat:1}"], b"\n"), b"\n")
        self.assertEqual(rc.decode_text(["{{repeat:2}"], b"\n"), b"{repeat:2}\n")
        for lines in (["{repeat:0}a"], ["{repeat:2}a{eol}"], ["{repeat:x}a"], ["x {repeat:2}"]):
            with self.subTest(lines=lines), self.assertRaises(rc.CaseError):
                rc.decode_text(lines, b"\r\n")

    def test_bad_escapes(self):
        for lines in (["{c:256}"], ["{k:512}"], ["{q}"], ["{c:1"], ["{x:1}"], ["{"],
                      ["a{lf}b"], ["{eol}", "b"]):
            with self.subTest(lines=lines), self.assertRaises(rc.CaseError):
                rc.decode_text(lines, b"\r\n")

    SAMPLE = ("' prints and stops\n"
              "\n"
              "== image\n"
              "' comment\n"
              "{c:0}\"a\"\n"
              "x{eol}\n"
              "== stdin\n"
              "42\n"
              "== stdout\n"
              "a\n"
              "\n"
              "== boxes\n"
              "Note|two\\nlines\n"
              "== box\n"
              "3 1\n")

    def test_parse_case(self):
        for newline in ("\n", "\r\n"):
            with self.subTest(newline=repr(newline)):
                case = rc.parse_case(self.SAMPLE.replace("\n", newline), "sample")
                self.assertEqual(case.image, b"' comment\r\n\xff\xe0\xe0\"a\"\r\nx")
                self.assertEqual(case.stdin, b"42\r\n")
                self.assertEqual(case.stdout, b"a\n\n")
                self.assertEqual(case.fatal, (3, 1))
                self.assertEqual(case.expected_boxes(), [("Note", "two\nlines"), FATAL_3_1])

    def test_answers(self):
        case = rc.parse_case("== image\nx\n== stdout\n== box\nnone\n"
                             "== answers\n1 \"a b.txt\" \"c.txt\"\n2\n1 \n")
        self.assertEqual(case.answers, ['1:"a b.txt" "c.txt"', "2", "1:"])
        with self.assertRaisesRegex(rc.CaseError, "control id"):
            rc.parse_case("== image\nx\n== stdout\n== box\nnone\n== answers\nOK\n")

    def test_optional_sections(self):
        case = rc.parse_case("== image\nx\n== stdout\n== box\nnone\n")
        self.assertEqual((case.stdin, case.stdout, case.expected_boxes(), case.answers),
                         (b"", b"", [], []))

    def test_parse_errors(self):
        table = [
            ("== stdout\n== box\nnone\n", "missing section"),
            ("== image\n== image\n== stdout\n== box\nnone\n", "twice"),
            ("== image\n== stdout\n== box\nnone\n== output\n", "unknown section"),
            ("text\n== image\n== stdout\n== box\nnone\n", "before the first section"),
            ("== image\n== stdout\n== box\n3\n", "== box wants"),
            ("== image\n== stdout\n== box\nnone 1\n", "== box wants"),
            ("== image\n== stdout\n== box\nnone\n== boxes\nno bar\n", "without '|'"),
        ]
        for text, message in table:
            with self.subTest(text=text):
                with self.assertRaisesRegex(rc.CaseError, message):
                    rc.parse_case(text)

    def test_box_records(self):
        raw = ("cap\ttion\\", "line 1\nline 2\r\x01end")
        record = rc.escape_field(raw[0]) + "\t" + rc.escape_field(raw[1])
        self.assertEqual(record, "cap\\ttion\\\\\tline 1\\nline 2\\r\\x01end")
        data = (record + "\nError\tx\\ny\nTIMEOUT\n").encode("latin-1")
        self.assertEqual(rc.parse_box_records(data), ([raw, ("Error", "x\ny")], True))
        self.assertEqual(rc.parse_box_records(b""), ([], False))


def outcome(stdout=b"", boxes=(), exit_code=0, timed_out=""):
    return rc.Outcome(stdout, b"", list(boxes), exit_code, timed_out)


class JudgeTests(unittest.TestCase):
    def setUp(self):
        self.case = rc.parse_case("== image\nx\n== stdout\na\nb\n== box\n3 1\n")

    def test_verdicts(self):
        # The case expects the fatal box, so a run that ends correctly exits with 1.
        def run(stdout, boxes=(), exit_code=1, timed_out=""):
            return outcome(stdout, boxes, exit_code, timed_out)
        table = [
            (run(b"a\r\nb\r\n", [FATAL_3_1]), None),
            (run(b"a\nb\n", [FATAL_3_1]), None),
            (run(b"a\r\nb", [FATAL_3_1]), "standard output"),
            (run(b"a\rb\r\n", [FATAL_3_1]), "{x:0D}"),
            (run(b"a\r\nb\r\n\r\n", [FATAL_3_1]), "standard output"),
            (run(b"a\r\nb\r\n"), "message boxes"),
            (run(b"a\r\nb\r\n", [("Error", rc.FATAL_TEXT % (4, 1))]), "Line number: 4"),
            (run(b"a\r\nb\r\n", [("Error", rc.FATAL_TEXT % (3, 2))]), "message boxes"),
            (run(b"a\r\nb\r\n", [FATAL_3_1, FATAL_3_1]), "message boxes"),
            (run(b"a\r\nb\r\n", [FATAL_3_1], exit_code=5), "exit code 5, expected 1"),
            (run(b"a\r\nb\r\n", [FATAL_3_1], exit_code=0), "exit code 0, expected 1"),
            (run(b"a\r\nb\r\n", [FATAL_3_1], 124, "boxwatch stopped"), "timed out"),
        ]
        for result, problem in table:
            with self.subTest(stdout=result.stdout, boxes=result.boxes, code=result.exit_code):
                problems = rc.judge(self.case, result)
                if problem is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertEqual(len(problems), 1, problems)
                    self.assertIn(problem, problems[0])

    def test_only_a_missing_box_runs_again(self):
        table = [
            (outcome(b"a\r\nb\r\n", [], 1, ""), True),
            (outcome(b"a\r\nb\r\n", [("Error", rc.FATAL_TEXT % (4, 1))], 1, ""), False),
            (outcome(b"a\r\n", [], 1, ""), False),
            (outcome(b"a\r\nb\r\n", [], 0, ""), False),
        ]
        for result, again in table:
            with self.subTest(stdout=result.stdout, boxes=result.boxes, code=result.exit_code):
                problems = rc.judge(self.case, result)
                self.assertEqual(bool(rc.box_went_missing(self.case, result, problems)), again)

    def test_a_fatal_box_written_to_standard_error_counts_as_the_box(self):
        text = rc.FATAL_TEXT % (4, 54)
        written = b"Error: " + text.replace("\n", "\r\n").encode() + b"\r\n"
        table = [
            (written, [], [("Error", text)]),
            (b"noise\n" + written, [], [("Error", text)]),
            (written, [("Error", text)], []),  # the box was shown: nothing more
            (b"Error: something else\n", [], []),
            (b"", [], []),
        ]
        for stderr, boxes, added in table:
            with self.subTest(stderr=stderr, boxes=boxes):
                self.assertEqual(rc.fatal_box_on_stderr(stderr, boxes), added)

    def test_box_none_allows_no_box_at_all(self):
        case = rc.parse_case("== image\nx\n== stdout\n== box\nnone\n")
        self.assertEqual(rc.judge(case, outcome()), [])
        self.assertTrue(rc.judge(case, outcome(boxes=[("Info", "hello")])))
        self.assertTrue(rc.judge(case, outcome(exit_code=1)))

    def test_exit_section_names_the_status(self):
        case = rc.parse_case("== image\nx\n== stdout\n== box\nnone\n== exit\n1\n")
        self.assertEqual(rc.judge(case, outcome(exit_code=1)), [])
        self.assertIn("exit code 0, expected 1", rc.judge(case, outcome())[0])
        with self.assertRaisesRegex(rc.CaseError, "== exit wants one number"):
            rc.parse_case("== image\nx\n== stdout\n== box\nnone\n== exit\nzero\n")

    def test_listed_boxes_come_before_the_fatal_box(self):
        case = rc.parse_case("== image\nx\n== stdout\n== boxes\nInfo|hello\n== box\n3 1\n")
        self.assertEqual(rc.judge(case, outcome(boxes=[("Info", "hello"), FATAL_3_1], exit_code=1)), [])
        self.assertTrue(rc.judge(case, outcome(boxes=[FATAL_3_1, ("Info", "hello")], exit_code=1)))


def paths_from_environment(*names):
    """The values of the environment variables NAMES, or None unless all are set."""
    return None if not all(os.environ.get(n) for n in names) else [os.environ[n] for n in names]


class WineToolTest(unittest.TestCase):
    """Tests of a Windows tool with boxprobe under Wine: TOOL names the environment variable of
    the tool; each test has a folder of its own."""
    TOOL = None

    @classmethod
    def setUpClass(cls):
        cls.tool, cls.probe, cls.env_file = paths_from_environment(cls.TOOL, "QUARN_PROBE",
                                                                   "QUARN_WINE_ENV")
        cls.env = rc.read_wine_env(cls.env_file)

    def setUp(self):
        self.workdir = tempfile.TemporaryDirectory(prefix="quarn-tool-")
        self.addCleanup(self.workdir.cleanup)


@unittest.skipUnless(paths_from_environment("QUARN_BOXWATCH", "QUARN_PROBE", "QUARN_WINE_ENV"),
                     "needs QUARN_BOXWATCH, QUARN_PROBE and QUARN_WINE_ENV")
class BoxwatchTests(WineToolTest):
    TOOL = "QUARN_BOXWATCH"

    def setUp(self):
        super().setUp()
        self.boxwatch = self.tool
        self.marker = "marker-%d-%s" % (os.getpid(), self.id().rsplit(".", 1)[-1])

    def run_probe(self, *args, stdin=b"", **options):
        return rc.run_program(self.probe, args, stdin, self.boxwatch, self.env, self.workdir.name,
                              **options)

    def probe_running(self):
        return subprocess.run(["pgrep", "-f", self.marker], stdout=subprocess.DEVNULL).returncode == 0

    def test_streams_pass_through_and_the_box_is_answered(self):
        result = self.run_probe("out", "before", "echo", "box", *FATAL_3_1, "out", "after",
                                stdin=b"in 1\r\nin 2\n")
        self.assertEqual(result.stdout, b"before\r\nin 1\r\nin 2\nafter\r\n")
        self.assertEqual(result.boxes, [FATAL_3_1])
        self.assertEqual((result.exit_code, result.timed_out), (0, ""))

    def test_each_box_gets_its_answer(self):
        result = self.run_probe("ask", "Q1", "one", "ask", "Q2", "two", "ask", "Q3", "three",
                                answers=(6, 7))
        self.assertEqual(result.stdout, b"answer 6\r\nanswer 7\r\nanswer 7\r\n")
        self.assertEqual(result.boxes, [("Q1", "one"), ("Q2", "two"), ("Q3", "three")])

    def test_typed_answer_fills_in_a_file_dialog(self):
        chosen = Path(self.workdir.name) / "chosen.txt"
        chosen.write_text("x")
        path = rc.windows_path(chosen)  # a full path: the dialog may open in its last directory
        result = self.run_probe("open", "Pick", "open", "Again", answers=("1:" + path, 2))
        expected = "chose %s\r\ncancelled\r\n" % path
        self.assertEqual(result.stdout, expected.encode())
        self.assertEqual(result.boxes, [("Pick", ""), ("Again", "")])

    def test_texts_are_recorded_exactly(self):
        caption, text = 'tab\there "q" \\', 'line 1\nline 2\r\n\x01 ends in \\'
        result = self.run_probe("box", caption, text)
        self.assertEqual(result.boxes, [(caption, text)])

    def test_exit_codes(self):
        for args, check in ((["exit", "7"], lambda c: c == 7), ([], lambda c: c == 0),
                            (["crash"], lambda c: c != 0)):
            with self.subTest(args=args):
                result = self.run_probe(*args)
                self.assertTrue(check(result.exit_code), result.exit_code)

    def test_timeout_stops_the_program(self):
        start = time.monotonic()
        # Long enough for the probe to start and print on a loaded machine, far below the
        # hang itself.
        result = self.run_probe("out", self.marker, "hang", timeout_ms=4000)
        self.assertLess(time.monotonic() - start, 20)
        self.assertEqual(result.exit_code, 124)
        self.assertIn("boxwatch stopped", result.timed_out)
        self.assertEqual(result.stdout, self.marker.encode() + b"\r\n")
        self.assertFalse(self.probe_running())

    def test_drive_script_with_a_bad_step_is_refused(self):
        for script, line in (("window w\nclick 1\n", 2), ("# c\n\nkey x\n", 3),
                             ("window\n", 1), ("close now\n", 1), ("jump 1 2\n", 1),
                             ("drag 1 2 3\n", 1), ("rightclick 1 2 3\n", 1),
                             ("pixel 1 2 FFFFF\n", 1), ("pixel 1 2 00FFGG\n", 1),
                             ("pixel 1 2\n", 1), ("press\n", 1), ("press 1 2\n", 1),
                             ("dialog\n", 1), ("type\n", 1), ("menukey\n", 1),
                             ("menukey 0x100\n", 1)):
            with self.subTest(script=script):
                result = self.run_probe("out", "ran", drive=script)
                self.assertEqual(result.exit_code, 125)
                self.assertIn(b"line %d: not a step" % line, result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_drive_step_that_fails_ends_the_program_and_names_its_line(self):
        start = time.monotonic()
        result = self.run_probe("out", self.marker, "hang", drive="# no window comes\nwindow none\n",
                                timeout_ms=30000)
        self.assertLess(time.monotonic() - start, 25)
        self.assertEqual(result.exit_code, 123)
        self.assertIn(b'drive line 2: no window titled "none"', result.stderr)
        self.assertFalse(self.probe_running())

    def test_drive_steps_after_the_program_ended_fail(self):
        result = self.run_probe("out", "done", drive="wait 3000\nwindow late\n")
        self.assertEqual(result.exit_code, 123)
        self.assertIn(b'drive line 2: no window titled "late"', result.stderr)

    def test_drags_right_clicks_and_pixels(self):
        # Two drags draw two black lines in the probe's white window; the pixels on them turn
        # black, those beside them stay white, and the right click reaches its point.
        script = ("window scribble\n"
                  "pixel 60 40 FFFFFF\n"
                  "drag 20 40 120 40\n"
                  "drag 50 20 50 140\n"
                  "pixel 20 40 000000\npixel 60 40 000000\npixel 119 40 000000\n"
                  "pixel 50 100 000000\npixel 60 41 FFFFFF\npixel 51 100 FFFFFF\n"
                  "rightclick 200 150\n"
                  "close\ngone\n")
        result = self.run_probe("scribble", "scribble", "out", "closed", drive=script)
        self.assertEqual(result.stderr.decode(errors="replace").count("drive"), 0, result.stderr)
        self.assertEqual(result.stdout, b"down 20 40\r\nup 120 40\r\ndown 50 20\r\nup 50 140\r\n"
                                        b"right 200 150\r\nclosed\r\n")
        self.assertEqual(result.exit_code, 0)

    def test_a_dialog_of_the_script_is_left_to_it(self):
        # The script presses No in the first box, which the watcher records but does not
        # answer; the second box takes the watcher's first answer, Yes.
        result = self.run_probe("ask", "Q1", "one", "ask", "Q2", "two", answers=(6,),
                                drive="dialog Q1\npress 7\n")
        self.assertEqual(result.stderr.decode(errors="replace").count("drive"), 0, result.stderr)
        self.assertEqual(result.stdout, b"answer 7\r\nanswer 6\r\n")
        self.assertEqual(result.boxes, [("Q1", "one"), ("Q2", "two")])

    def test_pixel_of_another_colour_fails_with_both_colours(self):
        result = self.run_probe("scribble", "white", drive="window white\npixel 30 30 FF0000\n")
        self.assertEqual(result.exit_code, 123)
        self.assertIn(b"drive line 2: the pixel (30, 30) is FFFFFF, not FF0000", result.stderr)

    def test_program_ends_when_boxwatch_is_killed(self):
        with subprocess.Popen(["wine", self.boxwatch, "--timeout", "0", self.probe, "out",
                               self.marker, "hang"], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as watch:
            self.assertEqual(watch.stdout.readline(), self.marker.encode() + b"\r\n")
            self.assertTrue(self.probe_running())
            watch.send_signal(signal.SIGKILL)
        deadline = time.monotonic() + 5
        while self.probe_running() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertFalse(self.probe_running())

    def test_runner_packs_runs_and_judges(self):
        work = Path(self.workdir.name)
        saved = work / "packed.img"
        fake = work / "fake-quarnc"
        fake.write_text("#!%s\nimport shutil, sys\n"
                        "cmd, image, o, exe, r, runtime = sys.argv[1:]\n"
                        "assert (cmd, o, r) == ('pack', '-o', '--runtime'), sys.argv\n"
                        "shutil.copy(image, %r)\nshutil.copy(runtime, exe)\n"
                        % (sys.executable, str(saved)))
        fake.chmod(0o755)
        passing = work / "passing.case"
        passing.write_text("== image\n{c:22}{eol}\n== stdout\n== box\nnone\n")
        failing = work / "failing.case"
        failing.write_text("== image\nx\n== stdout\nmissing\n== box\n2 1\n")
        common = ["--quarnc", str(fake), "--runtime", self.probe, "--boxwatch", self.boxwatch,
                  "--env", self.env_file]
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            self.assertEqual(rc.main(common + [str(passing)]), 0, output.getvalue())
            self.assertEqual(saved.read_bytes(), b"\xff\xe1\xe6")
            self.assertEqual(rc.main(common + [str(passing), str(failing)]), 1)
        report = output.getvalue()
        self.assertIn("PASS passing", report)
        self.assertIn("FAIL failing", report)
        self.assertIn("+++ actual stdout", report)
        self.assertIn("-Error|An error has occured\\nLine number: 2", report)



@unittest.skipUnless(paths_from_environment("QUARN_WATCH", "QUARN_PROBE", "QUARN_WINE_ENV"),
                     "needs QUARN_WATCH, QUARN_PROBE and QUARN_WINE_ENV")
class QuarnwatchTests(WineToolTest):
    """quarnwatch answers the fatal box alone, and reports its line and code."""
    TOOL = "QUARN_WATCH"

    def setUp(self):
        super().setUp()
        self.report = Path(self.workdir.name) / "report.txt"

    def run_watched(self, seconds, *args):
        command = ["timeout", "-k", "5", str(seconds), "wine", self.tool, "--report",
                   rc.windows_path(self.report), rc.windows_path(self.probe)] + list(args)
        return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=self.env, cwd=self.workdir.name)

    def test_fatal_box_is_answered_and_reported(self):
        start = time.monotonic()
        done = self.run_watched(60, "out", "before", "box", "Error", rc.FATAL_TEXT % (12, 8),
                                "out", "after", "exit", "1")
        self.assertLess(time.monotonic() - start, 20)
        self.assertEqual((done.returncode, done.stdout), (1, b"before\r\nafter\r\n"))
        self.assertEqual(self.report.read_text(), "12 8\n")

    def test_other_boxes_wait_for_their_user(self):
        # A box of the program's own, even one called "Error", is not answered: the probe is
        # still waiting when the time limit stops it, and nothing is reported.
        for caption, text in (("Info", "hello"), ("Error", "not the fatal box")):
            with self.subTest(caption=caption):
                done = self.run_watched(4, "box", caption, text, "out", "after")
                self.assertEqual((done.returncode, done.stdout), (124, b""))
                self.assertFalse(self.report.exists())


if __name__ == "__main__":
    unittest.main(verbosity=2)
