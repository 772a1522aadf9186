#!/usr/bin/env python3
"""Fails when runtime/ or compiler/ write a command code, an ErrorCode or a token as a bare
number where the names generated from compiler/keywords.txt, error_codes.txt and
constants.txt (CMD_*, ERR_*, CONST_*, CommandTokenText) belong.

  check_bare_codes.py REPO"""
import re
import sys
from pathlib import Path

PATTERNS = [
    (re.compile(r"\bFail\(\s*\d"), "an ErrorCode as a number"),
    (re.compile(r"\bErrorCode\s*(?:==|!=|=)\s*[1-9]"), "an ErrorCode as a number"),
    (re.compile(r"\bPopBlock\(q, \w+, \d"), "an ErrorCode as a number"),
    (re.compile(r"\b[Cc]ode\s*(?:==|!=)\s*\d"), "a command code as a number"),
    (re.compile(r"\bCode\s*=\s*[1-9]"), "a command code as a number"),
    (re.compile(r"\bFindBlockEnd\(q, \d"), "a command code as a number"),
    (re.compile(r'"\\x(?:FF|FE|ff|fe)\\x[0-9A-Fa-f]{2}\\x[0-9A-Fa-f]{2}'), "a token as bytes"),
    (re.compile(r"\bConstantTable\[\d"), "a constant index as a number"),
]


def main(repo):
    problems = []
    for top in ("runtime", "compiler"):
        for path in sorted(Path(repo, top).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            for number, line in enumerate(path.read_text(encoding="latin-1").splitlines(), 1):
                for pattern, what in PATTERNS:
                    if pattern.search(line):
                        problems.append(f"{path.relative_to(repo)}:{number}: {what}: {line.strip()}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
