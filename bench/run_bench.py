#!/usr/bin/env python3
"""Runs the benchmarks B0-B7 in Quarn BASIC (under Wine) and in the peer implementations,
the drawing benchmarks D0-D3 in Quarn and in C with GDI under Wine, the event benchmark E1
against C under Wine, the graphics benchmarks G0-G2 in Quarn and in C with DirectDraw under
Wine, and the 3D benchmark G3 (when bench/g3.bas exists) in Quarn and in C with Direct3D 7,
prints the tables and writes them to bench/results.md.

  run_bench.py --build BUILD [--runs N] [--quick] [--results FILE] [--literal-runtime QUARNRT]
  run_bench.py --build BUILD --only G3 [--runs N] [--results FILE]

With --only G3, only G3 and the start-ups it is measured against run, and only G3's section
of the results is written, in place of the one there.

QUARNRT is a run-time built with QUARN_LITERAL_DRAWING, which draws with the literal drawing
protocol (./quarn bench --literal builds it); its D figures are shown beside the others.

The Wine environment of BUILD must be running (./quarn bench starts it). Every
(benchmark, implementation) pair runs once to warm up, then N times, round-robin: each round
runs every pair once, so that a slow spell of the machine spreads over all of them. In
results.md, everything after the line NOTES_MARKER is written by hand and kept.
"""

import argparse
import datetime
import os
import platform
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

BENCH_DIR = Path(__file__).resolve().parent
TOP = BENCH_DIR.parent
PEERS_DIR = BENCH_DIR / "peers"
NOTES_MARKER = "<!-- notes -->"

EXPECTED = {
    "B0": "0",
    "B1": "10000003",
    "B2": "1333334",
    "B3": "20000 200000",
    "B4": "310570 2147139625",
    "B5": "196418",
    "B6": "180000 40000",
    "B7": "9599502",
}
BENCHMARKS = list(EXPECTED)
WORK_BENCHMARKS = BENCHMARKS[1:]  # those with an engine time: all but the start-up
# The drawing benchmarks print the colours of a few pixels. D0 opens the window and reads one
# pixel: the start-up of the other two, which draw.
# --quick runs the benchmarks at the sizes they had before they were scaled up: each source
# is copied with these texts replaced (every pair must occur in every source of its
# benchmark, in one of its spellings), and prints these results.
QUICK_SIZES = {
    "B1": [("5000000", "1000000"), ("5000001", "1000001")],
    "B2": [("2000", "1000"), ("2001", "1001")],
    "B3": [("rounds = 10", "rounds = 1"), ("rounds% = 10", "rounds% = 1")],
    "B4": [("1999", "999"), ("1998", "998"), ("2000", "1000")],
    "B5": [("fib(27)", "fib(24)")],
    "B6": [("20000", "4000")],
    "B7": [("200000", "40000"), ("200001", "40001")],
}
QUICK_EXPECTED = dict(EXPECTED, B1="1999999", B2="333333", B3="20000 20000",
                      B4="4044148 2147139625", B5="46368", B6="36000 8000", B7="1918938")
# B3's growth: its ten rounds with each number of appends a round, in Quarn alone; doubling
# the appends should at most multiply the engine time by GROWTH_LIMIT (appending is constant
# time). B3's string holds 40,000 characters.
GROWTH_APPENDS = [10000, 20000, 40000]
GROWTH_ROUNDS = 10
GROWTH_LIMIT = 2.3
DRAWING_EXPECTED = {
    "D0": "16777215",
    "D1": "0 16642719 3037563 6713400",
    "D2": "16699833 16699666 16699499 16110490",
    "D3": "8388608 8452344 8409168 16777215",
}
DRAWING_BENCHMARKS = list(DRAWING_EXPECTED)
DRAWING_STARTUP = DRAWING_BENCHMARKS[0]
DRAWING_WORK = DRAWING_BENCHMARKS[1:]
DRAWING_RATIO_LIMIT = 1.5
# The graphics benchmarks draw on a DirectX screen and print the colours of a few pixels of its
# back surface. G0 opens the screen, loads the pictures and shows one frame: the start-up of
# the other two.
GRAPHICS_EXPECTED = {
    "G0": "0",
    "G1": "8421504 4235392",
    "G2": "9183424 13113528",
}
GRAPHICS_BENCHMARKS = list(GRAPHICS_EXPECTED)
GRAPHICS_STARTUP = GRAPHICS_BENCHMARKS[0]
GRAPHICS_WORK = GRAPHICS_BENCHMARKS[1:]
GRAPHICS_FRAMES = 300
# What a frame draws: G1 200 sprites; G2 the tiles that cover the view (21 x 16 of them
# when the view is not on a tile boundary, as it never is there).
GRAPHICS_ITEMS = {"G1": 200, "G2": 21 * 16}
GRAPHICS_UNITS = {"G1": "sprites per second", "G2": "tiles per second"}
GRAPHICS_RATE_TARGET = 0.8
GRAPHICS_C_LIBRARIES = ["-lddraw", "-ldxguid", "-lgdi32", "-luser32"]
# E1 delivers 100,000 messages that its window posts itself to its handler, against a C
# program with the same window and message loop under Wine; its start-up is D0's.
EVENT_EXPECTED = {"E1": "100000"}
EVENT_BENCHMARKS = list(EVENT_EXPECTED)
EVENT_RATIO_LIMIT = 3.0
HELLO = "hello"
HELLO_EXPECTED = "Hello, world!"

QUARN = "Quarn"
PEERS = ["C", "Python", "yabasic", "Brandy"]
IMPLEMENTATIONS = [QUARN] + PEERS
C_WINE = "C under Wine"  # the C hello.exe: the start-up and memory baseline of Wine
C_USER32 = "C with USER32 under Wine"  # for comparison only: what loading USER32 adds
C_GDI = "C with GDI under Wine"  # the peer of the drawing benchmarks
C_DDRAW = "C with DirectDraw under Wine"  # the peer of the graphics benchmarks
QUARN_LITERAL = "Quarn, literal protocol"  # the run-time of --literal-runtime
DRAWING_IMPLEMENTATIONS = [QUARN, C_GDI, QUARN_LITERAL]

# The files users ship, whose sizes are kept so that growth is seen.
RUNTIME_FILE = "quarnrt.exe"
HELLO_FILE = "hello.exe"

PYTHON = "/usr/bin/python3"  # Debian's, as ./quarn setup bench installs it
MIB = 1024  # ru_maxrss is in KiB
MEMORY_LIMIT_KIB = 16 * MIB
RUN_TIMEOUT_SECONDS = 300  # the literal drawing protocol takes over a minute a run


