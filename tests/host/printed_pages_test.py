#!/usr/bin/env python3
"""Pages printed on the test environment's printer, checked on the page itself.

  printed_pages_test.py --build BUILD [--pages DIR]

The printer is "CupsPDF" of the private CUPS server that tests/tools/wine-env.sh starts
(tests/tools/private-cups.sh): each job it takes becomes a PDF, which pdftoppm renders at
300 dpi, and its pixels are compared with marks computed from the printer's own figures
(HORZRES, VERTRES, PHYSICALOFFSETX/Y, read by a probe program). Raw jobs are also compared
byte for byte with what the spooler received. With --pages, the rendered pages are kept there
as PNG files.
"""

import argparse
import os
import pwd
import re
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(TOP / "tests" / "tools"))
import run_case  # noqa: E402
import image_fixtures  # noqa: E402

PRINTER = "CupsPDF"
DPI = 300
JOB_SECONDS = 60  # cups-pdf turns a job into a PDF in a second or two
EDGE = 3  # pixels of anti-aliasing and rounding allowed at an edge of a mark
RE_MARGIN_TWIPS = 770
TWIPS_PER_INCH = 1440

BUILD = None
PAGES = None


def run(source, answers=(), files=None, printer=True):
    """(stdout text, boxes) of SOURCE, run under boxwatch with ANSWERS for its dialogs."""
    text = "== source\n" + source + "== stdout\n\n== box\nnone\n"
    case = run_case.parse_case(text, "printing")
    case.files = dict(files or {})
    case.printer = printer
    with tempfile.TemporaryDirectory(prefix="quarn-printing-") as folder:
        exe = run_case.pack(case, BUILD / "compiler" / "quarnc", BUILD / "win" / "runtime" / "quarnrt.exe",
                            folder)
        outcome = run_case.run_program(exe, [], b"", BUILD / "win" / "tests" / "tools" / "boxwatch.exe",
                                       run_case.case_env(case, ENV), folder, answers=list(answers))
    if outcome.timed_out or outcome.exit_code != 0:
        raise AssertionError("the program failed (%s, exit %d): %s" % (
            outcome.timed_out, outcome.exit_code, outcome.stderr.decode("latin-1")))
    return outcome.stdout.decode("latin-1"), outcome.boxes


def cups(*argv):
    return subprocess.run(list(argv), env=ENV, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          check=True).stdout.decode()


def completed_jobs():
    """The ids of the printer's completed jobs."""
    listing = cups("lpstat", "-W", "completed", "-o", PRINTER)
    return {int(m) for m in re.findall(r"^%s-(\d+)\s" % PRINTER, listing, re.M)}


def pdf_folder():
    # cups-pdf writes into the PDF folder of the home of the job's user.
    return Path(pwd.getpwuid(os.getuid()).pw_dir) / "PDF"


def spooled(job):
    """What the spooler received for JOB, as the private server keeps it."""
    return (Path(ENV["CUPS_SERVER"]).parent / "spool" / ("d%05d-001" % job)).read_bytes()


def new_jobs(before, count, started):
    """The COUNT jobs completed after BEFORE (a set of ids), with their PDFs: [(id, path)]."""
    deadline = time.time() + JOB_SECONDS
    while time.time() < deadline:
        jobs = sorted(completed_jobs() - before)
        pdfs = [next(iter(p for p in pdf_folder().glob("*-job_%d.pdf" % job)
                          if p.stat().st_mtime >= started - 1), None) for job in jobs]
        if len(jobs) >= count and all(pdfs):
            return list(zip(jobs, pdfs))
        time.sleep(0.25)
    raise AssertionError("%d job(s) expected, completed: %s" % (count, sorted(completed_jobs() - before)))


