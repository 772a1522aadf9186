#!/usr/bin/env python3
"""The benchmark harness (bench/run_bench.py) on fake timings: the figures, the targets, the
tables and results.md; its measuring helper (bench/measure.c) on small host programs; and the
drawing benchmarks' expected colours, worked out from what they draw, and their C peers,
cross-built; the 3D benchmark's triangle rates and its C peer, cross-built. Needs no peer and
no Wine."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

BENCH = Path(__file__).resolve().parents[2] / "bench"
sys.path.insert(0, str(BENCH))
import run_bench as rb  # noqa: E402

MIB = 1024


def summaries(wall_ms, peak_mib=None):
    """Summaries from {(bench, impl): milliseconds}; peaks default to 2 MiB."""
    peak_mib = peak_mib or {}
    return {pair: rb.Summary(median=ms / 1000, peak_kib=int(peak_mib.get(pair, 2) * MIB))
            for pair, ms in wall_ms.items()}


# The drawing benchmarks' D0..D3: Quarn's engine times are 1500, 2000 and 1000 ms, the C peer's
# 1200, 1500 and 800 ms (ratios 1.25, 1.33 and 1.25), the literal protocol's 60, 90 and 30 s.
DRAWING_MS = {rb.QUARN: (300, 1800, 2300, 1300), rb.C_GDI: (200, 1400, 1700, 1000),
              rb.QUARN_LITERAL: (300, 60300, 90300, 30300)}
# The graphics benchmarks' G0..G2: Quarn's engine times are 1000 ms each, the C peer's 900 and
# 800 ms, so Quarn draws 0.90 and 0.80 of C's sprites and tiles per second.
GRAPHICS_MS = {rb.QUARN: (1000, 2000, 2000), rb.C_DDRAW: (800, 1700, 1600)}


def fixture(quarn_ms, peer_ms, quarn_peak_mib=20, baseline_mib=7, hello_ms=(60, 40, 50),
            drawing_ms=None, graphics_ms=None):
    """Every pair with a wall time: Quarn's B0..B7 are QUARN_MS, each peer's are PEER_MS
    {peer: (B0..B7)}; the Quarn programs peak at QUARN_PEAK_MIB, the C hello.exe at
    BASELINE_MIB; the drawing benchmarks take DRAWING_MS {implementation: (D0..D3)}, the
    graphics benchmarks GRAPHICS_MS {implementation: (G0..G2)}."""
    wall, peak = {}, {}
    for impl, times in (drawing_ms or DRAWING_MS).items():
        for bench, ms in zip(rb.DRAWING_BENCHMARKS, times):
            wall[bench, impl] = ms
    for impl, times in (graphics_ms or GRAPHICS_MS).items():
        for bench, ms in zip(rb.GRAPHICS_BENCHMARKS, times):
            wall[bench, impl] = ms
    for bench, ms in zip(rb.BENCHMARKS, quarn_ms):
        wall[bench, rb.QUARN] = ms
        peak[bench, rb.QUARN] = quarn_peak_mib
    for peer, times in peer_ms.items():
        for bench, ms in zip(rb.BENCHMARKS, times):
            wall[bench, peer] = ms
    wall[rb.HELLO, rb.QUARN], wall[rb.HELLO, rb.C_WINE], wall[rb.HELLO, rb.C_USER32] = hello_ms
    peak[rb.HELLO, rb.QUARN], peak[rb.HELLO, rb.C_WINE], peak[rb.HELLO, rb.C_USER32] = \
        quarn_peak_mib, baseline_mib, 15
    return summaries(wall, peak)


# Quarn's engine times are 100, 200, ..., 700 ms on B1..B7 (its B0 takes 50 ms).
QUARN_MS = (50, 150, 250, 350, 450, 550, 650, 750)
PEERS_MS = {
    "C": (1, 2, 2, 2, 3, 2, 2, 3),
    "Python": (20, 130, 230, 330, 430, 530, 630, 730),    # engine 110..710: Quarn faster
    "yabasic": (2, 152, 252, 352, 452, 552, 652, 752),    # engine 150..750: Quarn faster
    "Brandy": (40, 240, 340, 440, 540, 640, 740, 840),    # engine 200..800: Quarn faster
}


def target_lines(figures):
    return [line for line in rb.render_targets(figures).splitlines() if line.startswith("- (")]


class OutputTest(unittest.TestCase):
    def test_output_cases(self):
        cases = [
            # (output, implementation, expected, right)
            ("20000 20000 \n", "Quarn", "20000 20000", True),
            ("20000\t20000\r\n", "Quarn", "20000 20000", True),
            ("0\r\n", "C under Wine", "0", True),
            ("heap.c:init_workspace: Requested heapsize is 67108864 (&4000000)\n46368\n\r",
             "Brandy", "46368", True),
            ("heap.c:init_workspace: Requested heapsize\n46368\n", "yabasic", "46368", False),
            ("1.99999e+06\n", "yabasic", "1999999", False),
            ("2000020000\n", "Quarn", "20000 20000", False),
            ("", "Python", "0", False),
            ("46368\n46368\n", "C", "46368", False),
        ]
        for output, impl, expected, right in cases:
            with self.subTest(output=output, impl=impl):
                problem = rb.check_output(output, impl, expected)
                self.assertEqual(problem is None, right, problem)


class FiguresTest(unittest.TestCase):
    def test_summary_is_median_and_highest_peak(self):
        runs = [rb.Run(0.30, 100), rb.Run(0.10, 300), rb.Run(0.20, 200)]
        summary = rb.summarize(runs)
        self.assertAlmostEqual(summary.median, 0.20)
        self.assertEqual(summary.peak_kib, 300)
        self.assertAlmostEqual(rb.summarize(runs[:2]).median, 0.20)

    def test_one_bad_run_makes_the_pair_an_error(self):
        summary = rb.summarize([rb.Run(0.1, 100), rb.Run(0.1, 100, "wrong output '7'"), rb.Run(0.1, 100)])
        self.assertEqual(summary.problem, "wrong output '7'")
        self.assertIsNone(summary.median)

    def test_engine_time_is_less_own_startup(self):
        figures = rb.Figures(fixture(QUARN_MS, PEERS_MS))
        for bench, quarn, python, brandy in (("B1", 0.1, 0.11, 0.2), ("B3", 0.3, 0.31, 0.4), ("B5", 0.5, 0.51, 0.6)):
            with self.subTest(bench=bench):
                self.assertAlmostEqual(figures.engine(bench, rb.QUARN), quarn)
                self.assertAlmostEqual(figures.engine(bench, "Python"), python)
                self.assertAlmostEqual(figures.engine(bench, "Brandy"), brandy)
                self.assertAlmostEqual(figures.ratio(bench, "Brandy"), quarn / brandy)

    def test_no_ratio_to_an_engine_time_within_noise_of_zero(self):
        peers = dict(PEERS_MS, C=(2, 2, 1, 3, 2, 2))
        figures = rb.Figures(fixture(QUARN_MS, peers))
        self.assertIsNone(figures.ratio("B1", "C"))  # engine time 0
        self.assertIsNone(figures.ratio("B2", "C"))  # engine time -1 ms
        self.assertAlmostEqual(figures.ratio("B3", "C"), 300)

    def test_memory_above_wine_baseline(self):
        figures = rb.Figures(fixture(QUARN_MS, PEERS_MS, quarn_peak_mib=27, baseline_mib=7))
        self.assertEqual(figures.wine_baseline_kib(), 7 * MIB)
        self.assertEqual(figures.quarn_peak_above_wine("B4"), 20 * MIB)


class TargetsTest(unittest.TestCase):
    def test_all_met(self):
        lines = target_lines(rb.Figures(fixture(QUARN_MS, PEERS_MS, quarn_peak_mib=16, baseline_mib=7)))
        self.assertEqual(len(lines), 6)
        for line in lines:
            self.assertIn("**met**", line)
        self.assertIn("B1 100 ms against 150 ms", lines[0])
        self.assertIn("B5 500 ms against 510 ms (0.98×)", lines[1])
        self.assertIn("60.0 ms against 40.0 ms (1.50×)", lines[2])
        self.assertIn("B2 16.0 MiB (9.0 MiB above Wine's baseline)", lines[3])
        self.assertIn("D1 1500 ms against 1200 ms (1.25×); D2 2000 ms against 1500 ms (1.33×); "
                      "D3 1000 ms against 800 ms (1.25×)", lines[4])
        self.assertIn("G1 60,000 sprites per second against 66,667 (0.90×); "
                      "G2 100,800 tiles per second against 126,000 (0.80×)", lines[5])

    def test_each_target_misses_by_one_benchmark(self):
        # Each case changes one figure just past its limit; only that target goes to not met.
        slower_b3 = (50, 150, 250, 401, 450, 550, 650, 750)  # B3 engine 351 ms
        cases = [
            ("B3 slower than yabasic", dict(quarn_ms=slower_b3, peers=dict(PEERS_MS, Python=(1,) + (1000,) * 7)), 0),
            ("B4 over Python", dict(quarn_ms=QUARN_MS, peers=dict(PEERS_MS, Python=(20, 130, 230, 330, 419, 530, 630, 730))), 1),
            ("B7 over 2x Python", dict(quarn_ms=QUARN_MS, peers=dict(PEERS_MS, Python=(20, 130, 230, 330, 430, 530, 630, 369))), 1),
            ("hello over 1.5x", dict(quarn_ms=QUARN_MS, peers=PEERS_MS, hello_ms=(60.1, 40, 50)), 2),
            ("memory over 16 MiB", dict(quarn_ms=QUARN_MS, peers=PEERS_MS, quarn_peak_mib=16.01), 3),
            ("D2 over 1.5x C", dict(quarn_ms=QUARN_MS, peers=PEERS_MS,
                                    drawing_ms=dict(DRAWING_MS, **{rb.QUARN: (300, 1800, 2551, 1300)})), 4),
            ("D3 over 1.5x C", dict(quarn_ms=QUARN_MS, peers=PEERS_MS,
                                    drawing_ms=dict(DRAWING_MS, **{rb.QUARN: (300, 1800, 2300, 1501)})), 4),
            # The window's start-up is taken off: a slow D0 alone makes D1 to D3 cheaper.
            ("D1 over 1.5x C", dict(quarn_ms=QUARN_MS, peers=PEERS_MS,
                                    drawing_ms=dict(DRAWING_MS, **{rb.C_GDI: (401, 1400, 1700, 1000)})), 4),
            ("G2 under 0.8 of C", dict(quarn_ms=QUARN_MS, peers=PEERS_MS,
                                       graphics_ms=dict(GRAPHICS_MS, **{rb.QUARN: (1000, 2000, 2001)})), 5),
            # A slow start-up of the C peer makes its drawing faster, not Quarn's.
            ("G1 under 0.8 of C", dict(quarn_ms=QUARN_MS, peers=PEERS_MS,
                                       graphics_ms=dict(GRAPHICS_MS, **{rb.C_DDRAW: (901, 1700, 1700)})), 5),
        ]
        for name, case, missed in cases:
            with self.subTest(name):
                figures = rb.Figures(fixture(case["quarn_ms"], case["peers"], case.get("quarn_peak_mib", 15),
                                             7, case.get("hello_ms", (60, 40, 50)), case.get("drawing_ms"),
                                             case.get("graphics_ms")))
                states = ["**not met**" in line for line in target_lines(figures)]
                self.assertEqual(states, [index == missed for index in range(6)], target_lines(figures))

    def test_faster_of_the_basic_peers_counts(self):
        # Brandy slower than Quarn, yabasic faster on B2: (a) is not met.
        peers = dict(PEERS_MS, yabasic=(2, 152, 152, 352, 452, 552, 652, 752))
        line = target_lines(rb.Figures(fixture(QUARN_MS, peers)))[0]
        self.assertIn("**not met**", line)
        self.assertIn("B2 200 ms against 150 ms", line)

    def test_missing_peers_leave_targets_not_measured(self):
        peers = {"C": PEERS_MS["C"]}
        figures = rb.Figures(fixture(QUARN_MS, peers), missing={"Python", "yabasic", "Brandy"})
        lines = target_lines(figures)
        self.assertIn("**not measured**", lines[0])
        self.assertIn("**not measured**", lines[1])
        self.assertIn("**met**", lines[2])
        # One basic peer is enough for (a).
        peers["Brandy"] = PEERS_MS["Brandy"]
        self.assertIn("**met**", target_lines(rb.Figures(fixture(QUARN_MS, peers), missing={"Python", "yabasic"}))[0])

    def test_quarn_error_misses_the_target(self):
        data = fixture(QUARN_MS, PEERS_MS)
        data["B2", rb.QUARN] = rb.Summary(problem="wrong output '1'")
        lines = target_lines(rb.Figures(data))
        for line in lines[:2] + lines[3:4]:
            self.assertIn("**not met**", line)
            self.assertIn("B2 Quarn error: wrong output '1'", line)
        self.assertIn("**met**", lines[2])
        self.assertIn("**met**", lines[4])
        data["D0", rb.QUARN] = rb.Summary(problem="exit code 1")
        self.assertIn("**not met**. D0 Quarn error: exit code 1", target_lines(rb.Figures(data))[4])
        self.assertIn("**met**", target_lines(rb.Figures(data))[5])
        data["G0", rb.QUARN] = rb.Summary(problem="wrong output '1'")
        self.assertIn("**not met**. G0 Quarn error: wrong output '1'", target_lines(rb.Figures(data))[5])


class ReportTest(unittest.TestCase):
    def report(self, figures):
        return rb.render_report(figures, "2026-12-22 10:00", "Test CPU, 4 cores", 3)

    def test_tables_show_missing_peers_and_errors(self):
        data = fixture(QUARN_MS, {peer: PEERS_MS[peer] for peer in ("C", "Python", "Brandy")})
        data["B4", "Brandy"] = rb.Summary(problem="exit code 1")
        text = self.report(rb.Figures(data, missing={"yabasic"}))
        wall = next(line for line in text.splitlines() if line.startswith("| B4 |"))
        self.assertEqual(wall, "| B4 | 450 ms | 3.0 ms | 430 ms | not installed | error: Brandy B4 exit code 1 |")
        ratio_rows = [line for line in text.splitlines() if line.startswith("| B1 |")]
        self.assertIn("| B1 | 100× | 0.91× | not installed | 0.50× |", ratio_rows)
        self.assertIn("| B0 | 20.0 MiB | 13.0 MiB | 2.0 MiB | 2.0 MiB | not installed | 2.0 MiB |", text)
        self.assertIn("| Quarn | 60.0 ms | 20.0 MiB |\n| C under Wine | 40.0 ms | 7.0 MiB |\n"
                      "| C with USER32 under Wine | 50.0 ms | 15.0 MiB |", text)
        self.assertIn("Machine: Test CPU, 4 cores", text)

    def test_sizes_of_the_shipped_files(self):
        sizes = {rb.RUNTIME_FILE: 617998, rb.HELLO_FILE: None}
        text = self.report(rb.Figures(fixture(QUARN_MS, PEERS_MS), sizes=sizes))
        section = text.split("### Sizes of the shipped files")[1]
        self.assertIn("| quarnrt.exe (the run-time that quarnc packs) | 617,998 bytes (603.5 KiB) |", section)
        self.assertIn("| hello.exe (examples/hello.bas packed into it) | - |", section)
        with tempfile.TemporaryDirectory() as folder:
            runtime = Path(folder) / "quarnrt.exe"
            runtime.write_bytes(b"MZ" * 1000)
            self.assertEqual(rb.file_sizes(runtime, Path(folder) / "hello.exe"),
                             {rb.RUNTIME_FILE: 2000, rb.HELLO_FILE: None})

    def test_drawing_tables(self):
        text = self.report(rb.Figures(fixture(QUARN_MS, PEERS_MS)))
        drawing = text.split("### Drawing: median wall time")[1]
        self.assertIn("| benchmark | Quarn | C with GDI under Wine | Quarn, literal protocol |", drawing)
        self.assertIn("| D0 | 300 ms | 200 ms | 300 ms |", drawing)
        engine = drawing.split("### Drawing: engine time (")[1]
        self.assertIn("| D1 | 1500 ms | 1200 ms | 60000 ms |\n| D2 | 2000 ms | 1500 ms | 90000 ms |\n"
                      "| D3 | 1000 ms | 800 ms | 30000 ms |", engine)
        ratio = drawing.split("### Drawing: engine time ÷")[1]
        self.assertIn("| D1 | 1.25× | 50.0× |\n| D2 | 1.33× | 60.0× |\n| D3 | 1.25× | 37.5× |", ratio)

    def test_drawing_without_the_literal_build(self):
        data = fixture(QUARN_MS, PEERS_MS, drawing_ms={rb.QUARN: DRAWING_MS[rb.QUARN],
                                                       rb.C_GDI: DRAWING_MS[rb.C_GDI]})
        text = self.report(rb.Figures(data, unmeasured={rb.QUARN_LITERAL}))
        drawing = text.split("### Drawing: median wall time")[1]
        self.assertIn("| D0 | 300 ms | 200 ms | not measured |", drawing)
        self.assertIn("| D2 | 1.33× | not measured |", drawing)
        self.assertIn("(e) Quarn's engine time within 1.5× of C with GDI under Wine on D1 to D3: **met**", text)

    def test_startup_error_spreads_to_engine_times(self):
        data = fixture(QUARN_MS, PEERS_MS)
        data["B0", "Python"] = rb.Summary(problem="timed out after 120 s")
        text = self.report(rb.Figures(data))
        engine = text.split("### Engine time")[1].split("###")[0]
        self.assertEqual(engine.count("error: Python B0 timed out after 120 s"), len(rb.WORK_BENCHMARKS))

    def test_notes_are_kept_across_runs(self):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "results.md"
            rb.write_results(path, "first report\n")
            first = path.read_text()
            self.assertTrue(first.startswith("first report\n"))
            self.assertIn(rb.NOTES_MARKER, first)
            notes = "\n## Notes\n\ncallgrind: 412 instructions a B1 iteration.\n| a | table |\n"
            path.write_text(first.split(rb.NOTES_MARKER)[0] + rb.NOTES_MARKER + notes)
            rb.write_results(path, "second report\n")
            second = path.read_text()
            self.assertEqual(second, "second report\n\n" + rb.NOTES_MARKER + notes)
            self.assertNotIn("first report", second)


class DrawingProgramsTest(unittest.TestCase):
    """The drawing benchmarks and their C peers print what the harness expects of them."""

    @staticmethod
    def d2_line(i):
        x, y = i * 7 % 390, i * 13 % 290
        return x, y, x + 1 + i % 10, y + i % 7

    def test_d1_colours_are_those_of_the_last_pixel_set(self):
        # D1 sets pixel ((i * 7) MOD 400, i \ 400) to i * 167; the pixels it reads back are
        # (0, 0), (399, 249), (123, 45) and (200, 100).
        last = {}
        for i in range(100000):
            last[i * 7 % 400, i // 400] = i * 167
        colours = [last[at] for at in ((0, 0), (399, 249), (123, 45), (200, 100))]
        self.assertEqual(" ".join(map(str, colours)), rb.DRAWING_EXPECTED["D1"])
        self.assertEqual(len(last), 100000)  # every pixel set once: no colour hides another

    def test_d2_colours_are_those_of_the_lines_that_start_there(self):
        # A line always draws its start pixel; each pixel read back is the start of a line
        # and inside the bounding box of no later line, so its colour is that line's.
        pixels = [self.d2_line(i)[:2] for i in (99999, 99998, 99997)] + [(200, 150)]
        colours = []
        for px, py in pixels:
            last = None
            for i in range(100000):
                x, y, x2, y2 = self.d2_line(i)
                if min(x, x2) <= px <= max(x, x2) and min(y, y2) <= py <= max(y, y2):
                    last = i
            self.assertEqual(self.d2_line(last)[:2], (px, py))
            colours.append(last * 167)
        self.assertEqual(" ".join(map(str, colours)), rb.DRAWING_EXPECTED["D2"])

    def test_d3_colours_are_those_of_the_last_copy_there(self):
        # Copy i puts the bitmap at ((i * 7) MOD 600, (i * 13) MOD 440); bitmap_file's pixel
        # (x, y) is RGB(8x, 8y, 128), read here from the file it writes (rows bottom-up, BGR).
        with tempfile.TemporaryDirectory() as folder:
            bmp = Path(folder) / "d3.bmp"
            rb.bitmap_file(bmp)
            data = bmp.read_bytes()
        size = rb.BITMAP_SIZE

        def pixel(x, y):
            at = 54 + ((size - 1 - y) * size + x) * 3
            blue, green, red = data[at:at + 3]
            return red + green * 256 + blue * 65536

        self.assertEqual(pixel(1, 2), 8 + 16 * 256 + 128 * 65536)
        colours = []
        for px, py in ((393, 187), (424, 218), (403, 197), (620, 470)):
            colour = 0xFFFFFF  # the window's colour where no copy reaches
            for i in range(10000):
                x, y = i * 7 % 600, i * 13 % 440
                if x <= px < x + size and y <= py < y + size:
                    colour = pixel(px - x, py - y)
            colours.append(colour)
        self.assertEqual(" ".join(map(str, colours)), rb.DRAWING_EXPECTED["D3"])

    def test_sources_draw_what_the_figures_say(self):
        # The formulas above are the programs' own, in BASIC and in C.
        d1 = (BENCH / "d1.bas").read_text()
        self.assertIn("PSET w, (i * 7) MOD 400, i \\ 400, i * 167", d1)
        self.assertIn("SetPixelV(w.buffer, x, y, (COLORREF)(i * 167))", (BENCH / "peers/c/d1.c").read_text())
        d2 = (BENCH / "d2.bas").read_text()
        for text in ("x = (i * 7) MOD 390", "y = (i * 13) MOD 290",
                     "LINE w, x, y, x + 1 + i MOD 10, y + i MOD 7, i * 167"):
            self.assertIn(text, d2)
        self.assertIn("x = i * 7 % 390, y = i * 13 % 290, x2 = x + 1 + i % 10, y2 = y + i % 7",
                      (BENCH / "peers/c/d2.c").read_text())
        self.assertIn("DRAWIMAGE w, b, 0, (i * 7) MOD 600, (i * 13) MOD 440, 32, 32", (BENCH / "d3.bas").read_text())
        d3 = (BENCH / "peers/c/d3.c").read_text()
        self.assertIn("const int x = i * 7 % 600, y = i * 13 % 440;", d3)
        self.assertIn("BitBlt(w.buffer, x, y, 32, 32, source, 0, 0, SRCCOPY);", d3)

    def test_c_peers_build_cleanly_for_windows(self):
        """The drawing peers and the graphics peers (G0-G2, DirectDraw)."""
        libraries = [(rb.DRAWING_BENCHMARKS, ["-lgdi32", "-luser32"]),
                     (rb.GRAPHICS_BENCHMARKS, rb.GRAPHICS_C_LIBRARIES)]
        with tempfile.TemporaryDirectory() as folder:
            for bench, wanted in ((bench, wanted) for benches, wanted in libraries for bench in benches):
                with self.subTest(bench=bench):
                    exe = Path(folder) / (bench + ".exe")
                    done = subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-Wall", "-Wextra", "-Werror",
                                           "-o", str(exe), str(BENCH / "peers" / "c" / (bench.lower() + ".c"))]
                                          + wanted, capture_output=True, text=True)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertTrue(exe.read_bytes().startswith(b"MZ"))


class GraphicsProgramsTest(unittest.TestCase):
    """G1 and G2 print pixels of their last frame: worked out here from the pictures' colours
    (a disc of x * 8, y * 8, 128 on magenta; tile t of t * 60 + 20, x * 8, y * 8) and where the
    programs draw them."""

    @staticmethod
    def sprite(x, y):
        return None if (x - 16) ** 2 + (y - 16) ** 2 > 225 else (x * 8) << 16 | (y * 8) << 8 | 128

    def test_g1_colours_are_those_of_the_last_sprite(self):
        left, top = (199 * 37 + 299 * 3) % 608, (199 * 53 + 299 * 2) % 448
        colours = [self.sprite(x - left, y - top) for x, y in ((372, 409), (364, 413))]
        self.assertNotIn(None, colours)  # both inside the disc, over whatever lies below
        self.assertEqual(" ".join(map(str, colours)), rb.GRAPHICS_EXPECTED["G1"])

    def test_g2_colours_are_those_of_the_map_under_the_corners(self):
        x, y = 300 * 3 % (40 * 32), 300 * 2 % (30 * 32)
        colours = []
        for dx, dy in ((0, 0), (639, 479)):
            mx, my = (x + dx) % (40 * 32), (y + dy) % (30 * 32)
            tile = (mx // 32 + my // 32) % 4
            colours.append((tile * 60 + 20) << 16 | (mx % 32 * 8) << 8 | (my % 32 * 8))
        self.assertEqual(" ".join(map(str, colours)), rb.GRAPHICS_EXPECTED["G2"])

    def test_pictures_hold_those_colours(self):
        with tempfile.TemporaryDirectory() as folder:
            rb.graphics_pictures(Path(folder))
            sprite = (Path(folder) / "sprite.bmp").read_bytes()
            tiles = (Path(folder) / "tiles.bmp").read_bytes()
        def pixel(data, width, height, x, y):  # 24-bit, bottom-up, rows of 4-byte multiples
            at = 54 + (height - 1 - y) * ((width * 3 + 3) // 4 * 4) + x * 3
            b, g, r = data[at:at + 3]
            return r << 16 | g << 8 | b
        self.assertEqual(len(sprite), 54 + 32 * 96)
        self.assertEqual(pixel(sprite, 32, 32, 16, 16), self.sprite(16, 16))
        self.assertEqual(pixel(sprite, 32, 32, 0, 0), 0xFF00FF)
        self.assertEqual(pixel(tiles, 128, 32, 100, 5), (3 * 60 + 20) << 16 | 4 * 8 << 8 | 5 * 8)


class G3Test(unittest.TestCase):
    """The 3D benchmark's triangle rates, share and target, from wall times less D0."""

    @staticmethod
    def figures(quarn_ms, c_ms):
        return rb.Figures(summaries({(rb.G3, rb.QUARN): quarn_ms, (rb.DRAWING_STARTUP, rb.QUARN): 300,
                                     (rb.G3, rb.C_D3D): c_ms, (rb.DRAWING_STARTUP, rb.C_D3D): 200}))

    def test_rates_are_the_frames_triangles_over_the_engine_time(self):
        figures = self.figures(quarn_ms=3525.6, c_ms=1812.8)  # engine 3.2256 s and 1.6128 s
        self.assertAlmostEqual(rb.g3_rate(figures, rb.QUARN), 500000)
        self.assertAlmostEqual(rb.g3_rate(figures, rb.C_D3D), 1000000)
        self.assertAlmostEqual(rb.g3_share(figures, rb.QUARN), 0.5)
        section = rb.render_g3(figures)
        self.assertIn("| C with Direct3D 7 under Wine | 1813 ms | 1613 ms | 1,000,000 | 1.00× |", section)
        self.assertIn("| Quarn | 3526 ms | 3226 ms | 500,000 | 0.50× |", section)
        self.assertIn("**met**", section)

    def test_target_misses_below_half_of_cs_rate(self):
        section = rb.render_g3(self.figures(quarn_ms=3600, c_ms=1812.8))
        self.assertIn("**not met**", section)
        self.assertIn("0.49×", section)

    def test_a_wrong_output_is_an_error_and_no_g3_no_section(self):
        figures = self.figures(quarn_ms=3525.6, c_ms=1812.8)
        figures.summaries[rb.G3, rb.QUARN] = rb.Summary(problem="wrong output '0'")
        section = rb.render_g3(figures)
        self.assertIn("error: Quarn G3 wrong output", section)
        self.assertIn("**not met**", section)
        self.assertEqual(rb.render_g3(rb.Figures({})), "")

    def test_only_g3_replaces_its_own_section_and_keeps_the_rest(self):
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "results.md"
            rb.write_results(path, "# Benchmark results\n\n## Targets\n\n- (a) met\n")
            notes = path.read_text().split(rb.NOTES_MARKER)[1]
            first = rb.render_g3(self.figures(quarn_ms=3525.6, c_ms=1812.8))
            rb.write_g3_section(path, first)
            self.assertIn("- (a) met\n" + first + "\n" + rb.NOTES_MARKER + notes, path.read_text())
            second = rb.render_g3(self.figures(quarn_ms=3600, c_ms=1812.8))
            rb.write_g3_section(path, second)
            text = path.read_text()
            self.assertEqual(text.count(rb.G3_HEADER), 1)
            self.assertNotIn("3526 ms", text)
            self.assertEqual(text, "# Benchmark results\n\n## Targets\n\n- (a) met\n" + second + "\n" +
                             rb.NOTES_MARKER + notes)
        self.assertEqual(rb.expected_output(rb.G3), "8064 200")
        self.assertEqual(rb.startup_of(rb.G3), rb.DRAWING_STARTUP)

    def test_c_peer_builds_cleanly_for_windows(self):
        with tempfile.TemporaryDirectory() as folder:
            exe = Path(folder) / "g3.exe"
            done = subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-Wall", "-Wextra", "-Werror", "-o", str(exe),
                                   str(BENCH / "peers" / "c" / "g3.c")] + rb.G3_C_LIBRARIES,
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertTrue(exe.read_bytes().startswith(b"MZ"))