@dataclass
class Program:
    """How to run one (benchmark, implementation) pair and where its output appears."""
    argv: list
    env: dict = None
    stream: str = "stdout"


@dataclass
class Run:
    seconds: float
    peak_kib: int
    problem: str = None  # what was wrong: a wrong output, an exit code, a time-out


@dataclass
class Summary:
    median: float = None
    peak_kib: int = None
    problem: str = None


# Matrix Brandy reports its workspace on standard error, where the results go too.
BRANDY_NOISE = re.compile(r"^\w+\.c:\w+: ")


def normalized_output(text, implementation):
    """The output as words joined by single spaces: line ends and field separators differ."""
    lines = text.splitlines()
    if implementation == "Brandy":
        lines = [line for line in lines if not BRANDY_NOISE.match(line)]
    return " ".join(" ".join(lines).split())


def expected_output(bench, quick=False):
    if bench == HELLO:
        return HELLO_EXPECTED
    if bench == G3:
        return G3_EXPECTED
    if bench in EXPECTED:
        return (QUICK_EXPECTED if quick else EXPECTED)[bench]
    if bench in EVENT_EXPECTED:
        return EVENT_EXPECTED[bench]
    if bench in GRAPHICS_EXPECTED:
        return GRAPHICS_EXPECTED[bench]
    return DRAWING_EXPECTED[bench]


def startup_of(bench):
    """The benchmark whose time is the start-up of BENCH."""
    if bench in GRAPHICS_EXPECTED:
        return GRAPHICS_STARTUP
    return DRAWING_STARTUP if bench in DRAWING_EXPECTED or bench in EVENT_EXPECTED or bench == G3 else "B0"


def check_output(text, implementation, expected):
    got = normalized_output(text, implementation)
    return None if got == expected else "wrong output %r" % got[:40]


def summarize(runs):
    """Median wall time and the highest peak of the runs; a run with a problem makes the pair
    an error."""
    problems = [run.problem for run in runs if run.problem]
    if problems:
        return Summary(problem=problems[0])
    return Summary(median=statistics.median(run.seconds for run in runs),
                   peak_kib=max(run.peak_kib for run in runs))


class Figures:
    """The derived figures of one benchmark run, from the summaries by (benchmark,
    implementation). Implementations in MISSING were not installed, those in UNMEASURED not
    asked for (the literal protocol without --literal-runtime). SIZES are the bytes of the
    shipped files by name (RUNTIME_FILE, HELLO_FILE); None where a file was not made."""

    def __init__(self, summaries, missing=(), sizes=None, unmeasured=()):
        self.summaries = summaries
        self.missing = set(missing)
        self.unmeasured = set(unmeasured)
        self.sizes = sizes or {}

    def summary(self, bench, impl):
        return self.summaries.get((bench, impl)) or Summary()

    def median(self, bench, impl):
        return self.summary(bench, impl).median

    def engine(self, bench, impl):
        """Wall time less the implementation's own start-up (its B0, or D0 for drawing)."""
        total, startup = self.median(bench, impl), self.median(startup_of(bench), impl)
        if total is None or startup is None:
            return None
        return total - startup

    def ratio(self, bench, peer, ours=QUARN):
        """The engine time of OURS (Quarn) over the peer's; None when either is unknown or the
        peer's is within the noise of zero."""
        ours, theirs = self.engine(bench, ours), self.engine(bench, peer)
        if ours is None or theirs is None or theirs <= 0:
            return None
        return ours / theirs

    def wine_baseline_kib(self):
        return self.summary(HELLO, C_WINE).peak_kib

    def quarn_peak_above_wine(self, bench):
        peak, baseline = self.summary(bench, QUARN).peak_kib, self.wine_baseline_kib()
        if peak is None or baseline is None:
            return None
        return peak - baseline


def format_seconds(seconds):
    if seconds is None:
        return "-"
    ms = seconds * 1000
    return "%.1f ms" % ms if abs(ms) < 99.95 else "%.0f ms" % ms


def format_mib(kib):
    return "-" if kib is None else "%.1f MiB" % (kib / MIB)


def format_ratio(ratio):
    if ratio is None:
        return "-"
    return "%.*f×" % (2 if ratio < 9.995 else 1 if ratio < 99.95 else 0, ratio)


def format_size(size):
    return "-" if size is None else "{:,} bytes ({:.1f} KiB)".format(size, size / 1024)


def file_sizes(runtime, hello_exe):
    """The sizes of the run-time and of the packed hello.exe; None for a file that is missing."""
    def size(path):
        return path.stat().st_size if path.exists() else None
    return {RUNTIME_FILE: size(runtime), HELLO_FILE: size(hello_exe)}


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def cell(figures, impl, value, formatter, pairs):
    """A table cell: "not installed", the error of one of PAIRS (the pairs the value comes
    from), or the formatted value."""
    for absent in [impl] + [pair_impl for _, pair_impl in pairs]:
        if absent in figures.missing:
            return "not installed"
        if absent in figures.unmeasured:
            return "not measured"
    for bench, pair_impl in pairs:
        problem = figures.summary(bench, pair_impl).problem
        if problem:
            return "error: %s %s %s" % (pair_impl, bench, problem)
    return formatter(value)


