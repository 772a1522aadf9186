#!/usr/bin/env python3
"""Differential test of two fuzzer builds: the same images through both give the same listing.

Runs `quarnfuzz --digest CORPUS --mutations N --random-start S` of each build, one after the
other with the same scratch folder (a program may show the folder it runs in), and compares the
listings line by line:

- an image that ended in both builds must agree on everything listed: the verdict (fatal
  error code and line), the digests of standard output, files and message boxes;
- an image that stopped at the time limit in both is compared by that verdict only: how far a
  run got before the limit depends on the speed of its build;
- an image that ended in one build and stopped in the other is run again in the build that
  stopped, with a much longer time limit, and must then end and agree;
- any other verdict (crash, hang, memory, ...) must be the same in both.

A difference is confirmed by running the image once more in both builds: it counts when each
build repeats its own line. One that a build does not repeat is reported as not repeatable and
left out of the comparison. For every confirmed difference the image is written to
OUT/images (replay it with `quarnfuzz --digest OUT/images/ID.img`) and the folders of both
runs (stdout.txt, boxes.txt and the files under play) to OUT/fast/ID and OUT/reference/ID.

  diff_fuzz.py --fuzzer FAST.exe --reference SLOW.exe --corpus DIR --env BUILD/wine.env
               --out DIR [--mutations N] [--random-start S] [--workers N] [--time-limit-ms N]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
import diff_programs  # noqa: E402
import run_case  # noqa: E402

LONG_TIME_LIMIT_MS = 20000  # for a run that stopped in one build only
SHOWN_LINES = 30
MAX_EXAMINED = 100  # differing images run again and reported in full; the rest are counted


# A line of the listing: the id, the verdict, and for a run that ended its digests.
LINE = re.compile(r"(\S+) (?:(?:ended|error-\d+-line-\d+) out=[0-9a-f]{16}:\d+ files=[0-9a-f]{16}"
                  r" boxes=[0-9a-f]{16}|stopped|memory|hang|(?:crash|exception|lost)-[0-9a-f]{8})")


class Listing:
    """The lines of one --digest run, in order: ids, and id -> line."""

    def __init__(self, text):
        self.ids, self.lines = [], {}
        for line in text.splitlines():
            m = LINE.fullmatch(line)
            if not m or m.group(1) in self.lines:
                raise ValueError("not a listing line, or its id twice: %r" % line)
            self.ids.append(m.group(1))
            self.lines[m.group(1)] = line


def verdict(line):
    return line.split(" ")[1]


def stopped(line):
    return verdict(line) == "stopped"


def ran_to_its_end(line):
    return verdict(line) == "ended" or verdict(line).startswith("error-")


def classify(fast, reference):
    """How two lines of one image compare: "same", "differ", or "fast slow" / "reference slow"
    when that build stopped at the time limit and the other ran to its end."""
    if fast == reference:
        return "same"
    if stopped(fast) and ran_to_its_end(reference):
        return "fast slow"
    if stopped(reference) and ran_to_its_end(fast):
        return "reference slow"
    return "differ"


class Fuzzers:
    def __init__(self, args):
        self.args = args
        self.env = run_case.read_wine_env(args.env)
        self.scratch = args.out / "scratch"

    def digest(self, exe, extra=(), time_limit=None, keep_into=None):
        """The listing of one build; with keep_into, the runs' folders are moved there."""
        a = self.args
        shutil.rmtree(self.scratch, ignore_errors=True)
        self.scratch.mkdir(parents=True)
        command = ["wine", str(exe), "--digest", run_case.windows_path(a.corpus),
                   "--mutations", str(a.mutations), "--random-start", str(a.random_start),
                   "--workers", str(a.workers),
                   "--time-limit-ms", str(time_limit or a.time_limit_ms),
                   "--scratch", run_case.windows_path(self.scratch)] + list(extra)
        if keep_into:
            command.append("--keep")
        done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=self.env, timeout=a.timeout)
        if done.returncode != 0:
            raise RuntimeError("%s exited with %d:\n%s" % (
                " ".join(command), done.returncode, done.stderr.decode("latin-1")))
        if keep_into:
            shutil.rmtree(keep_into, ignore_errors=True)
            keep_into.parent.mkdir(parents=True, exist_ok=True)
            shutil.move(str(self.scratch), str(keep_into))
        return Listing(done.stdout.decode("latin-1"))

    def select(self, exe, ids, **kw):
        return self.digest(exe, ["--select", ",".join(sorted(ids))], **kw)

    def save(self, ids, folder):
        """Writes the images (and their input) to folder, as ID.img and ID.input."""
        shutil.rmtree(folder, ignore_errors=True)
        self.digest(self.args.fuzzer, ["--select", ",".join(sorted(ids)),
                                       "--save", run_case.windows_path(folder)])