class MeasureTest(unittest.TestCase):
    """The helper that runs each program, compiled as the harness compiles it."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.measure = Path(cls.folder.name) / "measure"
        subprocess.run(["gcc", "-O2", "-o", str(cls.measure), str(BENCH / "measure.c")], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def run_program(self, argv, expected="done", stream="stdout"):
        return rb.run_once(self.measure, rb.Program(argv, stream=stream), "C", expected)

    def test_peak_memory_is_the_program_not_the_harness(self):
        small = self.run_program(["sh", "-c", "echo done"])
        self.assertIsNone(small.problem)
        # The harness itself (this Python) holds more than a shell ever needs.
        self.assertLess(small.peak_kib, 6 * MIB)
        big = self.run_program([sys.executable, "-c", "b = bytearray(64 << 20); b[::4096] = b'x' * len(b[::4096]); print('done')"])
        self.assertIsNone(big.problem)
        self.assertGreater(big.peak_kib, 64 * MIB)

    def test_wall_time(self):
        run = self.run_program(["sh", "-c", "sleep 0.3; echo done"])
        self.assertGreaterEqual(run.seconds, 0.3)
        self.assertLess(run.seconds, 2.5)

    def test_problems(self):
        cases = [
            (["sh", "-c", "echo done; exit 3"], "stdout", "exit code 3"),
            (["sh", "-c", "echo other"], "stdout", "wrong output 'other'"),
            (["sh", "-c", "echo done"], "stderr", "wrong output ''"),
            (["sh", "-c", "echo done >&2"], "stderr", None),
            (["no-such-program-here"], "stdout", "exit code 127"),
        ]
        for argv, stream, problem in cases:
            with self.subTest(argv=argv, stream=stream):
                self.assertEqual(self.run_program(argv, stream=stream).problem, problem)

    def test_time_out_kills_the_program(self):
        old = rb.RUN_TIMEOUT_SECONDS
        rb.RUN_TIMEOUT_SECONDS = 1
        try:
            run = self.run_program(["sleep", "30"])
        finally:
            rb.RUN_TIMEOUT_SECONDS = old
        self.assertEqual(run.problem, "timed out after 1 s")
        self.assertLess(run.seconds, 5)


class TargetLimitsTest(unittest.TestCase):
    def test_python_limit_by_benchmark(self):
        # Quarn's engine time is 1.9x Python's on every benchmark: within 2x on B3, B5 and
        # B7 only.
        python = (20,) + tuple(20 + round((ms - 50) / 1.9) for ms in QUARN_MS[1:])
        line = target_lines(rb.Figures(fixture(QUARN_MS, dict(PEERS_MS, Python=python))))[1]
        self.assertIn("**not met**", line)
        for bench in ("B1", "B2", "B3", "B4", "B5", "B6", "B7"):
            self.assertIn(bench + " ", line)
        self.assertEqual(rb.PYTHON_LIMITS, {"B1": 1.0, "B2": 1.0, "B3": 2.0, "B4": 1.0, "B5": 2.0,
                                            "B6": 1.0, "B7": 2.0})
        within = (20, 1000, 1000, python[3], 1000, python[5], 1000, python[7])
        self.assertIn("**met**", target_lines(rb.Figures(fixture(QUARN_MS, dict(PEERS_MS, Python=within))))[1])


class GrowthTest(unittest.TestCase):
    def test_doubling_within_the_limit(self):
        text = rb.render_growth({10000: 0.100, 20000: 0.230, 40000: 0.460})
        self.assertIn("| 20,000 | 230 ms | 2.30× |", text)
        self.assertIn("| 10,000 | 100 ms | - |", text)
        self.assertIn("(h) doubling B3's appends multiplies Quarn's engine time by at most 2.3: **met**", text)

    def test_quadratic_growth_misses(self):
        text = rb.render_growth({10000: 0.100, 20000: 0.200, 40000: 0.800})
        self.assertIn("**not met**", text)
        self.assertIn("40,000 appends 800 ms (4.00×)", text)

    def test_an_error_misses(self):
        text = rb.render_growth({10000: 0.100, 20000: "wrong output '7'", 40000: 0.400})
        self.assertIn("| 20,000 | error: wrong output '7' | - |", text)
        self.assertIn("**not met**", text)


class QuickSizesTest(unittest.TestCase):
    def test_every_source_has_its_quick_sizes(self):
        # Every benchmark source of Quarn and the peers holds one of its sizes, so --quick
        # makes each of them smaller.
        with tempfile.TemporaryDirectory() as folder:
            for bench in rb.QUICK_SIZES:
                name = bench.lower()
                sources = [rb.BENCH_DIR / (name + ".bas")] + [
                    rb.PEERS_DIR / peer / (name + extension)
                    for peer, extension in (("c", ".c"), ("python", ".py"), ("yabasic", ".yab"),
                                            ("brandy", ".bbc"))]
                for source in sources:
                    with self.subTest(source=source.name, peer=source.parent.name):
                        copy = rb.scaled_source(source, bench, True, Path(folder))
                        self.assertNotEqual(copy.read_text(), source.read_text())
                        self.assertIs(rb.scaled_source(source, bench, False, Path(folder)), source)

    def test_a_source_without_its_sizes_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            source = Path(folder) / "b5.bas"
            source.write_text("PRINT fib(30)\n")
            with self.assertRaises(RuntimeError):
                rb.scaled_source(source, "B5", True, Path(folder))

    def test_quick_results(self):
        self.assertEqual(rb.expected_output("B1", quick=True), "1999999")
        self.assertEqual(rb.expected_output("B1"), "10000003")
        self.assertEqual(rb.expected_output("D1", quick=True), rb.DRAWING_EXPECTED["D1"])


class EventsTest(unittest.TestCase):
    def events(self, quarn_seconds, c_seconds):
        data = fixture(QUARN_MS, PEERS_MS)  # D0: Quarn 300 ms, C with GDI 200 ms
        data["E1", rb.QUARN] = rb.Summary(median=quarn_seconds, peak_kib=1000)
        data["E1", rb.C_GDI] = rb.Summary(median=c_seconds, peak_kib=1000)
        return rb.render_events(rb.Figures(data))

    def test_ratio_within_the_limit(self):
        text = self.events(1.2, 0.6)
        self.assertIn("| E1 | 1200 ms | 600 ms | 900 ms | 400 ms | 2.25× |", text)
        self.assertIn("on E1: **met**. E1 900 ms against 400 ms (2.25×).", text)

    def test_ratio_over_the_limit(self):
        self.assertIn("**not met**. E1 1300 ms against 400 ms (3.25×)", self.events(1.6, 0.6))

    def test_a_failed_run_misses(self):
        data = fixture(QUARN_MS, PEERS_MS)
        data["E1", rb.QUARN] = rb.Summary(problem="wrong output '99999'")
        data["E1", rb.C_GDI] = rb.Summary(median=0.6, peak_kib=1000)
        text = rb.render_events(rb.Figures(data))
        self.assertIn("**not met**. E1 Quarn error: wrong output '99999'", text)
        self.assertEqual(rb.expected_output("E1"), "100000")
        self.assertEqual(rb.startup_of("E1"), "D0")


class RoundsTest(unittest.TestCase):
    def test_rounds_interleave_pairs_and_drop_the_warm_up(self):
        calls = []
        seconds = iter(range(1, 100))

        def fake_run_once(measure, program, impl, expected):
            calls.append((program.argv[0], expected))
            return rb.Run(next(seconds) / 1000, 1000)

        programs = {("B1", rb.QUARN): rb.Program(["q1"]), ("B5", "C"): rb.Program(["c5"]),
                    (rb.HELLO, rb.C_WINE): rb.Program(["hello"])}
        real, rb.run_once = rb.run_once, fake_run_once
        try:
            with open(os.devnull, "w") as quiet:
                stderr, sys.stderr = sys.stderr, quiet
                try:
                    result = rb.run_rounds("measure", programs, 3)
                finally:
                    sys.stderr = stderr
        finally:
            rb.run_once = real
        self.assertEqual([argv for argv, _ in calls], ["q1", "c5", "hello"] * 4)
        self.assertEqual(calls[:3], [("q1", "10000003"), ("c5", "196418"), ("hello", "Hello, world!")])
        # Runs 1..3 were the warm-up; B1 got 4, 7, 10 ms.
        self.assertAlmostEqual(result["B1", rb.QUARN].median, 0.007)
        self.assertAlmostEqual(result["B5", "C"].median, 0.008)


if __name__ == "__main__":
    unittest.main()
