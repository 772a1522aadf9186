#!/usr/bin/env python3
"""Differential test of two run-times over the program cases and the examples.

Every program is packed with each run-time and run under Wine through boxwatch, each run in
a fresh folder of its own with the program's files; the two runs must agree on standard
output (byte for byte), the message boxes, the exit status and the files left in the folder
(names and contents). The expectations of a case play no part: program/<name> checks those.

  diff_programs.py --quarnc Q --runtime FAST --reference SLOW --boxwatch B --env BUILD/wine.env
                   [--jobs N] [--skip NAME]... [--keep-differences DIR] INPUT...

An INPUT is a case file, a BASIC source (NAME.bas, its standard input NAME.input; left out
unless NAME.expected fixes its output, as one that draws random numbers does not, or
NAME.drive plays real input to its windows), the example table of the reference (keyword_examples.txt) or a directory of cases and sources.
With --keep-differences the folders of both runs of a program that differs are copied there.
"""

import argparse
import concurrent.futures
import dataclasses
import difflib
import os
import re
import shutil
import sys
import tempfile
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(TOOLS))
sys.path.insert(0, str(TOOLS.parent / "host"))
import run_case  # noqa: E402
import run_examples  # noqa: E402

BOX_FILE = "boxes.txt"  # boxwatch's record in the program's folder, compared as boxes
SHOWN_LINES = 40  # of a diff, per difference


# ---------------------------------------------------------------------------------------------
# The programs

def sources_case(name, source, stdin=b""):
    return run_case.Case(name=name, image=b"", source=source, stdin=stdin, stdout=b"", fatal=None,
                         boxes=[])


def programs_of(path, skip):
    """(name, Case) of every program that INPUT holds."""
    path = Path(path)
    if path.is_dir():
        found = []
        for item in sorted(path.glob("*.case")) + sorted(path.glob("*.bas")):
            found += programs_of(item, skip)
        return found
    if path.stem in skip:
        return []
    # A program driven by real input (== drive, NAME.drive) is left out: the runs go side by
    # side, and real input goes to whichever window is in front.
    if path.suffix == ".case":
        case = run_case.load_case(path)
        return [] if case.drive else [(path.stem, case)]
    if path.suffix == ".bas":
        if not path.with_suffix(".expected").exists() or path.with_suffix(".drive").exists():
            return []
        given = path.with_suffix(".input")
        return [(path.stem, sources_case(path.stem, path.read_bytes(),
                                         given.read_bytes() if given.exists() else b""))]
    found = []
    for head, source, _ in run_examples.runnable_examples(path):
        name = "example_" + re.sub(r"\W", "_", head)
        case = sources_case(name, source.encode("latin-1"))
        case.files = run_examples.reference_files(source)
        found.append((name, case))
    return found


# ---------------------------------------------------------------------------------------------
# One run and what it leaves

@dataclasses.dataclass
class Run:
    outcome: run_case.Outcome
    files: dict  # path relative to the folder -> bytes, or None for a folder
    folder: str


def folder_contents(folder, exe):
    """What the program's folder holds, without the executable and boxwatch's record."""
    contents = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            full = Path(root) / name
            relative = full.relative_to(folder).as_posix()
            if full == exe or relative == BOX_FILE:
                continue
            contents[relative] = None if full.is_dir() else full.read_bytes()
    return contents


def run_with(case, runtime, args, env):
    folder = tempfile.mkdtemp(prefix="quarn-diff-")
    exe = run_case.pack(case, args.quarnc, runtime, folder)
    outcome = run_case.run_program(exe, [], case.stdin, args.boxwatch, run_case.case_env(case, env),
                                   folder, args.timeout,
                                   case.answers)
    return Run(outcome, folder_contents(folder, exe), folder)


# ---------------------------------------------------------------------------------------------
# Comparing two runs

def shown_diff(title, fast, reference, most=SHOWN_LINES):
    """A unified diff from the reference's lines to the fast run's, cut to `most` lines."""
    lines = list(difflib.unified_diff(reference, fast, "reference " + title, "fast " + title,
                                      lineterm="", n=2))
    if len(lines) > most:
        lines = lines[:most] + ["... (%d more lines)" % (len(lines) - most)]
    return "\n".join(lines)


def show_boxes(boxes):
    return ["%s|%s" % (run_case.escape_field(c), run_case.escape_field(t)) for c, t in boxes]