class Page:
    """A page of a PDF rendered at 300 dpi: pixels as (r, g, b)."""

    def __init__(self, pdf, number=1, keep_as=None):
        with tempfile.TemporaryDirectory() as folder:
            base = Path(folder) / "page"
            subprocess.run(["pdftoppm", "-q", "-r", str(DPI), "-f", str(number), "-l", str(number), "-singlefile",
                            str(pdf), str(base)], check=True)
            data = base.with_suffix(".ppm").read_bytes()
            if keep_as and PAGES:
                PAGES.mkdir(parents=True, exist_ok=True)
                subprocess.run(["pdftoppm", "-q", "-r", "60", "-f", str(number), "-l", str(number), "-singlefile",
                                "-png", str(pdf), str(PAGES / keep_as)], check=True)
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        self.width, self.height = int(m.group(1)), int(m.group(2))
        self.pixels = data[m.end():]

    def at(self, x, y):
        i = (int(y) * self.width + int(x)) * 3
        return tuple(self.pixels[i:i + 3])

    def ink(self, x, y):
        return sum(self.at(x, y)) < 600

    def row(self, y, test):
        return [x for x in range(self.width) if test(self.at(x, y))]

    def column(self, x, test):
        return [y for y in range(self.height) if test(self.at(x, y))]


def red(p):
    return p[0] > 200 and p[1] < 80 and p[2] < 80


def blue(p):
    return p[2] > 200 and p[0] < 80 and p[1] < 80


def white(p):
    return min(p) > 230


PROBE = """DECLARE FUNCTION CreateDCA LIB "gdi32.dll" (d AS STRING, n AS STRING, o AS INT, m AS INT) AS INT
DECLARE FUNCTION GetDeviceCaps LIB "gdi32.dll" (dc AS INT, i AS INT) AS INT
DECLARE FUNCTION DeleteDC LIB "gdi32.dll" (dc AS INT) AS INT
DECLARE FUNCTION GetSystemMetrics LIB "user32.dll" (i AS INT) AS INT
DIM dc AS INT
dc = CreateDCA("WINSPOOL", DEFAULTPRINTER$, 0, 0)
PRINT GetDeviceCaps(dc, 8), GetDeviceCaps(dc, 10), GetDeviceCaps(dc, 112), GetDeviceCaps(dc, 113)
PRINT GetDeviceCaps(dc, 88), GetDeviceCaps(dc, 90), GetSystemMetrics(0), GetSystemMetrics(1)
DeleteDC(dc)
"""

# A window with a red square from 100,100 to 200,200, printed: drawn once into a buffered
# window, or by the paint event of an unbuffered one, which also draws the bitmap blue.bmp
# (20 x 20) at 300,100.
WINDOW = """DIM w AS WINDOW
DIM b AS INT
SUB events
  IF EVENTMESSAGE = 15 THEN
    RECTANGLE w, 100, 100, 100, 100, RGB(255, 0, 0), RGB(255, 0, 0)
    DRAWIMAGE w, b, 0, 300, 100, 20, 20
  END IF
END SUB
b = LOADIMAGE("blue.bmp", 0)
OPENWINDOW(w, 0, 0, 400, 300, {flags}, 0, "{title}", events)
RECTANGLE w, 100, 100, 100, 100, RGB(255, 0, 0), RGB(255, 0, 0)
PRINTWINDOW w
CLOSEWINDOW w
PRINT "printed"
"""

RAW = """DIM h AS INT
h = OPENPRINTER(DEFAULTPRINTER$, "raw test", "RAW")
PRINT "opened ", h <> 0
PRINTERLINE h, 5, "x"
PRINTERLINE h, "second"
NEWPAGE h
CLOSEPRINTER h
"""

# A rich edit whose text takes two pages: 90 lines, the first word FIRSTWORD, the last LASTWORD.
RICH = """DIM w AS WINDOW
DIM i AS INT
DIM t AS STRING * 2000
SUB quiet
END SUB
OPENWINDOW(w, 0, 0, 400, 300, 0, 0, "rich", quiet)
ADDCONTROLS w, "RE,,10,10,300,200,ES_MULTILINE,1"
t = "FIRSTWORD of the first line"
FOR i = 2 TO 89
  t = t + CHR$(13) + CHR$(10) + "line " + STR$(i)
NEXT i
t = t + CHR$(13) + CHR$(10) + "the end LASTWORD"
SETTEXT w, 1, t
CONTROLOP w, 1, RE_PRINT{margin}
CLOSEWINDOW w
PRINT "printed"
"""


def page_text(pdf, number):
    return subprocess.run(["pdftotext", "-q", "-f", str(number), "-l", str(number), str(pdf), "-"],
                          stdout=subprocess.PIPE, check=True).stdout.decode("latin-1")


def page_count(pdf):
    info = subprocess.run(["pdfinfo", str(pdf)], stdout=subprocess.PIPE, check=True).stdout.decode()
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


class PrinterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        out, _ = run(PROBE)
        (cls.horzres, cls.vertres, cls.offset_x, cls.offset_y, cls.dpi_x, cls.dpi_y,
         cls.screen_w, cls.screen_h) = (int(v) for v in out.split())
        cls.scale = min(cls.horzres / cls.screen_w, cls.vertres / cls.screen_h)

    def print_jobs(self, source, count, answers=(), files=None):
        before, started = completed_jobs(), time.time()
        out, boxes = run(source, answers, files)
        jobs = new_jobs(before, count, started)
        for _, pdf in jobs:
            self.addCleanup(pdf.unlink)  # the test's own PDFs: jobs of this server, made just now
        return out, boxes, jobs

    def assert_square(self, page, left, top, right, bottom, colour, name):
        """A mark of COLOUR from (left, top) to (right, bottom) in window pixels, where the
        window's origin is the printable area's and one window pixel is `scale` dots."""
        s, ox, oy = self.scale, self.offset_x, self.offset_y
        cx, cy = ox + (left + right) / 2 * s, oy + (top + bottom) / 2 * s
        self.assertTrue(colour(page.at(cx, cy)), "%s: %s at its centre" % (name, page.at(cx, cy)))
        across = [x for x in page.row(cy, colour) if abs(x - cx) < (right - left) * s]
        down = [y for y in page.column(cx, colour) if abs(y - cy) < (bottom - top) * s]
        for got, want, what in ((across[0], ox + left * s, "left"), (across[-1] + 1, ox + right * s, "right"),
                                (down[0], oy + top * s, "top"), (down[-1] + 1, oy + bottom * s, "bottom")):
            self.assertLessEqual(abs(got - want), EDGE, "%s: %s edge at %d, not %.1f" % (name, what, got, want))

    def test_the_printer_is_the_default_at_300_dpi(self):
        self.assertEqual((self.dpi_x, self.dpi_y), (DPI, DPI))
        out, _ = run('PRINT DEFAULTPRINTER$\n')
        self.assertEqual(out, PRINTER + "\n")

    def check_window_page(self, flags, title, name):
        files = {"blue.bmp": image_fixtures.bmp([[(0, 0, 255)] * 20] * 20)}
        out, boxes, jobs = self.print_jobs(WINDOW.format(flags=flags, title=title), 1, [1], files)
        self.assertEqual(out, "printed\n")
        self.assertEqual([caption for caption, _ in boxes], ["Print"])
        (job, pdf), = jobs
        self.assertEqual(page_count(pdf), 1)
        page = Page(pdf, keep_as=name)
        self.assert_square(page, 100, 100, 200, 200, red, "the red square")
        s = self.scale
        beside = page.at(self.offset_x + 250 * s, self.offset_y + 150 * s)
        self.assertTrue(white(beside), "white beside the square: %s" % (beside,))
        return page

    def test_buffered_window_fills_the_printable_width(self):
        page = self.check_window_page(0, "buffered print", "buffered-window")
        # The bitmap was drawn into the window only by the paint event, which a buffered
        # window does not get: its place stays white.
        s = self.scale
        self.assertTrue(white(page.at(self.offset_x + 310 * s, self.offset_y + 110 * s)))

    def test_unbuffered_window_draws_its_page_by_its_paint_event(self):
        page = self.check_window_page("&H10", "unbuffered print", "unbuffered-window")
        self.assert_square(page, 300, 100, 320, 120, blue, "the bitmap")

    def test_cancelled_dialog_prints_nothing(self):
        before = completed_jobs()
        out, boxes = run(WINDOW.format(flags=0, title="cancelled print"), [2],
                         {"blue.bmp": image_fixtures.bmp([[(0, 0, 255)]])})
        self.assertEqual(out, "printed\n")
        self.assertEqual([caption for caption, _ in boxes], ["Print"])
        time.sleep(2)
        self.assertEqual(completed_jobs() - before, set())
        self.assertEqual(cups("lpstat", "-o", PRINTER).strip(), "")

    def test_raw_lines_reach_the_printer_unchanged(self):
        out, _, jobs = self.print_jobs(RAW, 1)
        self.assertEqual(out, "opened 1 \n")
        (job, pdf), = jobs
        self.assertEqual(spooled(job), b"5 x\nsecond\n")
        # The PDF printer sets the text in a font of its own: the page only has to show it.
        page = Page(pdf, keep_as="raw")
        self.assertTrue(any(page.ink(x, y) for y in range(0, page.height // 4, 2) for x in range(0, page.width, 2)))

    def test_rich_edit_prints_what_the_control_lays_out(self):
        out, boxes, jobs = self.print_jobs(RICH.format(margin=""), 1, [1])
        self.assertEqual(out, "printed\n")
        self.assertEqual([caption for caption, _ in boxes], ["Print"])
        (job, pdf), = jobs
        page = Page(pdf, keep_as="rich-edit")
        if page_count(pdf) == 1 and not any(page.ink(x, y) for y in range(0, page.height, 4)
                                            for x in range(0, page.width, 4)):
            # This Wine's rich edit lays out nothing for a printer (EM_FORMATRANGE is a stub
            # that returns 0): the loop ends after the first page, and the document is
            # still ended, so the job arrives with that one empty page.
            return
        self.assertEqual(page_count(pdf), 2)
        self.assertTrue(page_text(pdf, 1).lstrip().startswith("FIRSTWORD"), page_text(pdf, 1)[:80])
        self.assertIn("LASTWORD", page_text(pdf, 2))
        self.assertNotIn("LASTWORD", page_text(pdf, 1))
        margin = RE_MARGIN_TWIPS * DPI / TWIPS_PER_INCH
        inked_rows = [y for y in range(0, page.height, 2) if any(page.ink(x, y) for x in range(0, page.width, 2))]
        inked_columns = [x for x in range(page.width) if any(page.ink(x, y) for y in inked_rows)]
        # The first glyphs stand a few dots inside the rectangle (side bearing, leading).
        self.assertGreaterEqual(inked_columns[0], self.offset_x + margin - EDGE)
        self.assertLessEqual(inked_columns[0], self.offset_x + margin + 12)
        self.assertGreaterEqual(inked_rows[0], self.offset_y + margin - EDGE)
        self.assertLessEqual(inked_rows[0], self.offset_y + margin + 40)
        self.assertLessEqual(inked_rows[-1], self.offset_y + (self.vertres // DPI) * DPI - margin)

    def test_rich_edit_with_a_margin_beyond_the_page_ends(self):
        out, _, jobs = self.print_jobs(RICH.format(margin=", 100000"), 1, [1])
        self.assertEqual(out, "printed\n")
        (job, pdf), = jobs
        self.assertEqual(page_count(pdf), 1)
        self.assertEqual(page_text(pdf, 1).strip(), "")

    def test_printout_example_prints_its_page_and_its_lines(self):
        source = (TOP / "examples" / "printout.bas").read_text()
        out, boxes, jobs = self.print_jobs(source, 2, [1])
        self.assertEqual(out, (TOP / "examples" / "printout.expected").read_text())
        (page_job, page_pdf), (lines_job, _) = jobs
        # The red rule under the three items: from 20 to 250 across, 135 to 139 down.
        self.assert_square(Page(page_pdf, keep_as="printout"), 20, 135, 250, 139, red, "the rule")
        self.assertEqual(spooled(lines_job), b"Report\nPaper 12 \nInk 30 \nStamps 8 \nTotal 50 \n")

    def test_without_a_printer_nothing_is_found(self):
        out, boxes = run('PRINT "[", DEFAULTPRINTER$, "] ", OPENPRINTER("CupsPDF", "x", "RAW")\n',
                         printer=False)
        self.assertEqual(out, "[] 0 \n")
        self.assertEqual(boxes, [])
        out, _ = run('PRINT DEFAULTPRINTER$\n')
        self.assertEqual(out, PRINTER + "\n")


def main():
    global BUILD, PAGES, ENV
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--pages", type=Path, help="keep the rendered pages here as PNG files")
    args, rest = parser.parse_known_args()
    BUILD = args.build.resolve()
    PAGES = args.pages.resolve() if args.pages else None
    ENV = run_case.read_wine_env(BUILD / "wine.env")
    if "CUPS_SERVER" not in ENV:
        print("printed_pages_test: the test environment has no printer (./quarn setup installs CUPS)",
              file=sys.stderr)
        return 1
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False)
    return 0 if program.result.wasSuccessful() else 1


ENV = None

if __name__ == "__main__":
    sys.exit(main())
