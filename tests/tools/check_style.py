#!/usr/bin/env python3
"""Checks the one style of the C and C++ sources: every source file opens with a comment
line that says what it holds, and clang-format (.clang-format at the root) has nothing to
change. Without clang-format on the machine only the first check runs.

  check_style.py [SOURCE_DIR]
"""

import shutil
import subprocess
import sys
from pathlib import Path

FOLDERS = ["runtime", "compiler", "tests", "bench", "include"]
SUFFIXES = {".cpp", ".h", ".c"}


def sources(root):
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SUFFIXES and path.is_file():
                yield path


def main(argv):
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parents[2]
    files = list(sources(root))
    problems = []
    for path in files:
        if path.suffix in {".cpp", ".c"}:
            first = path.read_text(errors="replace").split("\n", 1)[0]
            if not (first.startswith("//") or first.startswith("/*")):
                problems.append(f"{path.relative_to(root)}: does not open with a line saying what it holds")
    formatter = shutil.which("clang-format")
    if formatter:
        run = subprocess.run([formatter, "--dry-run", "--Werror", *map(str, files)],
                             cwd=root, capture_output=True, text=True)
        unformatted = sorted({line.split(":", 1)[0] for line in run.stderr.splitlines()
                              if "error:" in line})
        problems += [f"{name}: clang-format would change it" for name in unformatted]
    else:
        print("clang-format not found: only the opening lines are checked")
    for line in problems:
        print(line)
    print(f"{len(files)} sources, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