def text_diff(title, fast, reference):
    return diff_programs.shown_diff(title, fast, reference, most=SHOWN_LINES)


def folder_report(fast_dir, reference_dir):
    """What differs between the kept folders of one image's two runs."""
    found = []

    def read(folder, name):
        path = folder / name
        return path.read_bytes() if path.is_file() else b""

    for name, title in (("stdout.txt", "standard output"), ("boxes.txt", "message boxes")):
        a, b = read(fast_dir, name), read(reference_dir, name)
        if a != b:
            found.append("%s differs:\n%s" % (title, text_diff(
                name, run_case.as_case_text(a), run_case.as_case_text(b))))

    def tree(folder):
        top = folder / "play"
        return {p.relative_to(top).as_posix(): (None if p.is_dir() else p.read_bytes())
                for p in sorted(top.rglob("*"))} if top.is_dir() else {}

    a, b = tree(fast_dir), tree(reference_dir)
    for name in sorted(set(a) | set(b)):
        if a.get(name, False) == b.get(name, False):
            continue
        if name not in a or name not in b:
            found.append("play/%s is left only by the %s run" % (name, "fast" if name in a else "reference"))
        elif a[name] is None or b[name] is None:
            found.append("play/%s is a folder in one run only" % name)
        else:
            found.append("file play/%s differs:\n%s" % (name, text_diff(
                name, run_case.as_case_text(a[name]), run_case.as_case_text(b[name]))))
    return found


# An address as the run-time prints a memory block or handle: eight hex digits.
_ADDRESS = re.compile(rb"\b[0-9A-F]{8}\b")
# A decimal number, which is an address too where an object's storage is read as a number
# (a WINDOW variable in an expression gives its object's address).
_DECIMAL = re.compile(rb"(\d+)")
_LOWEST_ADDRESS, _HIGHEST_ADDRESS = 0x10000, 0xFFFFFFFF


def same_but_addresses(fast, reference):
    """True when two outputs are the same text but for addresses: eight hex digits anywhere,
    and decimal numbers that differ where both lie in the range of a process's addresses."""
    fast_parts = _DECIMAL.split(_ADDRESS.sub(b"<address>", fast))
    reference_parts = _DECIMAL.split(_ADDRESS.sub(b"<address>", reference))
    if len(fast_parts) != len(reference_parts):
        return False
    for index, (a, b) in enumerate(zip(fast_parts, reference_parts)):
        if a == b:
            continue
        if index % 2 == 0:  # text between the numbers
            return False
        if not all(_LOWEST_ADDRESS <= int(n) <= _HIGHEST_ADDRESS for n in (a, b)):
            return False
    return True