def render_tables(figures):
    """The tables of figures. A column is (implementation, value of a benchmark, formatter,
    the pairs the value of a benchmark comes from)."""
    def rows(benches, columns):
        return [[bench] + [cell(figures, impl, value(bench), formatter, pairs(bench))
                           for impl, value, formatter, pairs in columns] for bench in benches]

    def wall(impl):
        return impl, lambda b: figures.median(b, impl), format_seconds, lambda b: [(b, impl)]

    def engine(impl):
        return (impl, lambda b: figures.engine(b, impl), format_seconds,
                lambda b: [(b, impl), (startup_of(b), impl)])

    def ratio(peer, ours=QUARN):
        return (peer if ours == QUARN else ours, lambda b: figures.ratio(b, peer, ours), format_ratio,
                lambda b: [(b, peer), (startup_of(b), peer), (b, ours), (startup_of(b), ours)])

    def peak(impl):
        return impl, lambda b: figures.summary(b, impl).peak_kib, format_mib, lambda b: [(b, impl)]

    above_wine = (QUARN, figures.quarn_peak_above_wine, format_mib, lambda b: [(b, QUARN), (HELLO, C_WINE)])
    startup_programs = [QUARN, C_WINE, C_USER32]
    return "\n\n".join([
        "### Median wall time (whole process)",
        table(["benchmark"] + IMPLEMENTATIONS, rows(BENCHMARKS, [wall(impl) for impl in IMPLEMENTATIONS])),
        "### Engine time (median less the same implementation's B0)",
        table(["benchmark"] + IMPLEMENTATIONS, rows(WORK_BENCHMARKS, [engine(impl) for impl in IMPLEMENTATIONS])),
        "### Quarn's engine time ÷ the peer's",
        table(["benchmark"] + PEERS, rows(WORK_BENCHMARKS, [ratio(peer) for peer in PEERS])),
        "### Peak memory (max RSS of the process)",
        table(["benchmark", "Quarn", "Quarn above Wine's baseline"] + PEERS,
              rows(BENCHMARKS, [peak(QUARN), above_wine] + [peak(peer) for peer in PEERS])),
        "### Start-up under Wine: hello.exe",
        table(["", "median wall time", "peak memory"],
              [[impl, cell(figures, impl, figures.median(HELLO, impl), format_seconds, [(HELLO, impl)]),
                cell(figures, impl, figures.summary(HELLO, impl).peak_kib, format_mib, [(HELLO, impl)])]
               for impl in startup_programs]),
        "The peak of the C hello.exe is Wine's baseline in the memory table. The C program with "
        "USER32 is for comparison only: it loads what every windowing program loads.",
        "### Sizes of the shipped files",
        table(["file", "size"], [["%s (the run-time that quarnc packs)" % RUNTIME_FILE,
                                  format_size(figures.sizes.get(RUNTIME_FILE))],
                                 ["%s (examples/hello.bas packed into it)" % HELLO_FILE,
                                  format_size(figures.sizes.get(HELLO_FILE))]]),
        "### Drawing: median wall time (whole process)",
        table(["benchmark"] + DRAWING_IMPLEMENTATIONS,
              rows(DRAWING_BENCHMARKS, [wall(impl) for impl in DRAWING_IMPLEMENTATIONS])),
        "### Drawing: engine time (median less the same implementation's D0)",
        table(["benchmark"] + DRAWING_IMPLEMENTATIONS,
              rows(DRAWING_WORK, [engine(impl) for impl in DRAWING_IMPLEMENTATIONS])),
        "### Drawing: engine time ÷ the engine time of %s" % C_GDI,
        table(["benchmark", QUARN, QUARN_LITERAL],
              rows(DRAWING_WORK, [ratio(C_GDI), ratio(C_GDI, QUARN_LITERAL)])),
        "D0 opens a window and reads one pixel; D1 sets 100,000 pixels with PSET, D2 draws 100,000 "
        "short lines with LINE, each in a colour of its own, D3 draws a 32 × 32 bitmap 10,000 times "
        "with DRAWIMAGE. The C peer draws into a back buffer made once (D3: BitBlt from the bitmap "
        "selected into a memory context once) and copies the touched rectangle to the window after "
        "each command.",
        render_graphics_tables(figures),
    ])


# --- The graphics benchmarks: DirectX screens ------------------------------------------------


def graphics_rate(figures, bench, impl):
    """Sprites or tiles drawn per second of engine time (the median less G0's)."""
    engine = figures.engine(bench, impl)
    if engine is None or engine <= 0:
        return None
    return GRAPHICS_FRAMES * GRAPHICS_ITEMS[bench] / engine


def graphics_rate_ratio(figures, bench):
    """Quarn's rate over the C peer's: 1 is as fast, more is faster."""
    ours, theirs = graphics_rate(figures, bench, QUARN), graphics_rate(figures, bench, C_DDRAW)
    if ours is None or theirs is None:
        return None
    return ours / theirs


def format_rate(rate):
    return "-" if rate is None else "{:,.0f}".format(rate)


def render_graphics_tables(figures):
    impls = [QUARN, C_DDRAW]

    def pairs(bench, impl):
        return [(bench, impl), (GRAPHICS_STARTUP, impl)]

    walls = [[bench] + [cell(figures, impl, figures.median(bench, impl), format_seconds, [(bench, impl)])
                        for impl in impls] for bench in GRAPHICS_BENCHMARKS]
    rates = [[bench, GRAPHICS_UNITS[bench]]
             + [cell(figures, impl, graphics_rate(figures, bench, impl), format_rate, pairs(bench, impl))
                for impl in impls]
             + [cell(figures, QUARN, graphics_rate_ratio(figures, bench), format_ratio,
                     pairs(bench, QUARN) + pairs(bench, C_DDRAW))]
             for bench in GRAPHICS_WORK]
    return "\n\n".join([
        "### Graphics: median wall time (whole process)",
        table(["benchmark"] + impls, walls),
        "### Graphics: rates over the engine time (median less the same implementation's G0)",
        table(["benchmark", "unit"] + impls + ["Quarn's rate ÷ C's"], rates),
        "G0 opens a 640 × 480 windowed DirectX screen in a 640 × 480 window, loads a 32 × 32 sprite "
        "and four 32 × 32 tiles and shows one frame; G1 draws 200 colour-keyed sprites a frame, G2 "
        "a 640 × 480 view of a 40 × 30 map that wraps, scrolled 3 pixels right and 2 down a frame; "
        "each 300 frames, cleared (G1) and shown with FLIP w, 1. The C peer does the same with "
        "DirectDraw: BltFast of each sprite or tile (clipped by hand) and a Blt to the window.",
    ])


def check_graphics(figures, bench):
    failure = quarn_failure(figures, bench, GRAPHICS_STARTUP)
    if failure:
        return False, failure
    ratio = graphics_rate_ratio(figures, bench)
    if ratio is None:
        return None, "%s not measured" % bench
    return ratio >= GRAPHICS_RATE_TARGET, "%s %s %s against %s (%s)" % (
        bench, format_rate(graphics_rate(figures, bench, QUARN)), GRAPHICS_UNITS[bench],
        format_rate(graphics_rate(figures, bench, C_DDRAW)), format_ratio(ratio))


