#!/usr/bin/env python3
"""Compiles and runs BASIC programs under Wine through the program-case runner and compares
their output.

  run_examples.py --build BUILD examples     every examples/NAME.bas with NAME.expected (or
                                             NAME.expected-pattern, a regular expression),
                                             NAME.input as standard input and NAME.drive as
                                             the user's input to its windows (the script of
                                             tests/tools/window_driver.h), NAME.boxes the
                                             dialogs it shows (caption|text a line),
                                             NAME.answers the watcher's answers to them
                                             (N, or N TEXT to type TEXT first), NAME.fixtures
                                             the pictures of tests/tools/image_fixtures.py
                                             written beside it
  run_examples.py --build BUILD --reference compiler/keyword_examples.txt
                                             every runnable example of the reference, with
                                             the files of examples/assets it names beside it
  run_examples.py --build BUILD --guide docs/drawing.md
                                             every program of a guide: each ```basic block,
                                             with the comments <!-- drive ... --> and
                                             <!-- output ... --> after it as the input to its
                                             windows and its standard output
"""

import argparse
import re
import concurrent.futures
import os
import subprocess
import sys
import tempfile
from pathlib import Path

RUN_CASE = Path(__file__).resolve().parents[1] / "tools" / "run_case.py"
sys.path.insert(0, str(RUN_CASE.parent))
import image_fixtures  # noqa: E402


def case_text(source, stdin, stdout, drive="", files=None, boxes="", answers="", fixtures=()):
    def section(name, text):
        body = text if text.endswith("\n") or not text else text + "{eol}\n"
        return "== %s\n%s" % (name, body.replace("{", "{{").replace("{{eol}", "{eol}"))
    def file_section(name, data):
        # A file that is not plain text goes in byte by byte, as escapes on one line.
        if all(b in b"\n\t" or 0x20 <= b < 0x7F for b in data):
            return section("file " + name, data.decode("ascii"))
        return "== file %s\n%s{eol}\n" % (name, "".join("{x:%02X}" % b for b in data))
    script = "== drive\n" + drive if drive else ""
    beside = "".join(file_section(name, data) for name, data in (files or {}).items())
    shown = section("boxes", boxes) if boxes else ""
    answered = section("answers", answers) if answers else ""
    made = "".join("== file %s\n%s\n" % (name, image_fixtures.escaped(image_fixtures.FIXTURES[name]()))
                   for name in fixtures)
    return (section("source", source) + section("stdin", stdin) + section("stdout", stdout)
            + script + beside + made + shown + answered + "== box\nnone\n")


def assets(folder, source):
    """The files of FOLDER/assets, for an example that names that folder."""
    if "assets\\" not in source and "assets/" not in source:
        return {}
    return {"assets/" + p.name: p.read_bytes()
            for p in sorted((Path(folder) / "assets").glob("*")) if p.is_file()}


