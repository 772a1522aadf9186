#!/usr/bin/env python3
"""Runs program cases (tests/programs/*.case; the format is described in the README there).

For each case: build the plain program image, pack it into an executable with quarnc, run it
under Wine through boxwatch with the case's standard input, and compare standard output,
message boxes and exit code with the case's expectations.

  run_case.py --quarnc Q --runtime R --boxwatch B --env BUILD/wine.env CASE...
  run_case.py --build BUILD CASE...        the same, with the paths of a build tree
  run_case.py --dump-image CASE            write the case's plain image to standard output
  run_case.py --build BUILD --exe PROG CASE
                                           run PROG instead of packing the image (to check
                                           the runner or a hand-made executable)
"""

import argparse
import dataclasses
import difflib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
BOX_TIMEOUT_MS = 20000
OUTER_TIMEOUT_S = 40
FATAL_CAPTION = "Error"
FATAL_TEXT = "An error has occured\nLine number: %d\nPlease contact the program vendor\n%d"


class CaseError(Exception):
    """A case file that does not follow the format."""


class PackError(Exception):
    """quarnc could not make an executable of a case."""


# ---------------------------------------------------------------------------------------------
# The case file

@dataclasses.dataclass
class Case:
    name: str
    image: bytes  # empty when the case is BASIC source
    source: bytes  # BASIC source compiled by quarnc build, or empty
    stdin: bytes
    stdout: bytes
    fatal: tuple  # (line, code), or None for "none"
    boxes: list  # other expected boxes: (caption, text), in order
    answers: list = dataclasses.field(default_factory=list)  # boxwatch --answer values, in order
    files: dict = dataclasses.field(default_factory=dict)  # name -> bytes, beside the source
    exit_code: int = None  # from == exit; None: 1 after a fatal box, else 0
    drive: str = ""  # boxwatch --drive script: real input for the program's windows
    args: list = dataclasses.field(default_factory=list)  # the program's command-line arguments
    printer: bool = True  # False for "== printer none": the program runs with no printer at all

    def expected_exit(self):
        if self.exit_code is not None:
            return self.exit_code
        return 1 if self.fatal else 0

    def expected_boxes(self):
        fatal = [(FATAL_CAPTION, FATAL_TEXT % self.fatal)] if self.fatal else []
        return self.boxes + fatal


SECTIONS = {"image": False, "source": False, "stdin": False, "stdout": True, "box": True, "boxes": False,
            "answers": False, "exit": False, "drive": False, "args": False, "printer": False}
HEADER = re.compile(r"== (\S+)\s*")
# A file written beside the source before it is built: "== file NAME" (a plain name, or a
# plain name in a folder of the program's folder: "assets/page.html").
FILE_HEADER = re.compile(r"== file ((?:[A-Za-z0-9_-][A-Za-z0-9_.-]*/)?[A-Za-z0-9_-][A-Za-z0-9_.-]*)\s*")
ESCAPE = re.compile(r"\{\{|\{(?:([ck]):(\d+)|x:([0-9A-Fa-f]{2})|(lf|eol))\}")
TOKEN_LIMIT = {"c": 255, "k": 511}  # command codes fit one byte; constant indexes 9 bits
TOKEN_LEAD = {"c": 0xFF, "k": 0xFE}