def graphics_pictures(work):
    """Writes the BMP files that the Quarn graphics benchmarks load: the same colours as
    peers/c/graphics.h makes in code."""
    def bmp(rows):
        stride = (len(rows[0]) * 3 + 3) // 4 * 4
        body = b"".join(b"".join(bytes((c & 255, c >> 8 & 255, c >> 16 & 255)) for c in row).ljust(stride, b"\0")
                        for row in reversed(rows))
        info = struct.pack("<IiiHHIIiiII", 40, len(rows[0]), len(rows), 1, 24, 0, len(body), 2835, 2835, 0, 0)
        return b"BM" + struct.pack("<IHHI", 54 + len(body), 0, 0, 54) + info + body

    def sprite(x, y):
        return 0xFF00FF if (x - 16) ** 2 + (y - 16) ** 2 > 225 else (x * 8) << 16 | (y * 8) << 8 | 128

    def tile(x, y):
        return (x // 32 * 60 + 20) << 16 | (x % 32 * 8) << 8 | y * 8

    (work / "sprite.bmp").write_bytes(bmp([[sprite(x, y) for x in range(32)] for y in range(32)]))
    (work / "tiles.bmp").write_bytes(bmp([[tile(x, y) for x in range(128)] for y in range(32)]))


def graphics_programs(work, quarn_exe, wine_c_exe):
    """The Quarn programs and C peers of G0-G2, their pictures beside the Quarn programs."""
    graphics_pictures(work)
    programs = {}
    for bench in GRAPHICS_BENCHMARKS:
        programs[bench, QUARN] = quarn_exe(BENCH_DIR / (bench.lower() + ".bas"), bench.lower())
        programs[bench, C_DDRAW] = wine_c_exe(bench.lower(), GRAPHICS_C_LIBRARIES)
    return programs


def target_line(name, met, detail):
    state = "not measured" if met is None else ("met" if met else "not met")
    return "- %s: **%s**. %s" % (name, state, detail)


def all_met(results):
    """True when every result is True, None when one is unknown, else False."""
    if any(result is False for result in results):
        return False
    return None if any(result is None for result in results) else True


def target(name, checks):
    """The line of a target from its checks, (result, detail) for each benchmark."""
    return target_line(name, all_met([result for result, _ in checks]),
                       "; ".join(detail for _, detail in checks) + ".")


def quarn_failure(figures, *benches):
    """A wrong output or a failed run of Quarn misses every target that needs it."""
    for bench in benches:
        problem = figures.summary(bench, QUARN).problem
        if problem:
            return "%s Quarn error: %s" % (bench, problem)
    return None


def check_basic_peers(figures, bench):
    failure = quarn_failure(figures, bench, "B0")
    if failure:
        return False, failure
    ours = figures.engine(bench, QUARN)
    theirs = [figures.engine(bench, peer) for peer in ("yabasic", "Brandy")]
    theirs = [engine for engine in theirs if engine is not None]
    if ours is None or not theirs:
        return None, "%s not measured" % bench
    return ours <= min(theirs), "%s %s against %s" % (bench, format_seconds(ours), format_seconds(min(theirs)))


# How many times Python's engine time Quarn's may take, by benchmark.
PYTHON_LIMITS = {"B1": 1.0, "B2": 1.0, "B3": 2.0, "B4": 1.0, "B5": 2.0, "B6": 1.0, "B7": 2.0}


def check_python(figures, bench):
    failure = quarn_failure(figures, bench, "B0")
    if failure:
        return False, failure
    ours, theirs = figures.engine(bench, QUARN), figures.engine(bench, "Python")
    if ours is None or theirs is None or theirs <= 0:
        return None, "%s not measured" % bench
    return ours <= PYTHON_LIMITS[bench] * theirs, "%s %s against %s (%s)" % (
        bench, format_seconds(ours), format_seconds(theirs), format_ratio(ours / theirs))


def check_startup(figures):
    failure = quarn_failure(figures, HELLO)
    if failure:
        return False, failure
    ours, theirs = figures.median(HELLO, QUARN), figures.median(HELLO, C_WINE)
    if ours is None or theirs is None:
        return None, "hello.exe not measured"
    return ours <= 1.5 * theirs, "%s against %s (%s)" % (
        format_seconds(ours), format_seconds(theirs), format_ratio(ours / theirs))


def check_drawing(figures, bench):
    failure = quarn_failure(figures, bench, DRAWING_STARTUP)
    if failure:
        return False, failure
    ours, theirs = figures.engine(bench, QUARN), figures.engine(bench, C_GDI)
    if ours is None or theirs is None or theirs <= 0:
        return None, "%s not measured" % bench
    return ours <= DRAWING_RATIO_LIMIT * theirs, "%s %s against %s (%s)" % (
        bench, format_seconds(ours), format_seconds(theirs), format_ratio(ours / theirs))


def check_memory(figures, bench):
    failure = quarn_failure(figures, bench)
    if failure:
        return False, failure
    above = figures.quarn_peak_above_wine(bench)
    if above is None:
        return None, "%s not measured" % bench
    raw = figures.summary(bench, QUARN).peak_kib
    return raw <= MEMORY_LIMIT_KIB, "%s %s (%s above Wine's baseline)" % (
        bench, format_mib(raw), format_mib(above))


def render_targets(figures):
    return "\n".join([
        "## Targets", "",
        target("(a) Quarn's engine time at most the faster of yabasic and Brandy on B1-B7",
               [check_basic_peers(figures, bench) for bench in WORK_BENCHMARKS]),
        target("(b) Quarn's engine time at most Python's on B1, B2, B4 and B6, and within 2× of it on "
               "B3, B5 and B7",
               [check_python(figures, bench) for bench in WORK_BENCHMARKS]),
        target("(c) a packed hello.exe starts and ends within 1.5× of a C hello.exe under Wine",
               [check_startup(figures)]),
        target("(d) peak memory at most 16 MiB on each benchmark (the whole process, Wine's share included)",
               [check_memory(figures, bench) for bench in BENCHMARKS]),
        target("(e) Quarn's engine time within 1.5× of %s on D1 to D3" % C_GDI,
               [check_drawing(figures, bench) for bench in DRAWING_WORK]),
        target("(f) Quarn's sprites and tiles per second at least %.1f of those of %s on G1 and G2"
               % (GRAPHICS_RATE_TARGET, C_DDRAW),
               [check_graphics(figures, bench) for bench in GRAPHICS_WORK]),
    ])


# --- Event delivery (E1) ---------------------------------------------------------------


def check_events(figures, bench):
    failure = quarn_failure(figures, bench, DRAWING_STARTUP)
    if failure:
        return False, failure
    ours, theirs = figures.engine(bench, QUARN), figures.engine(bench, C_GDI)
    if ours is None or theirs is None or theirs <= 0:
        return None, "%s not measured" % bench
    return ours <= EVENT_RATIO_LIMIT * theirs, "%s %s against %s (%s)" % (
        bench, format_seconds(ours), format_seconds(theirs), format_ratio(ours / theirs))


def render_events(figures):
    """The table of event delivery and its target."""
    def row(bench):
        pairs = lambda impl: [(bench, impl), (DRAWING_STARTUP, impl)]
        return [bench] + [cell(figures, impl, value, fmt, pairs(impl)) for impl, value, fmt in (
            (QUARN, figures.median(bench, QUARN), format_seconds),
            (C_GDI, figures.median(bench, C_GDI), format_seconds),
            (QUARN, figures.engine(bench, QUARN), format_seconds),
            (C_GDI, figures.engine(bench, C_GDI), format_seconds),
            (QUARN, figures.ratio(bench, C_GDI), format_ratio))]
    return "\n\n".join([
        "### Event delivery: Quarn and %s" % C_GDI,
        table(["benchmark", "Quarn, wall time", "C, wall time", "Quarn, engine time", "C, engine time",
               "Quarn ÷ C"], [row(bench) for bench in EVENT_BENCHMARKS]),
        "E1's window posts itself 100,000 messages, one after the other, and its handler counts "
        "them; engine times are less the same implementation's D0 (a window opened).",
        target("(g) Quarn's engine time at most %.0f× of %s on E1" % (EVENT_RATIO_LIMIT, C_GDI),
               [check_events(figures, bench) for bench in EVENT_BENCHMARKS])])


def render_report(figures, date, machine, runs):
    return "\n\n".join([
        "# Benchmark results",
        "Latest `./quarn bench` run: %s, median of %d runs a pair.\n\nMachine: %s" % (date, runs, machine),
        "## Figures",
        render_tables(figures),
        render_targets(figures),
        render_events(figures)]) + "\n"


def write_results(path, report):
    """Writes REPORT to PATH, keeping the hand-written part after NOTES_MARKER."""
    notes = "\n## Notes\n"
    if path.exists():
        old = path.read_text(encoding="utf-8")
        if NOTES_MARKER in old:
            notes = old.split(NOTES_MARKER, 1)[1]
    path.write_text(report + "\n" + NOTES_MARKER + notes, encoding="utf-8")


# --- Building and running -----------------------------------------------------------------


def wine_environment(build):
    """The process environment with the exports of BUILD/wine.env, written by wine-env.sh."""
    env = dict(os.environ)
    for line in (build / "wine.env").read_text().splitlines():
        match = re.fullmatch(r"export (\w+)='?(.*?)'?", line.strip())
        if match:
            env[match.group(1)] = match.group(2)
    return env


def runtime_of(build):
    return build / "win" / "runtime" / RUNTIME_FILE


# The benchmarks that draw a bitmap: the 32 x 32 BMP of bitmap_file, attached to the Quarn
# program as the bitmap resource D3 and named to the C peer as its argument.
BITMAP_BENCHMARKS = ["D3"]
BITMAP_SIZE = 32


def bitmap_file(path):
    """Writes the benchmarks' bitmap: a 24-bit BMP whose pixel (x, y) is RGB(8x, 8y, 128)."""
    stride = BITMAP_SIZE * 3
    rows = [b"".join(bytes((128, 8 * y, 8 * x)) for x in range(BITMAP_SIZE))
            for y in reversed(range(BITMAP_SIZE))]
    info = struct.pack("<IiiHHIIiiII", 40, BITMAP_SIZE, BITMAP_SIZE, 1, 24, 0, stride * BITMAP_SIZE,
                       2835, 2835, 0, 0)
    pixels = b"".join(rows)
    path.write_bytes(b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 54) + info + pixels)


