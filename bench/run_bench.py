#!/usr/bin/env python3
"""Runs the benchmarks B0-B5 in Quarn BASIC (under Wine) and in the peer implementations,
the drawing benchmarks D0-D2 in Quarn and in C with GDI under Wine, and the 3D benchmark G3
(when bench/g3.bas exists) in Quarn and in C with Direct3D 7, prints the tables and writes
them to bench/results.md.

  run_bench.py --build BUILD [--runs N] [--results FILE] [--literal-runtime QUARNRT]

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
    "B1": "1999999",
    "B2": "333333",
    "B3": "20000 20000",
    "B4": "4044148 2147139625",
    "B5": "46368",
}
BENCHMARKS = list(EXPECTED)
WORK_BENCHMARKS = BENCHMARKS[1:]  # those with an engine time: all but the start-up
# The drawing benchmarks print the colours of a few pixels. D0 opens the window and reads one
# pixel: the start-up of the other two, which draw.
DRAWING_EXPECTED = {
    "D0": "16777215",
    "D1": "0 16642719 3037563 6713400",
    "D2": "16699833 16699666 16699499 16110490",
}
DRAWING_BENCHMARKS = list(DRAWING_EXPECTED)
DRAWING_STARTUP = DRAWING_BENCHMARKS[0]
DRAWING_WORK = DRAWING_BENCHMARKS[1:]
DRAWING_RATIO_LIMIT = 1.5
HELLO = "hello"
HELLO_EXPECTED = "Hello, world!"

QUARN = "Quarn"
PEERS = ["C", "Python", "yabasic", "Brandy"]
IMPLEMENTATIONS = [QUARN] + PEERS
C_WINE = "C under Wine"  # the C hello.exe: the start-up and memory baseline of Wine
C_USER32 = "C with USER32 under Wine"  # for comparison only: what loading USER32 adds
C_GDI = "C with GDI under Wine"  # the peer of the drawing benchmarks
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


def expected_output(bench):
    if bench == HELLO:
        return HELLO_EXPECTED
    if bench == G3:
        return G3_EXPECTED
    return EXPECTED[bench] if bench in EXPECTED else DRAWING_EXPECTED[bench]


def startup_of(bench):
    """The benchmark whose time is the start-up of BENCH."""
    return DRAWING_STARTUP if bench in DRAWING_EXPECTED or bench == G3 else "B0"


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
        "short lines with LINE, each in a colour of its own. The C peer draws into a back buffer "
        "made once and copies the touched rectangle to the window after each command.",
    ])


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


def check_python(figures, bench):
    failure = quarn_failure(figures, bench, "B0")
    if failure:
        return False, failure
    ours, theirs = figures.engine(bench, QUARN), figures.engine(bench, "Python")
    if ours is None or theirs is None or theirs <= 0:
        return None, "%s not measured" % bench
    return ours <= 1.5 * theirs, "%s %s against %s (%s)" % (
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
        target("(a) Quarn's engine time at most the faster of yabasic and Brandy on B1-B5",
               [check_basic_peers(figures, bench) for bench in WORK_BENCHMARKS]),
        target("(b) Quarn's engine time within 1.5× of Python's on B1-B5",
               [check_python(figures, bench) for bench in WORK_BENCHMARKS]),
        target("(c) a packed hello.exe starts and ends within 1.5× of a C hello.exe under Wine",
               [check_startup(figures)]),
        target("(d) peak memory at most 16 MiB on each benchmark (the whole process, Wine's share included)",
               [check_memory(figures, bench) for bench in BENCHMARKS]),
        target("(e) Quarn's engine time within 1.5× of %s on D1 and D2" % C_GDI,
               [check_drawing(figures, bench) for bench in DRAWING_WORK]),
    ])


def render_report(figures, date, machine, runs):
    return "\n\n".join([
        "# Benchmark results",
        "Latest `./quarn bench` run: %s, median of %d runs a pair.\n\nMachine: %s" % (date, runs, machine),
        "## Figures",
        render_tables(figures),
        render_targets(figures)]) + "\n"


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


def compile_programs(build, work, literal_runtime=None):
    """Makes every executable; returns the programs by (benchmark, implementation) and the
    implementations that are not installed. With LITERAL_RUNTIME, the drawing benchmarks are
    also packed into that run-time."""
    quarnc = build / "compiler" / "quarnc"
    wine_env = wine_environment(build)
    programs, missing = {}, set()

    def quarn_exe(source, name, runtime=runtime_of(build)):
        exe = work / (name + ".exe")
        subprocess.run([str(quarnc), "build", str(source), "-o", str(exe), "--runtime", str(runtime)], check=True)
        return Program(["wine", str(exe)], wine_env)

    def wine_c_exe(name, libraries):
        exe = work / ("c-%s.exe" % name)
        subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-o", str(exe), str(PEERS_DIR / "c" / (name + ".c"))]
                       + libraries, check=True)
        return Program(["wine", str(exe)], wine_env)

    for bench in BENCHMARKS + DRAWING_BENCHMARKS:
        programs[bench, QUARN] = quarn_exe(BENCH_DIR / (bench.lower() + ".bas"), bench.lower())
    for bench in DRAWING_BENCHMARKS:
        programs[bench, C_GDI] = wine_c_exe(bench.lower(), ["-lgdi32", "-luser32"])
        if literal_runtime:
            programs[bench, QUARN_LITERAL] = quarn_exe(BENCH_DIR / (bench.lower() + ".bas"),
                                                       bench.lower() + "-literal", literal_runtime)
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
            if peer == "C":
                exe = work / ("c-" + name)
                subprocess.run(["gcc", "-O2", "-o", str(exe), str(PEERS_DIR / "c" / (name + ".c"))], check=True)
                programs[bench, peer] = Program([str(exe)])
            elif peer == "Python":
                programs[bench, peer] = Program([PYTHON, str(PEERS_DIR / "python" / (name + ".py"))])
            elif peer == "yabasic":
                programs[bench, peer] = Program(["yabasic", str(PEERS_DIR / "yabasic" / (name + ".yab"))])
            else:
                programs[bench, peer] = Program(["brandy", "-quit", str(PEERS_DIR / "brandy" / (name + ".bbc"))],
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


def run_rounds(measure, programs, runs):
    """One warm-up round, then RUNS rounds; each round runs every pair once."""
    pairs = list(programs)
    measured = {pair: [] for pair in pairs}
    for round_number in range(runs + 1):
        print("bench: round %d of %d%s" % (round_number, runs, " (warm-up)" if round_number == 0 else ""),
              file=sys.stderr, flush=True)
        for bench, impl in pairs:
            run = run_once(measure, programs[bench, impl], impl, expected_output(bench))
            if round_number > 0:
                measured[bench, impl].append(run)
    return {pair: summarize(runs_of_pair) for pair, runs_of_pair in measured.items()}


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
# Quarn's programs of G3 by implementation; each runs when its source is in bench/.
G3_SOURCES = {QUARN: "g3.bas", QUARN_SOFTWARE: "g3_software.bas"}
G3_IMPLEMENTATIONS = [QUARN, QUARN_SOFTWARE, C_D3D]
G3_C_LIBRARIES = ["-lddraw", "-ldxguid", "-luser32", "-lgdi32"]


def g3_programs(build, work, programs):
    """G3's programs when bench/g3.bas exists: Quarn's (and its software rasteriser's, from
    g3_software.bas), the C peer with Direct3D 7 and, for the engine times, the start-up of
    each: D0 of Quarn, and for C the D0 of the C drawing peer, which opens its window as G3's
    does. PROGRAMS are those of compile_programs."""
    if not (BENCH_DIR / G3_SOURCES[QUARN]).exists():
        return {}
    quarnc, wine_env = build / "compiler" / "quarnc", wine_environment(build)
    found = {}
    for impl, name in G3_SOURCES.items():
        source = BENCH_DIR / name
        if source.exists():
            exe = work / (source.stem + ".exe")
            subprocess.run([str(quarnc), "build", str(source), "-o", str(exe), "--runtime", str(runtime_of(build))],
                           check=True)
            found[G3, impl] = Program(["wine", str(exe)], wine_env)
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
        "## 3D scene: G3",
        "A sphere of 64 segments (%s triangles) lit by one directional light and turned each frame, %d frames "
        "in a 640 × 480 window. The engine time is the median less the same implementation's D0 (for C, "
        "its GDI peer's, which opens the same window)." % (format_rate(G3_TRIANGLES), G3_FRAMES),
        table(["implementation", "median wall time", "engine time", "triangles a second", "÷ C's rate"],
              [row(impl) for impl in measured]),
        target("(f) Quarn's rate on Direct3D 7 at least %.1f of %s's on G3" % (G3_RATE_TARGET, C_D3D),
               [check_g3(figures)])]) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=TOP / "build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--results", type=Path, default=BENCH_DIR / "results.md")
    parser.add_argument("--literal-runtime", type=Path,
                        help="a run-time built to draw with the literal protocol")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    machine = machine_line() + " " + versions_line()
    with tempfile.TemporaryDirectory(prefix="quarn-bench-") as work:
        measure = Path(work) / "measure"
        subprocess.run(["gcc", "-O2", "-o", str(measure), str(BENCH_DIR / "measure.c")], check=True)
        literal = args.literal_runtime.resolve() if args.literal_runtime else None
        programs, missing = compile_programs(args.build.resolve(), Path(work), literal)
        programs.update(g3_programs(args.build.resolve(), Path(work), programs))
        sizes = file_sizes(runtime_of(args.build.resolve()), Path(work) / HELLO_FILE)
        for name, size in sizes.items():
            print("bench: %s is %s" % (name, format_size(size)), file=sys.stderr, flush=True)
        summaries = run_rounds(measure, programs, args.runs)
    figures = Figures(summaries, missing, sizes, unmeasured=() if literal else {QUARN_LITERAL})
    report = render_report(figures, datetime.datetime.now().strftime("%Y-%m-%d %H:%M"), machine, args.runs)
    report += render_g3(figures)
    print(report)
    write_results(args.results, report)
    print("bench: written to %s" % args.results, file=sys.stderr)


if __name__ == "__main__":
    main()