def run_case(build, name, source, stdin, stdout, drive="", files=None, boxes="", answers="", fixtures=()):
    with tempfile.TemporaryDirectory(prefix="quarn-example-") as folder:
        path = Path(folder) / (name + ".case")
        path.write_text(case_text(source, stdin, stdout, drive, files, boxes, answers, fixtures),
                        encoding="latin-1")
        done = subprocess.run([sys.executable, str(RUN_CASE), "--build", build, str(path)],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return done.returncode == 0, done.stdout.decode("latin-1")


def run_with_pattern(build, name, source, stdin, pattern, drive="", files=None):
    """The output must match PATTERN; run with an expectation that cannot match, read the diff."""
    ok, report = run_case(build, name, source, stdin, "\x01", drive, files)
    output = re.findall(r"^ *\+(.*)$", report, re.M)
    actual = "".join(line + "\n" for line in output if not line.startswith("++"))
    return bool(re.fullmatch(pattern, actual, re.S)), report


# Examples played with input that a drive script cannot give (a key held down), and checked
# for the files they write: tests/host/directx_examples_test.py runs them.
PLAYED_ELSEWHERE = {"coin-run", "map-editor"}


def examples(build, folder):
    failures = 0
    for source in sorted(Path(folder).glob("*.bas")):
        if source.stem in PLAYED_ELSEWHERE:
            continue
        stdin_file = source.with_suffix(".input")
        stdin = stdin_file.read_text() if stdin_file.exists() else ""
        drive_file = source.with_suffix(".drive")
        drive = drive_file.read_text() if drive_file.exists() else ""
        expected = source.with_suffix(".expected")
        pattern = source.with_suffix(".expected-pattern")
        files = assets(folder, source.read_text())
        # NAME.boxes: the dialogs the example shows, which the watcher records and answers.
        boxes_file = source.with_suffix(".boxes")
        boxes = boxes_file.read_text() if boxes_file.exists() else ""
        answers_file = source.with_suffix(".answers")
        answers = answers_file.read_text() if answers_file.exists() else ""
        fixtures_file = source.with_suffix(".fixtures")
        fixtures = fixtures_file.read_text().split() if fixtures_file.exists() else []
        if expected.exists():
            ok, report = run_case(build, source.stem, source.read_text(), stdin, expected.read_text(),
                                  drive, files, boxes, answers, fixtures)
        elif pattern.exists():
            ok, report = run_with_pattern(build, source.stem, source.read_text(), stdin,
                                          pattern.read_text().rstrip("\n").encode().decode("unicode_escape"),
                                          drive, files)
        else:
            ok, report = False, "no %s.expected" % source.stem
        print("%s %s" % ("ok  " if ok else "FAIL", source.name))
        if not ok:
            failures += 1
            print(report)
    return failures


def runnable_examples(table):
    """(keyword, source, output) of every example of the reference that is marked to run."""
    runnable = []
    for block in re.split(r"^== ", Path(table).read_text(), flags=re.M)[1:]:
        head, _, body = block.partition("\n")
        if not head.endswith("(shown"):
            source, _, output = body.partition("-- output\n")
            runnable.append((head, source, output))
    return runnable


EXAMPLE_ASSETS = Path(__file__).resolve().parents[2] / "examples" / "assets"


def reference_files(source):
    """The pictures and maps of examples/assets that an example of the reference names in
    quotes ("hero.bmp"), to lie beside it."""
    return {p.name: p.read_bytes() for p in sorted(EXAMPLE_ASSETS.glob("*"))
            if p.is_file() and '"%s"' % p.name in source}


def reference(build, table):
    """Runs the examples of the reference that are marked to run, several at a time."""
    runnable = runnable_examples(table)

    def run(example):
        head, source, output = example
        return head, run_case(build, "example_" + re.sub(r"\W", "_", head), source, "", output,
                              files=reference_files(source))

    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(2, os.cpu_count() or 2)) as pool:
        for head, (ok, report) in pool.map(run, runnable):
            print("%s %s" % ("ok  " if ok else "FAIL", head))
            if not ok:
                failures += 1
                print(report)
    return failures


GUIDE_PROGRAM = re.compile(r"^```basic\n(.*?)^```\n((?:\s*<!-- (?:drive|output)\n.*?^-->\n)*)",
                           re.M | re.S)
GUIDE_COMMENT = re.compile(r"<!-- (drive|output)\n(.*?)^-->\n", re.M | re.S)


def guide_programs(text):
    """(source, drive, output) of every BASIC program of a guide, in order."""
    programs = []
    for match in GUIDE_PROGRAM.finditer(text):
        comments = dict(GUIDE_COMMENT.findall(match.group(2)))
        programs.append((match.group(1), comments.get("drive", ""), comments.get("output", "")))
    return programs


def guide(build, path):
    """Runs the programs of a guide one after the other: they may drive their windows, and
    those that name the assets folder find the files of examples/assets there."""
    failures = 0
    for number, (source, drive, output) in enumerate(guide_programs(Path(path).read_text()), 1):
        files = assets(EXAMPLE_ASSETS.parent, source)
        ok, report = run_case(build, "%s_%d" % (Path(path).stem, number), source, "", output, drive,
                              files)
        print("%s %s program %d" % ("ok  " if ok else "FAIL", Path(path).name, number))
        if not ok:
            failures += 1
            print(report)
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--reference", action="store_true")
    parser.add_argument("--guide", action="store_true")
    parser.add_argument("path")
    args = parser.parse_args()
    if args.reference:
        failures = reference(args.build, args.path)
    elif args.guide:
        failures = guide(args.build, args.path)
    else:
        failures = examples(args.build, args.path)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