def bitmap_programs(quarn_exe, wine_c_exe, work, literal_runtime):
    """The programs of the bitmap benchmarks, by (benchmark, implementation)."""
    bmp = work / "d3.bmp"
    bitmap_file(bmp)
    programs = {}
    for bench in BITMAP_BENCHMARKS:
        name = bench.lower()
        resource = ["--resource", "2,%s,%s" % (bench, bmp)]
        programs[bench, QUARN] = quarn_exe(BENCH_DIR / (name + ".bas"), name, extra=resource)
        if literal_runtime:
            programs[bench, QUARN_LITERAL] = quarn_exe(BENCH_DIR / (name + ".bas"), name + "-literal",
                                                       literal_runtime, extra=resource)
        peer = wine_c_exe(name, ["-lgdi32", "-luser32"])
        peer.argv.append("Z:" + str(bmp).replace("/", "\\"))
        programs[bench, C_GDI] = peer
    return programs


def scaled_source(source, bench, quick, work):
    """SOURCE of BENCH as it runs: itself, or with --quick a copy in WORK at the quick size."""
    if not quick or bench not in QUICK_SIZES:
        return source
    text = source.read_text(encoding="utf-8")
    found = False
    for full, small in QUICK_SIZES[bench]:
        found = found or full in text
        text = text.replace(full, small)
    if not found:
        raise RuntimeError("%s holds none of the sizes of %s" % (source, bench))
    copy = work / "quick" / source.parent.name / source.name
    copy.parent.mkdir(parents=True, exist_ok=True)
    copy.write_text(text, encoding="utf-8")
    return copy