def differences(fast, reference):
    """The ways two runs of one program differ; empty when they agree."""
    found = []
    a, b = fast.outcome, reference.outcome
    if bool(a.timed_out) != bool(b.timed_out) or a.exit_code != b.exit_code:
        found.append("the runs ended differently: fast %s, reference %s" % (
            a.timed_out or "exit code %d" % a.exit_code, b.timed_out or "exit code %d" % b.exit_code))
    if a.timed_out and b.timed_out:
        return found  # both cut short by the clock: how far each got is no difference
    if a.stdout != b.stdout:
        found.append("standard output differs (%d bytes fast, %d reference):\n%s" % (
            len(a.stdout), len(b.stdout),
            shown_diff("stdout", run_case.as_case_text(a.stdout), run_case.as_case_text(b.stdout))))
    if a.boxes != b.boxes:
        found.append("message boxes differ:\n" + shown_diff("boxes", show_boxes(a.boxes),
                                                            show_boxes(b.boxes)))
        # A box the system refused is written to standard error; show why it went missing.
        for kind, outcome in (("fast", a), ("reference", b)):
            if outcome.stderr.strip():
                found.append("standard error of the %s run:\n%s" % (
                    kind, outcome.stderr.decode("latin-1").strip()[:2000]))
    for name in sorted(set(fast.files) | set(reference.files)):
        x, y = fast.files.get(name, False), reference.files.get(name, False)
        if x == y:
            continue
        if x is False or y is False:
            found.append("%s is left only by the %s run" % (name, "fast" if y is False else "reference"))
        elif x is None or y is None:
            found.append("%s is a folder in the %s run only" % (name, "fast" if x is None else "reference"))
        else:
            found.append("file %s differs (%d bytes fast, %d reference):\n%s" % (
                name, len(x), len(y),
                shown_diff(name, run_case.as_case_text(x), run_case.as_case_text(y))))
    return found


RUNS_OF_A_DIFFERENCE = 3  # a program that differs runs again; it counts when it always does


def compare_one(name, case, args, env):
    """(name, problems, seconds) for one program run with both run-times. A difference counts
    only when the program shows one in every run: on a loaded machine a message box can come
    too late for boxwatch once, which is no difference between the run-times."""
    seconds = 0.0
    for attempt in range(RUNS_OF_A_DIFFERENCE):
        runs = []
        try:
            runs.append(run_with(case, args.runtime, args, env))
            runs.append(run_with(case, args.reference, args, env))
            seconds += sum(r.outcome.seconds for r in runs)
            problems = differences(*runs)
            if not problems:
                if attempt:
                    print("diff_programs: %s differed once, agreed when run again" % name)
                return name, [], seconds
            if attempt + 1 == RUNS_OF_A_DIFFERENCE and args.keep_differences:
                for run, kind in zip(runs, ("fast", "reference")):
                    target = Path(args.keep_differences) / name / kind
                    shutil.rmtree(target, ignore_errors=True)
                    shutil.copytree(run.folder, target)
                problems.append("both folders are kept in %s" % (Path(args.keep_differences) / name))
        except (run_case.CaseError, run_case.PackError) as e:
            return name, [str(e)], seconds
        finally:
            for run in runs:
                shutil.rmtree(run.folder, ignore_errors=True)
    return name, problems, seconds


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("inputs", nargs="+", metavar="INPUT")
    parser.add_argument("--quarnc", required=True)
    parser.add_argument("--runtime", required=True, help="the run-time under test")
    parser.add_argument("--reference", required=True, help="the run-time it must agree with")
    parser.add_argument("--boxwatch", required=True)
    parser.add_argument("--env", required=True, help="wine.env written by wine-env.sh start")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--timeout", type=int, default=run_case.BOX_TIMEOUT_MS, help="per run, in ms")
    parser.add_argument("--skip", action="append", default=[], metavar="NAME",
                        help="leave out this case or source (by name)")
    parser.add_argument("--keep-differences", metavar="DIR")
    args = parser.parse_args(argv)
    for name in ("quarnc", "runtime", "reference", "boxwatch"):
        setattr(args, name, Path(getattr(args, name)).resolve())
    try:
        programs = [p for path in args.inputs for p in programs_of(path, set(args.skip))]
    except run_case.CaseError as e:
        print("diff_programs: %s" % e, file=sys.stderr)
        return 2
    if not programs:
        print("diff_programs: no programs in %s" % " ".join(args.inputs), file=sys.stderr)
        return 2
    env = run_case.read_wine_env(args.env)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        jobs = [pool.submit(compare_one, name, case, args, env) for name, case in programs]
        for job in jobs:
            name, problems, seconds = job.result()
            if problems:
                failed += 1
                print("DIFF %s (%.2f s)" % (name, seconds))
                for problem in problems:
                    print("  " + problem.replace("\n", "\n  "))
    print("diff_programs: %d programs, %d differ" % (len(programs), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