def token_bytes(kind, number):
    """Three-byte command or constant token: lead byte, 0xE0 + number / 16, 0xE0 + number % 16."""
    if number > TOKEN_LIMIT[kind]:
        raise CaseError("{%s:%d}: at most %d" % (kind, number, TOKEN_LIMIT[kind]))
    return bytes([TOKEN_LEAD[kind], 0xE0 + number // 16, 0xE0 + number % 16])


def decode_line(line, last, ending):
    """Bytes of one section line with its escapes applied and its line ending added."""
    out = bytearray()
    pos = 0
    while True:
        brace = line.find("{", pos)
        if brace < 0:
            out += line[pos:].encode("latin-1")
            return bytes(out + ending)
        out += line[pos:brace].encode("latin-1")
        m = ESCAPE.match(line, brace)
        if not m:
            raise CaseError("bad escape at %r (write {{ for a brace)" % line[brace:brace + 12])
        pos = m.end()
        if m.group(0) == "{{":
            out.append(ord("{"))
        elif m.group(1):
            out += token_bytes(m.group(1), int(m.group(2)))
        elif m.group(3):
            out.append(int(m.group(3), 16))
        elif m.group(4):
            if pos != len(line):
                raise CaseError("{%s} must end its line" % m.group(4))
            if m.group(4) == "eol" and not last:
                raise CaseError("{eol} is only for the last line of a section")
            return bytes(out + (b"\n" if m.group(4) == "lf" else b""))


# "{repeat:N}" at the start of a line: the rest of the line, N times (N from 1).
REPEAT = re.compile(r"\{repeat:(\d+)\}")


def decode_text(lines, ending):
    out = []
    for i, line in enumerate(lines):
        times = 1
        repeat = REPEAT.match(line)
        if repeat:
            times, line = int(repeat.group(1)), line[repeat.end():]
            if times < 1:
                raise CaseError("{repeat:%d}: a line is repeated at least once" % times)
            if line.endswith("{eol}"):
                raise CaseError("a repeated line cannot end with {eol}")
        out.append(decode_line(line, i == len(lines) - 1, ending) * times)
    return b"".join(out)


def parse_box(lines):
    words = " ".join(lines).split()
    if words == ["none"]:
        return None
    if len(words) == 2 and all(w.isdigit() for w in words):
        return (int(words[0]), int(words[1]))
    raise CaseError("== box wants 'none' or '<line> <code>', got %r" % " ".join(words))


def parse_exit(lines):
    words = " ".join(lines).split()
    if not words:
        return None
    if len(words) == 1 and words[0].isdigit():
        return int(words[0])
    raise CaseError("== exit wants one number, got %r" % " ".join(words))


def parse_printer(lines):
    """True for the test environment's printer, False for "none"."""
    words = " ".join(lines).split()
    if words and words != ["none"]:
        raise CaseError("== printer wants none, got %r" % " ".join(words))
    return not words


def parse_boxes(lines):
    boxes = []
    for line in lines:
        caption, sep, text = line.partition("|")
        if not sep:
            raise CaseError("== boxes line without '|': %r" % line)
        boxes.append((unescape_field(caption), unescape_field(text)))
    return boxes


def parse_answers(lines):
    """boxwatch answers from lines 'N' (press control N) or 'N TEXT' (type TEXT, then press N)."""
    answers = []
    for line in lines:
        number, sep, text = line.partition(" ")
        if not number.isdigit():
            raise CaseError("== answers line must start with a control id: %r" % line)
        answers.append(number + (":" + text if sep else ""))
    return answers


def split_sections(text):
    """Maps section name to its lines; the case file's own CR LF or LF is not content."""
    sections, current = {}, None
    for line in text.split("\n")[:-1] if text.endswith("\n") else text.split("\n"):
        line = line[:-1] if line.endswith("\r") else line
        header = HEADER.fullmatch(line)
        extra = FILE_HEADER.fullmatch(line)
        if extra:
            current = "file:" + extra.group(1)
            if current in sections:
                raise CaseError("section '== file %s' appears twice" % extra.group(1))
            sections[current] = []
        elif header:
            current = header.group(1)
            if current not in SECTIONS:
                raise CaseError("unknown section '== %s'" % current)
            if current in sections:
                raise CaseError("section '== %s' appears twice" % current)
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
        elif line.strip() and not line.startswith("'"):
            raise CaseError("text before the first section must be ' comments: %r" % line)
    missing = [name for name, required in SECTIONS.items() if required and name not in sections]
    if ("image" in sections) == ("source" in sections):
        missing.append("image or == source (exactly one of them)")
    if missing:
        raise CaseError("missing section(s): " + ", ".join("== " + m for m in missing))
    return sections


def parse_case(text, name="case"):
    s = split_sections(text)
    return Case(name=name,
                image=decode_text(s.get("image", []), b"\r\n"),
                source=decode_text(s.get("source", []), b"\n"),
                stdin=decode_text(s.get("stdin", []), b"\r\n"),
                stdout=decode_text(s["stdout"], b"\n"),
                fatal=parse_box(s["box"]),
                boxes=parse_boxes(s.get("boxes", [])),
                answers=parse_answers(s.get("answers", [])),
                exit_code=parse_exit(s.get("exit", [])),
                drive="".join(line + "\n" for line in s.get("drive", [])),
                args=[word for line in s.get("args", []) for word in line.split()],
                printer=parse_printer(s["printer"]) if "printer" in s else True,
                files={key[5:]: decode_text(lines, b"\n")
                       for key, lines in s.items() if key.startswith("file:")})


def load_case(path):
    path = Path(path)
    try:
        return parse_case(path.read_bytes().decode("latin-1"), path.stem)
    except CaseError as e:
        raise CaseError("%s: %s" % (path, e)) from None


# ---------------------------------------------------------------------------------------------
# Box records, as boxwatch writes them: caption TAB text, with \\ \t \r \n \xHH escapes

FIELD_ESCAPE = re.compile(r"\\(x[0-9A-Fa-f]{2}|.)")
FIELD_CHARS = {"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}
FIELD_NAMES = {v: k for k, v in FIELD_CHARS.items()}


def unescape_field(text):
    def one(m):
        s = m.group(1)
        return chr(int(s[1:], 16)) if s[0] == "x" and len(s) == 3 else FIELD_CHARS.get(s, "\\" + s)
    return FIELD_ESCAPE.sub(one, text)


def escape_field(text):
    out = []
    for ch in text:
        if ch in FIELD_NAMES:
            out.append("\\" + FIELD_NAMES[ch])
        elif ord(ch) < 0x20:
            out.append("\\x%02X" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def parse_box_records(data):
    """(boxes, timed_out) from the bytes of a boxes file."""
    boxes, timed_out = [], False
    for line in data.decode("latin-1").split("\n"):
        if not line:
            continue
        if line == "TIMEOUT":
            timed_out = True
            continue
        caption, _, text = line.partition("\t")
        boxes.append((unescape_field(caption), unescape_field(text)))
    return boxes, timed_out


# ---------------------------------------------------------------------------------------------
# Running a program under Wine

@dataclasses.dataclass
class Outcome:
    stdout: bytes
    stderr: bytes
    boxes: list
    exit_code: int
    timed_out: str  # why the run was cut short, or ""
    seconds: float = 0.0


def read_wine_env(env_file):
    """The environment of wine.env; the Wine environment is started first when it is not up."""
    env_file = Path(env_file)
    if not wine_env_up(env_file):
        subprocess.run([str(TOOLS / "wine-env.sh"), "start", str(env_file.parent)],
                       stdin=subprocess.DEVNULL, stdout=sys.stderr, check=True)
    env = dict(os.environ)
    for line in env_file.read_text().splitlines():
        words = shlex.split(line)
        if len(words) == 2 and words[0] == "export" and "=" in words[1]:
            key, _, value = words[1].partition("=")
            env[key] = value
    return env


# Where no CUPS server listens: a program run with it finds no printer (without CUPS_SERVER,
# libcups would try the machine's own server).
NO_PRINTER_SERVER = "/nonexistent/quarn-no-printer.sock"


def case_env(case, env):
    """The environment of CASE's run: ENV, or ENV without a printer for "== printer none".
    Such a case must run alone: Wine's printer list is one for the whole prefix, and the
    first program that loads the spooler in a while brings it up to date."""
    return env if case.printer else dict(env, CUPS_SERVER=NO_PRINTER_SERVER)


def wine_env_up(env_file):
    if not env_file.is_file():
        return False
    m = re.search(r"DISPLAY='?:(\d+)", env_file.read_text())
    return bool(m) and Path("/tmp/.X11-unix/X" + m.group(1)).exists()


def windows_path(path):
    """Wine's drive Z: is the Unix root."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


FATAL_ON_STDERR = re.compile(rb"Error: (An error has occured\r?\nLine number: \d+\r?\n"
                             rb"Please contact the program vendor\r?\n\d+)")


def fatal_box_on_stderr(stderr, boxes):
    """The fatal box that the run-time wrote to standard error because the system would not
    show it (a desktop too busy to make it), as a box record; none when a box was recorded."""
    found = FATAL_ON_STDERR.search(stderr)
    if not found or any(caption == "Error" for caption, _ in boxes):
        return []
    return [("Error", found.group(1).replace(b"\r\n", b"\n").decode("latin-1"))]


def run_program(exe, args, stdin, boxwatch, env, workdir, timeout_ms=BOX_TIMEOUT_MS, answers=(),
                drive=""):
    """Runs EXE with ARGS under boxwatch, which gives box k the k-th of ANSWERS (else IDOK)
    and plays the script DRIVE (tests/tools/window_driver.h) to the program's windows."""
    box_file = Path(workdir) / "boxes.txt"
    box_file.unlink(missing_ok=True)
    outer = max(OUTER_TIMEOUT_S, timeout_ms / 1000 * 2)
    command = ["timeout", "-k", "5", "%g" % outer, "wine", str(boxwatch),
               "--timeout", str(timeout_ms), "--boxes", windows_path(box_file)]
    for answer in answers:
        command += ["--answer", str(answer)]
    if drive:
        script = Path(workdir) / "drive.txt"
        script.write_text(drive, encoding="latin-1")
        command += ["--drive", windows_path(script)]
    command += [windows_path(exe)] + list(args)
    start = time.monotonic()
    done = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=env, cwd=workdir)
    seconds = time.monotonic() - start
    boxes, box_timeout = parse_box_records(box_file.read_bytes() if box_file.exists() else b"")
    boxes += fatal_box_on_stderr(done.stderr, boxes)
    why = ""
    if box_timeout:
        why = "boxwatch stopped the program after %d ms" % timeout_ms
    elif done.returncode in (124, 137) and seconds >= outer:
        why = "killed by the outer time limit of %g s" % outer
    return Outcome(done.stdout, done.stderr, boxes, done.returncode, why, seconds)


def pack(case, quarnc, runtime, workdir):
    """Writes the case's image (or source) and packs (or builds) it; returns the executable's path."""
    exe = Path(workdir) / (case.name + ".exe")
    for name, content in case.files.items():
        (Path(workdir) / name).parent.mkdir(exist_ok=True)
        (Path(workdir) / name).write_bytes(content)
    if case.source:
        source = Path(workdir) / (case.name + ".bas")
        source.write_bytes(case.source)
        command = [str(quarnc), "build", str(source), "-o", str(exe), "--runtime", str(runtime)]
    else:
        image = Path(workdir) / (case.name + ".img")
        image.write_bytes(case.image)
        command = [str(quarnc), "pack", str(image), "-o", str(exe), "--runtime", str(runtime)]
    done = subprocess.run(command,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0 or not exe.is_file():
        raise PackError("quarnc %s failed (exit %d):\n%s" % (command[1], done.returncode,
                                                             done.stdout.decode("latin-1")))
    return exe


# ---------------------------------------------------------------------------------------------
# Judging

def as_case_text(data):
    """Bytes shown the way a case file writes them: {x:HH} for control and high bytes."""
    if not data:
        return []
    out = []
    for b in data:
        if b == 0x7B:
            out.append("{{")
        elif b == 0x0A or 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("{x:%02X}" % b)
    text = "".join(out)
    return text[:-1].split("\n") if text.endswith("\n") else (text + "{eol}").split("\n")


def diff(title, expected, actual):
    lines = difflib.unified_diff(expected, actual, "expected " + title, "actual " + title,
                                 lineterm="", n=3)
    return "\n".join(lines)


def box_went_missing(case, outcome, problems):
    """True when the run was right but for boxes that never appeared."""
    return (len(problems) == 1 and problems[0].startswith("message boxes differ")
            and not outcome.boxes and case.expected_boxes())


def judge(case, outcome):
    """The list of problems; empty when the run met every expectation."""
    problems = []
    if outcome.timed_out:
        problems.append("timed out: " + outcome.timed_out)
    elif outcome.exit_code != case.expected_exit():
        problems.append("exit code %d, expected %d (any other code is a crash)"
                        % (outcome.exit_code, case.expected_exit()))
    stdout = outcome.stdout.replace(b"\r\n", b"\n")
    if stdout != case.stdout:
        problems.append("standard output differs (CR LF compared as LF):\n"
                        + diff("stdout", as_case_text(case.stdout), as_case_text(stdout)))
    expected_boxes = case.expected_boxes()
    if outcome.boxes != expected_boxes:
        show = lambda boxes: ["%s|%s" % (escape_field(c), escape_field(t)) for c, t in boxes]
        problems.append("message boxes differ:\n"
                        + diff("boxes", show(expected_boxes), show(outcome.boxes)))
    return problems


# ---------------------------------------------------------------------------------------------
# Command line

def derive_paths(args):
    build = Path(args.build).resolve() if args.build else None
    defaults = {
        "quarnc": "compiler/quarnc",
        "runtime": "win/runtime/quarnrt.exe",
        "boxwatch": "win/tests/tools/boxwatch.exe",
        "env": "wine.env",
    }
    for name, relative in defaults.items():
        if getattr(args, name) is None:
            if build is None:
                raise CaseError("--%s or --build is needed" % name)
            setattr(args, name, build / relative)
        setattr(args, name, Path(getattr(args, name)).resolve())


def run_one(path, args, env):
    """(outcome or None, problems) of one case file."""
    workdir = tempfile.mkdtemp(prefix="quarn-case-")
    try:
        case = load_case(path)
        exe = Path(args.exe).resolve() if args.exe else pack(case, args.quarnc, args.runtime, workdir)
        run = lambda: run_program(exe, case.args, case.stdin, args.boxwatch, case_env(case, env), workdir, args.timeout,
                                  case.answers, case.drive)
        outcome = run()
        problems = judge(case, outcome)
        if box_went_missing(case, outcome, problems):
            # On a loaded machine Wine now and then fails to show a box at all (MessageBoxA
            # returns at once): the run counts only when a second run shows it too.
            print("%s: the expected box did not come; running again" % Path(path).stem)
            outcome = run()
            problems = judge(case, outcome)
        return outcome, problems
    except (CaseError, PackError) as e:
        return None, [str(e)]
    finally:
        if args.keep:
            print("kept %s" % workdir)
        else:
            shutil.rmtree(workdir, ignore_errors=True)


def report(name, outcome, problems):
    seconds = " (%.2f s)" % outcome.seconds if outcome else ""
    print("%s %s%s" % ("FAIL" if problems else "PASS", name, seconds))
    for problem in problems:
        print("  " + problem.replace("\n", "\n  "))
    if problems and outcome and outcome.stderr.strip():
        print("  standard error:\n    "
              + outcome.stderr.decode("latin-1").strip().replace("\n", "\n    "))


def main(argv=None):
    parser = argparse.ArgumentParser(description="Run Quarn BASIC program cases under Wine.")
    parser.add_argument("cases", nargs="+", metavar="CASE")
    parser.add_argument("--build", help="build tree to take every other path from")
    parser.add_argument("--quarnc")
    parser.add_argument("--runtime")
    parser.add_argument("--boxwatch")
    parser.add_argument("--env", help="wine.env written by wine-env.sh start")
    parser.add_argument("--exe", help="run this executable instead of packing the image")
    parser.add_argument("--timeout", type=int, default=BOX_TIMEOUT_MS, help="per case, in ms")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directories")
    parser.add_argument("--dump-image", action="store_true",
                        help="write the plain image of the one CASE to standard output")
    args = parser.parse_args(argv)
    try:
        if args.dump_image:
            if len(args.cases) != 1:
                raise CaseError("--dump-image takes one case")
            sys.stdout.buffer.write(load_case(args.cases[0]).image)
            return 0
        derive_paths(args)
        env = read_wine_env(args.env)
        failed = 0
        for path in args.cases:
            outcome, problems = run_one(path, args, env)
            report(Path(path).stem, outcome, problems)
            failed += bool(problems)
        return 1 if failed else 0
    except CaseError as e:
        print("run_case: %s" % e, file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main())