def compile_programs(build, work, literal_runtime=None, quick=False):
    """Makes every executable; returns the programs by (benchmark, implementation) and the
    implementations that are not installed. With LITERAL_RUNTIME, the drawing benchmarks are
    also packed into that run-time; with QUICK, B1-B7 are made at their quick sizes."""
    quarnc = build / "compiler" / "quarnc"
    wine_env = wine_environment(build)
    programs, missing = {}, set()

    def quarn_exe(source, name, runtime=runtime_of(build), extra=()):
        exe = work / (name + ".exe")
        subprocess.run([str(quarnc), "build", str(source), "-o", str(exe), "--runtime", str(runtime)]
                       + list(extra), check=True)
        return Program(["wine", str(exe)], wine_env)

    def wine_c_exe(name, libraries):
        exe = work / ("c-%s.exe" % name)
        subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-o", str(exe), str(PEERS_DIR / "c" / (name + ".c"))]
                       + libraries, check=True)
        return Program(["wine", str(exe)], wine_env)

    programs.update(bitmap_programs(quarn_exe, wine_c_exe, work, literal_runtime))
    for bench in BENCHMARKS + [b for b in DRAWING_BENCHMARKS if b not in BITMAP_BENCHMARKS]:
        source = scaled_source(BENCH_DIR / (bench.lower() + ".bas"), bench, quick, work)
        programs[bench, QUARN] = quarn_exe(source, bench.lower())
    for bench in DRAWING_BENCHMARKS:
        if bench in BITMAP_BENCHMARKS:
            continue
        programs[bench, C_GDI] = wine_c_exe(bench.lower(), ["-lgdi32", "-luser32"])
        if literal_runtime:
            programs[bench, QUARN_LITERAL] = quarn_exe(BENCH_DIR / (bench.lower() + ".bas"),
                                                       bench.lower() + "-literal", literal_runtime)
    programs.update(graphics_programs(work, quarn_exe, wine_c_exe))
    for bench in EVENT_BENCHMARKS:
        programs[bench, QUARN] = quarn_exe(BENCH_DIR / (bench.lower() + ".bas"), bench.lower())
        programs[bench, C_GDI] = wine_c_exe(bench.lower(), ["-luser32"])
    programs[HELLO, QUARN] = quarn_exe(TOP / "examples" / "hello.bas", HELLO)
    for impl, name, libraries in ((C_WINE, "hello", []), (C_USER32, "hello_user32", ["-luser32"])):
        programs[HELLO, impl] = wine_c_exe(name, libraries)

    brandy_env = dict(os.environ, SDL_VIDEODRIVER="dummy")
    for peer, command in (("C", "gcc"), ("Python", PYTHON), ("yabasic", "yabasic"), ("Brandy", "brandy")):
        if not shutil.which(command):
            missing.add(peer)
            continue
        for bench in BENCHMARKS:
            name = bench.lower()

            def peer_source(folder, extension):
                return str(scaled_source(PEERS_DIR / folder / (name + extension), bench, quick, work))
            if peer == "C":
                exe = work / ("c-" + name)
                subprocess.run(["gcc", "-O2", "-o", str(exe), peer_source("c", ".c")], check=True)
                programs[bench, peer] = Program([str(exe)])
            elif peer == "Python":
                programs[bench, peer] = Program([PYTHON, peer_source("python", ".py")])
            elif peer == "yabasic":
                programs[bench, peer] = Program(["yabasic", peer_source("yabasic", ".yab")])
            else:
                programs[bench, peer] = Program(["brandy", "-quit", peer_source("brandy", ".bbc")],
                                                brandy_env, stream="stderr")
    return programs, missing


def parse_measure_report(line):
    """The line measure.c writes: wait status, nanoseconds, max RSS in KiB, timed out."""
    status, nanoseconds, peak_kib, timed_out = (int(word) for word in line.split())
    return status, nanoseconds / 1e9, peak_kib, bool(timed_out)


def run_once(measure, program, implementation, expected):
    """Runs PROGRAM once through MEASURE (measure.c), which gives the wall time and the peak
    resident memory of the process; for Wine, the Windows program's own process, without the
    wineserver and the other background processes it shares with every program."""
    # Standard input is an empty file: a character device such as /dev/null is no redirection
    # for the run-time, which would open a console for it (a conhost process under Wine).
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
            tempfile.TemporaryFile() as report, tempfile.TemporaryFile() as empty:
        actions = [(os.POSIX_SPAWN_DUP2, empty.fileno(), 0),
                   (os.POSIX_SPAWN_DUP2, out.fileno(), 1), (os.POSIX_SPAWN_DUP2, err.fileno(), 2),
                   (os.POSIX_SPAWN_DUP2, report.fileno(), 3)]
        argv = [str(measure), str(RUN_TIMEOUT_SECONDS)] + program.argv
        pid = os.posix_spawn(argv[0], argv, program.env or os.environ, file_actions=actions)
        _, measure_status = os.waitpid(pid, 0)
        report.seek(0)
        line = report.read().decode()
        if measure_status != 0 or not line:
            err.seek(0)
            raise RuntimeError("measure failed for %s: %s" % (program.argv, err.read().decode(errors="replace")))
        status, seconds, peak_kib, timed_out = parse_measure_report(line)
        stream = out if program.stream == "stdout" else err
        stream.seek(0)
        text = stream.read().decode("latin-1")
    code = os.waitstatus_to_exitcode(status)
    if timed_out:
        problem = "timed out after %d s" % RUN_TIMEOUT_SECONDS
    elif code:
        problem = "exit code %d" % code
    else:
        problem = check_output(text, implementation, expected)
    return Run(seconds, peak_kib, problem)


def run_rounds(measure, programs, runs, quick=False):
    """One warm-up round, then RUNS rounds; each round runs every pair once."""
    pairs = list(programs)
    measured = {pair: [] for pair in pairs}
    for round_number in range(runs + 1):
        print("bench: round %d of %d%s" % (round_number, runs, " (warm-up)" if round_number == 0 else ""),
              file=sys.stderr, flush=True)
        for bench, impl in pairs:
            run = run_once(measure, programs[bench, impl], impl, expected_output(bench, quick))
            if round_number > 0:
                measured[bench, impl].append(run)
    return {pair: summarize(runs_of_pair) for pair, runs_of_pair in measured.items()}


# --- B3's growth ---------------------------------------------------------------------------


def growth_programs(build, work, quarn_b0):
    """Quarn's B3 at each of GROWTH_APPENDS appends a round, and its B0 (QUARN_B0), by name;
    each with the output it must print."""
    quarnc = build / "compiler" / "quarnc"
    source = (BENCH_DIR / "b3.bas").read_text(encoding="utf-8")
    programs = {"B0": (quarn_b0, EXPECTED["B0"])}
    for appends in GROWTH_APPENDS:
        text = source.replace("TO 20000", "TO %d" % appends)
        bas, exe = work / ("b3-%d.bas" % appends), work / ("b3-%d.exe" % appends)
        bas.write_text(text, encoding="utf-8")
        subprocess.run([str(quarnc), "build", str(bas), "-o", str(exe), "--runtime", str(runtime_of(build))],
                       check=True)
        programs[appends] = (Program(["wine", str(exe)], quarn_b0.env),
                             "%d %d" % (appends, appends * GROWTH_ROUNDS))
    return programs


def run_growth(measure, programs, runs):
    """Engine times (median less B0) by number of appends, or the problem of a run; the
    programs run round-robin as the other pairs do."""
    measured = {name: [] for name in programs}
    for round_number in range(runs + 1):
        for name, (program, expected) in programs.items():
            run = run_once(measure, program, QUARN, expected)
            if round_number > 0:
                measured[name].append(run)
    summaries = {name: summarize(runs_of) for name, runs_of in measured.items()}
    startup = summaries["B0"]
    return {appends: summaries[appends].problem or startup.problem or
            summaries[appends].median - startup.median for appends in GROWTH_APPENDS}