def differs_only_in_addresses(fast_line, reference_line, fast_dir, reference_dir):
    """True when only standard output differs, and only in the addresses it prints: where the
    allocator puts a block depends on what the build allocated before, not on the program."""
    def without_out(line):
        return re.sub(r" out=\S+", "", line)

    def output(folder):
        path = folder / "stdout.txt"
        return path.read_bytes() if path.is_file() else b""

    if without_out(fast_line) != without_out(reference_line):
        return False
    problems = folder_report(fast_dir, reference_dir)
    return len(problems) == 1 and problems[0].startswith("standard output") and \
        same_but_addresses(output(fast_dir), output(reference_dir))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fuzzer", required=True, help="quarnfuzz.exe of the build under test")
    parser.add_argument("--reference", required=True, help="quarnfuzz.exe it must agree with")
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--env", required=True, help="wine.env written by wine-env.sh start")
    parser.add_argument("--out", required=True, help="folder for scratch runs and differences")
    parser.add_argument("--mutations", type=int, default=300)
    parser.add_argument("--random-start", type=int, default=1)
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--time-limit-ms", type=int, default=1000)
    parser.add_argument("--timeout", type=int, default=600, help="per fuzzer run, in seconds")
    args = parser.parse_args(argv)
    for name in ("fuzzer", "reference", "corpus", "out"):
        setattr(args, name, Path(getattr(args, name)).resolve())
    out = args.out
    out.mkdir(parents=True, exist_ok=True)
    fuzzers = Fuzzers(args)
    for old in ("images", "fast", "reference"):
        shutil.rmtree(out / old, ignore_errors=True)

    start = time.monotonic()
    fast = fuzzers.digest(args.fuzzer)
    reference = fuzzers.digest(args.reference)
    print("diff_fuzz: %d images (%d mutations, random start %d) in %.1f s" % (
        len(fast.ids), args.mutations, args.random_start, time.monotonic() - start))
    if fast.ids != reference.ids:
        print("diff_fuzz: the two builds listed different images:\n" + text_diff(
            "ids", fast.ids, reference.ids))
        return 1

    differing, slow = set(), {}  # slow: id -> the build whose run stopped at the time limit
    both_stopped = 0
    for image in fast.ids:
        a, b = fast.lines[image], reference.lines[image]
        kind = classify(a, b)
        if kind == "same":
            both_stopped += stopped(a)
        elif kind == "differ":
            differing.add(image)
        else:
            slow[image] = kind.split()[0]

    # Ended in one build, stopped in the other: the slow one gets the time to end.
    for kind, exe, listing in (("fast", args.fuzzer, fast), ("reference", args.reference, reference)):
        ids = {i for i, k in slow.items() if k == kind}
        if ids:
            again = fuzzers.select(exe, ids, time_limit=LONG_TIME_LIMIT_MS)
            for image in ids:
                listing.lines[image] = again.lines[image]
    differing |= {i for i in slow if fast.lines[i] != reference.lines[i]}

    # Each build runs a differing image once more; the folders of these runs are kept.
    examined = sorted(differing)[:MAX_EXAMINED]
    confirmed, unrepeatable, addresses = [], [], []
    if examined:
        fast2 = fuzzers.select(args.fuzzer, examined, time_limit=LONG_TIME_LIMIT_MS,
                               keep_into=out / "fast")
        reference2 = fuzzers.select(args.reference, examined, time_limit=LONG_TIME_LIMIT_MS,
                                    keep_into=out / "reference")
        for image in examined:
            if fast2.lines[image] == fast.lines[image] and \
                    reference2.lines[image] == reference.lines[image]:
                confirmed.append(image)
            else:
                unrepeatable.append(image)
                print("diff_fuzz: not repeatable, left out: %s\n  fast      %s\n  again     %s\n"
                      "  reference %s\n  again     %s" % (
                          image, fast.lines[image], fast2.lines[image], reference.lines[image],
                          reference2.lines[image]))
        addresses = [i for i in confirmed if differs_only_in_addresses(
            fast.lines[i], reference.lines[i], out / "fast" / i, out / "reference" / i)]
        for image in addresses:
            print("diff_fuzz: differs only in the addresses it prints, left out: %s" % image)
        confirmed = [i for i in confirmed if i not in addresses]
        if confirmed:
            fuzzers.save(confirmed, out / "images")
    for image in confirmed:
        print("DIFF %s\n  fast      %s\n  reference %s" % (
            image, fast.lines[image], reference.lines[image]))
        for problem in folder_report(out / "fast" / image, out / "reference" / image):
            print("  " + problem.replace("\n", "\n  "))
        print("  image: %s" % (out / "images" / (image + ".img")))
    unexamined = len(differing) - len(examined)
    if unexamined:
        print("diff_fuzz: %d more images differ, not examined" % unexamined)
    if confirmed:
        print("diff_fuzz: replay one image with either build: quarnfuzz --digest IMAGE --scratch DIR "
              "--keep (the same DIR for both); its folder is then DIR/ID")
    shutil.rmtree(fuzzers.scratch, ignore_errors=True)
    failed = len(confirmed) + unexamined
    left_out = len(unrepeatable) + len(addresses)
    print("diff_fuzz: %d images agree (%d stopped at the time limit in both), %d differ, "
          "%d not repeatable, %d differ only in printed addresses" % (
              len(fast.ids) - failed - left_out, both_stopped, failed, len(unrepeatable),
              len(addresses)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