def render_growth(engine_times):
    """The table of B3's growth and its target line; ENGINE_TIMES by number of appends holds
    seconds or the text of a problem."""
    rows, checks, previous = [], [], None
    for appends in GROWTH_APPENDS:
        value = engine_times.get(appends)
        if isinstance(value, str):
            rows.append(["{:,}".format(appends), "error: %s" % value, "-"])
            checks.append((False, "%d appends: %s" % (appends, value)))
            previous = None
            continue
        ratio = value / previous if previous and value is not None and previous > 0 else None
        rows.append(["{:,}".format(appends), format_seconds(value), format_ratio(ratio)])
        if ratio is not None:
            checks.append((ratio <= GROWTH_LIMIT, "%s appends %s (%s)" % (
                "{:,}".format(appends), format_seconds(value), format_ratio(ratio))))
        previous = value
    if not checks:
        checks.append((None, "not measured"))
    return "\n\n".join([
        "### B3's growth: its ten rounds with each number of appends a round, Quarn's engine time",
        table(["appends", "engine time", "÷ the engine time of half as many"], rows),
        target("(h) doubling B3's appends multiplies Quarn's engine time by at most %.1f" % GROWTH_LIMIT,
               checks)])


def command_output(argv):
    try:
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              env=dict(os.environ, SDL_VIDEODRIVER="dummy"), timeout=30)
        return done.stdout.strip().splitlines()[0]
    except (OSError, IndexError, subprocess.TimeoutExpired):
        return "not installed"


def machine_line():
    cpu = "unknown CPU"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    system = platform.platform()
    os_release = Path("/etc/os-release")
    if os_release.exists():
        match = re.search(r'^PRETTY_NAME="?(.*?)"?$', os_release.read_text(), re.M)
        system = match.group(1) if match else system
    load = "%.2f %.2f %.2f" % os.getloadavg()
    return "%s, %d cores, load average %s at the start; %s; %s." % (
        cpu, os.cpu_count(), load, system, command_output(["wine", "--version"]))


def versions_line():
    return "Peers: gcc %s -O2; %s; %s; %s." % (
        command_output(["gcc", "-dumpfullversion"]), command_output([PYTHON, "--version"]),
        command_output(["yabasic", "--version"]).split(",")[0],
        command_output(["brandy", "-version"]).split(" (")[0])


# --- G3: the 3D scene -----------------------------------------------------------------------

G3 = "G3"
G3_TRIANGLES, G3_FRAMES = 8064, 200
G3_EXPECTED = "%d %d" % (G3_TRIANGLES, G3_FRAMES)  # what the programs print
G3_RATE_TARGET = 0.5  # Quarn's rate on Direct3D 7 at least this share of C's
C_D3D = "C with Direct3D 7 under Wine"
QUARN_SOFTWARE = "Quarn, software rasteriser"
# G3's one program, and the name of its executable for each of Quarn's implementations: the
# software rasteriser's is the same program, with Wine's Direct3D turned off for that name.
G3_SOURCE = "g3.bas"
G3_EXECUTABLES = {QUARN: "g3.exe", QUARN_SOFTWARE: "g3_software.exe"}
G3_IMPLEMENTATIONS = [QUARN, QUARN_SOFTWARE, C_D3D]
G3_C_LIBRARIES = ["-lddraw", "-ldxguid", "-luser32", "-lgdi32"]


# The back end each of Quarn's G3 programs must draw with, as the 3D engine names it on the
# debugger output when its screen opens.
G3_BACK_ENDS = {QUARN: "Quarn 3D: Direct3D 7 HAL device", QUARN_SOFTWARE: "Quarn 3D: software rasteriser"}
G3_HEADER = "## 3D scene: G3"


def without_direct3d(exe, wine_env):
    """Turns Wine's Direct3D off for the program EXE alone (its own AppDefaults key in the
    prefix; other programs keep it), so that its 3D engine finds no device and our own
    rasteriser draws."""
    key = "HKCU\\Software\\Wine\\AppDefaults\\%s\\Direct3D" % exe.name
    subprocess.run(["wine", "reg", "add", key, "/v", "renderer", "/d", "no3d", "/f"], env=wine_env,
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def check_back_end(program, impl):
    """Runs PROGRAM once with the debugger output shown and stops the run when its 3D engine
    draws with another back end than IMPL's."""
    env = dict(program.env, WINEDEBUG="+debugstr")
    done = subprocess.run(program.argv, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=RUN_TIMEOUT_SECONDS)
    if G3_BACK_ENDS[impl] not in done.stderr.decode("latin-1"):
        raise RuntimeError("G3: %s does not draw with %r" % (impl, G3_BACK_ENDS[impl]))


def g3_programs(build, work, programs):
    """G3's programs when bench/g3.bas exists: Quarn's on Direct3D 7 and on its software
    rasteriser (the same program under another name, see without_direct3d), the C peer with Direct3D 7 and, for the engine times, the start-up of
    each: D0 of Quarn, and for C the D0 of the C drawing peer, which opens its window as G3's
    does. PROGRAMS are those of compile_programs."""
    source = BENCH_DIR / G3_SOURCE
    if not source.exists():
        return {}
    quarnc, wine_env = build / "compiler" / "quarnc", wine_environment(build)
    found = {}
    for impl, name in G3_EXECUTABLES.items():
        exe = work / name
        subprocess.run([str(quarnc), "build", str(source), "-o", str(exe), "--runtime", str(runtime_of(build))],
                       check=True)
        if impl == QUARN_SOFTWARE:
            without_direct3d(exe, wine_env)
        found[G3, impl] = Program(["wine", str(exe)], wine_env)
        check_back_end(found[G3, impl], impl)
        found[DRAWING_STARTUP, impl] = programs[DRAWING_STARTUP, QUARN]
    exe = work / "c-g3.exe"
    subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-o", str(exe), str(PEERS_DIR / "c" / "g3.c")] + G3_C_LIBRARIES,
                   check=True)
    found[G3, C_D3D] = Program(["wine", str(exe)], wine_env)
    found[DRAWING_STARTUP, C_D3D] = programs[DRAWING_STARTUP, C_GDI]
    return found


def g3_rate(figures, impl):
    """Triangles a second: those of G3's frames over its engine time (wall time less D0)."""
    engine = figures.engine(G3, impl)
    return None if engine is None or engine <= 0 else G3_TRIANGLES * G3_FRAMES / engine


def g3_share(figures, impl):
    """IMPL's triangle rate over C's."""
    ours, theirs = g3_rate(figures, impl), g3_rate(figures, C_D3D)
    return None if ours is None or theirs is None else ours / theirs


def format_rate(rate):
    return "-" if rate is None else "{:,.0f}".format(rate)


def check_g3(figures):
    failure = quarn_failure(figures, G3, DRAWING_STARTUP)
    if failure:
        return False, failure
    share = g3_share(figures, QUARN)
    if share is None:
        return None, "G3 not measured"
    return share >= G3_RATE_TARGET, "G3 %s triangles a second against %s (%s)" % (
        format_rate(g3_rate(figures, QUARN)), format_rate(g3_rate(figures, C_D3D)), format_ratio(share))


def render_g3(figures):
    """The section of G3, or nothing when it did not run."""
    measured = [impl for impl in G3_IMPLEMENTATIONS if (G3, impl) in figures.summaries]
    if not measured:
        return ""

    def row(impl):
        pairs = [(G3, impl), (DRAWING_STARTUP, impl)]
        return [impl, cell(figures, impl, figures.median(G3, impl), format_seconds, pairs[:1]),
                cell(figures, impl, figures.engine(G3, impl), format_seconds, pairs),
                cell(figures, impl, g3_rate(figures, impl), format_rate, pairs),
                cell(figures, impl, g3_share(figures, impl), format_ratio, pairs + [(G3, C_D3D), (DRAWING_STARTUP, C_D3D)])]

    return "\n" + "\n\n".join([
        G3_HEADER,
        "A sphere of 64 segments (%s triangles) lit by one directional light and turned each frame, %d frames "
        "in a 640 × 480 window. The engine time is the median less the same implementation's D0 (for C, "
        "its GDI peer's, which opens the same window)." % (format_rate(G3_TRIANGLES), G3_FRAMES),
        table(["implementation", "median wall time", "engine time", "triangles a second", "÷ C's rate"],
              [row(impl) for impl in measured]),
        target("(i) Quarn's rate on Direct3D 7 at least %.1f of %s's on G3" % (G3_RATE_TARGET, C_D3D),
               [check_g3(figures)])]) + "\n"


def g3_startups(build, work):
    """The D0 programs G3's engine times are measured against: Quarn's and C's with GDI."""
    quarn_exe, c_exe = work / "d0.exe", work / "c-d0.exe"
    subprocess.run([str(build / "compiler" / "quarnc"), "build", str(BENCH_DIR / "d0.bas"), "-o", str(quarn_exe),
                    "--runtime", str(runtime_of(build))], check=True)
    subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-o", str(c_exe), str(PEERS_DIR / "c" / "d0.c"), "-lgdi32",
                    "-luser32"], check=True)
    wine_env = wine_environment(build)
    return {(DRAWING_STARTUP, QUARN): Program(["wine", str(quarn_exe)], wine_env),
            (DRAWING_STARTUP, C_GDI): Program(["wine", str(c_exe)], wine_env)}


def write_g3_section(path, section):
    """Writes G3's SECTION into the results at PATH in place of the one there (or before the
    notes), leaving the rest as it is."""
    old = path.read_text(encoding="utf-8")
    head, marker, notes = old.partition(NOTES_MARKER)
    head = head.split("\n" + G3_HEADER, 1)[0].rstrip("\n") + "\n"
    path.write_text(head + section + "\n" + marker + notes, encoding="utf-8")


def run_g3_only(args):
    """--only G3: G3's programs and their start-ups, a warm-up and ARGS.runs rounds, and G3's
    section printed and written into the results."""
    build = args.build.resolve()
    with tempfile.TemporaryDirectory(prefix="quarn-bench-") as work:
        work = Path(work)
        measure = work / "measure"
        subprocess.run(["gcc", "-O2", "-o", str(measure), str(BENCH_DIR / "measure.c")], check=True)
        programs = g3_startups(build, work)
        programs.update(g3_programs(build, work, programs))
        summaries = run_rounds(measure, programs, args.runs)
    section = render_g3(Figures(summaries))
    print(section)
    write_g3_section(args.results, section)
    print("bench: G3 written to %s" % args.results, file=sys.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=TOP / "build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--results", type=Path, default=BENCH_DIR / "results.md")
    parser.add_argument("--literal-runtime", type=Path,
                        help="a run-time built to draw with the literal protocol")
    parser.add_argument("--quick", action="store_true",
                        help="B1-B7 at their small sizes, without B3's growth table")
    parser.add_argument("--only", choices=[G3], help="only this benchmark, and only its section of the results")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    if args.only == G3:
        return run_g3_only(args)
    machine = machine_line() + " " + versions_line()
    with tempfile.TemporaryDirectory(prefix="quarn-bench-") as work:
        measure = Path(work) / "measure"
        subprocess.run(["gcc", "-O2", "-o", str(measure), str(BENCH_DIR / "measure.c")], check=True)
        literal = args.literal_runtime.resolve() if args.literal_runtime else None
        programs, missing = compile_programs(args.build.resolve(), Path(work), literal, args.quick)
        programs.update(g3_programs(args.build.resolve(), Path(work), programs))
        sizes = file_sizes(runtime_of(args.build.resolve()), Path(work) / HELLO_FILE)
        for name, size in sizes.items():
            print("bench: %s is %s" % (name, format_size(size)), file=sys.stderr, flush=True)
        os.chdir(work)  # B7 writes its file into the current directory
        summaries = run_rounds(measure, programs, args.runs, args.quick)
        growth = None
        if not args.quick:
            print("bench: B3's growth", file=sys.stderr, flush=True)
            growth = run_growth(measure, growth_programs(args.build.resolve(), Path(work),
                                                         programs["B0", QUARN]), args.runs)
        os.chdir(TOP)
    figures = Figures(summaries, missing, sizes, unmeasured=() if literal else {QUARN_LITERAL})
    report = render_report(figures, datetime.datetime.now().strftime("%Y-%m-%d %H:%M"), machine, args.runs)
    if growth is not None:
        report += "\n" + render_growth(growth) + "\n"
    report += render_g3(figures)
    print(report)
    write_results(args.results, report)
    print("bench: written to %s" % args.results, file=sys.stderr)


if __name__ == "__main__":
    main()
