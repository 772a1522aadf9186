#!/usr/bin/env python3
"""A table of generated expressions over numbers and texts, each compiled and printed by one
program under Wine, its output compared line by line with the value that an evaluator of its
own gives. The evaluator follows docs/language.md (precedence, what each operator does to
numbers and texts, how PRINT writes a value); it shares nothing with the compiler.

  expression_table.py --build BUILD [--count N] [--random-start S]
"""

import argparse
import itertools
import math
import random
import re
import subprocess
import sys
import tempfile
from pathlib import Path

RUN_CASE = Path(__file__).resolve().parents[1] / "tools" / "run_case.py"

# The program's variables: declared numbers and texts, and ones that assignments create.
PRELUDE = """DIM n AS INT, m AS INT
DIM d AS DOUBLE
DIM s AS STRING, t AS STRING
n = 7
m = -3
d = 2.5
s = "ab"
t = "q"
k = 4
e$ = "b"
a = "q"
FUNCTION num(v AS DOUBLE)
  RETURN v
END FUNCTION
FUNCTION txt(v AS STRING)
  RETURN v
END FUNCTION
FUNCTION h(x AS DOUBLE) AS INT
  RETURN x * 2
END FUNCTION
"""
VARIABLES = {"n": 7.0, "m": -3.0, "d": 2.5, "k": 4.0, "s": "ab", "t": "q", "e$": "b", "a": "q"}
NUMBER_VARIABLES = ["n", "m", "d", "k"]
TEXT_VARIABLES = ["s", "t", "e$", "a"]

# Shapes that the programs of the reports gave wrong results for, always in the table.
FIXED = [
    'a = "x" OR a = "q"',
    'a = "q" AND a = "x"',
    '(a = "x") OR (a = "q")',
    'n = 7 AND a = "q"',
    'NOT (a = "y")',
    'NOT a = "q"',
    'a + "b" = "qb"',
    '(n + 1) * LEN("abc")',
    'txt(a) = "q" OR num(n) = 1',
    'h(1.3)',
    'h(-1.3) + h(d)',
]


class ExpressionError(Exception):
    """The expression has no value: a text meets a number, or a division by zero."""


# ------------------------------------------------------------------ the evaluator

PRECEDENCE = {"OR": 1, "XOR": 1, "AND": 2, "=": 4, "<>": 4, "<": 4, ">": 4, "<=": 4, ">=": 4,
              "+": 5, "-": 5, "*": 6, "/": 6, "MOD": 6, "^": 8}
NOT_LEVEL, NEGATION_LEVEL = 3, 7
TOKEN = re.compile(r'\s*(?:(\d+\.\d*|\.\d+|\d+)|("[^"]*")|([A-Za-z][A-Za-z0-9_]*\$?)|(<>|<=|>=|[-+*/^=<>(),]))')


def tokens(text):
    found, at = [], 0
    while at < len(text.rstrip()):
        m = TOKEN.match(text, at)
        if not m:
            raise ValueError("cannot read %r" % text[at:])
        number, string, name, symbol = m.groups()
        if number:
            found.append(("number", float(number)))
        elif string:
            found.append(("text", string[1:-1]))
        elif name:
            word = name.upper()
            found.append(("op", word) if word in ("AND", "OR", "XOR", "MOD", "NOT") else ("name", name))
        else:
            found.append(("op", symbol))
        at = m.end()
    return found


def to_int64(x):
    return int(x)  # toward zero, as the language takes the operands of AND, OR, XOR and MOD


def signed32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x >= 1 << 31 else x


def both_numbers(op, a, b):
    if isinstance(a, str) or isinstance(b, str):
        raise ExpressionError("%s takes numbers" % op)


def apply(op, a, b):
    if op in ("=", "<>", "<", ">", "<=", ">="):
        if isinstance(a, str) != isinstance(b, str):
            raise ExpressionError("a text compared with a number")
        return 1.0 if {"=": a == b, "<>": a != b, "<": a < b, ">": a > b, "<=": a <= b, ">=": a >= b}[op] else 0.0
    if op == "+":
        if isinstance(a, str) != isinstance(b, str):
            raise ExpressionError("a text joined to a number")
        return a + b
    both_numbers(op, a, b)
    if op == "-":
        return a - b
    if op == "*":
        return a * b
    if op == "/":
        if b == 0:
            raise ExpressionError("division by zero")
        return a / b
    if op == "MOD":
        x, y = to_int64(a), to_int64(b)
        if y == 0:
            raise ExpressionError("division by zero")
        r = abs(x) % abs(y)
        return float(-r if x < 0 else r)
    if op == "^":
        return math.pow(a, b)
    x, y = to_int64(a), to_int64(b)
    if op == "AND":
        return float(x & y)
    if op == "OR":
        return float(x | y)
    return float(signed32(x ^ y))  # XOR


def call(name, args):
    upper = name.upper()
    if upper in ("NUM", "TXT"):
        return args[0]
    if upper == "H":  # a FUNCTION AS INT: twice its argument, truncated toward zero
        if isinstance(args[0], str) or abs(args[0] * 2) >= 2 ** 31:
            raise ExpressionError("no INT value")
        return float(int(args[0] * 2))
    if upper == "LEN":
        return float(len(args[0]))
    if upper == "LEFT$":
        return args[0][:int(args[1])]
    raise ValueError("no function " + name)


class Parser:
    def __init__(self, text):
        self.tokens = tokens(text)
        self.at = 0

    def peek(self):
        return self.tokens[self.at] if self.at < len(self.tokens) else (None, None)

    def take(self, symbol=None):
        token = self.peek()
        if symbol is not None and token != ("op", symbol):
            raise ValueError("expected %s" % symbol)
        self.at += 1
        return token

    def expression(self, level=1):
        left = self.prefix()
        while True:
            kind, op = self.peek()
            if kind != "op" or op not in PRECEDENCE or PRECEDENCE[op] < level:
                return left
            self.take()
            left = apply(op, left, self.expression(PRECEDENCE[op] + 1))

    def prefix(self):
        kind, value = self.take()
        if (kind, value) == ("op", "NOT"):
            operand = self.expression(NOT_LEVEL + 1) if self.peek() != ("op", "NOT") else self.prefix()
            both_numbers("NOT", operand, 0.0)
            return 1.0 if operand == 0 else 0.0
        if (kind, value) == ("op", "-"):
            operand = self.expression(NEGATION_LEVEL + 1) if self.peek() != ("op", "-") else self.prefix()
            both_numbers("-", operand, 0.0)
            return -operand
        if (kind, value) == ("op", "("):
            inner = self.expression()
            self.take(")")
            return inner
        if kind in ("number", "text"):
            return value
        if self.peek() == ("op", "("):
            self.take("(")
            args = [self.expression()]
            while self.peek() == ("op", ","):
                self.take(",")
                args.append(self.expression())
            self.take(")")
            return call(value, args)
        return VARIABLES[value]


def evaluate(text):
    parser = Parser(text)
    value = parser.expression()
    if parser.at != len(parser.tokens):
        raise ValueError("unread tokens in %r" % text)
    return value


def printed(value):
    """The line PRINT writes: a text as it is, a whole number with a space after it, any other
    number with a space before it and two decimals."""
    if isinstance(value, str):
        return value
    if value == int(value):
        return "%d " % int(value)
    return " %.2f" % value


# ------------------------------------------------------------------ the generator

COMPARISONS = ["=", "<>", "<", ">", "<=", ">="]


class Generator:
    def __init__(self, random_start):
        self.random = random.Random(random_start)

    def choice(self, items):
        return self.random.choice(items)

    def number(self, depth):
        r = self.random.random()
        if depth == 0 or r < 0.2:
            return self.number_leaf()
        shapes = [self.arithmetic, self.arithmetic, self.power, self.logic, self.logic, self.number_comparison,
                  self.text_comparison, self.text_comparison, self.negation, self.minus, self.number_call]
        return self.choice(shapes)(depth - 1)

    def number_leaf(self):
        r = self.random.random()
        if r < 0.35:
            return ("atom", self.choice(["0", "1", "2", "3", "5", "9", "12", "2.5", "0.5"]))
        if r < 0.75:
            return ("atom", self.choice(NUMBER_VARIABLES))
        if r < 0.9:
            return ("call", "LEN", [self.text_leaf()])
        return ("call", self.choice(["num", "h"]), [("atom", self.choice(["4", "n", "d", "1.3"]))])

    def text(self, depth):
        if depth == 0 or self.random.random() < 0.35:
            return self.text_leaf()
        r = self.random.random()
        if r < 0.6:
            return ("bin", "+", self.text(depth - 1), self.text(depth - 1))
        if r < 0.8:
            return ("call", "txt", [self.text(depth - 1)])
        return ("call", "LEFT$", [self.text(depth - 1), ("atom", self.choice(["1", "2"]))])

    def text_leaf(self):
        r = self.random.random()
        if r < 0.4:
            return ("atom", self.choice(['"ab"', '"q"', '""', '"zz"', '"b"']))
        if r < 0.85:
            return ("atom", self.choice(TEXT_VARIABLES))
        return ("call", "txt", [("atom", self.choice(TEXT_VARIABLES + ['"x"']))])

    def arithmetic(self, depth):
        return ("bin", self.choice(["+", "-", "*", "/", "MOD"]), self.number(depth), self.number(depth))

    def power(self, depth):
        return ("bin", "^", self.number(depth), ("atom", self.choice(["0", "1", "2"])))

    def logic(self, depth):
        return ("bin", self.choice(["AND", "OR", "XOR"]), self.number(depth), self.number(depth))

    def number_comparison(self, depth):
        return ("bin", self.choice(COMPARISONS), self.number(depth), self.number(depth))

    def text_comparison(self, depth):
        return ("bin", self.choice(COMPARISONS), self.text(depth), self.text(depth))

    def negation(self, depth):
        return ("not", self.number(depth))

    def minus(self, depth):
        return ("neg", self.number(depth))

    def number_call(self, depth):
        return ("call", self.choice(["num", "h"]), [self.number(depth)])

    def expression(self):
        if self.random.random() < 0.15:
            return self.text(3)
        return self.number(self.choice([2, 3, 3, 4, 5]))


def level(node):
    kind = node[0]
    if kind == "bin":
        return PRECEDENCE[node[1]]
    return {"not": NOT_LEVEL, "neg": NEGATION_LEVEL}.get(kind, 9)


def render(node, rng, outer=0, right=False):
    """Source text with the parentheses that the precedence of docs/language.md needs, and now
    and then a pair more."""
    kind = node[0]
    if kind == "atom":
        return node[1]
    if kind == "call":
        return "%s(%s)" % (node[1], ", ".join(render(a, rng) for a in node[2]))
    if kind == "not":
        text = "NOT " + render(node[1], rng, NOT_LEVEL + 1)
    elif kind == "neg":
        text = "-" + render(node[1], rng, NEGATION_LEVEL, True)
    else:
        op_level = PRECEDENCE[node[1]]
        text = "%s %s %s" % (render(node[2], rng, op_level), node[1], render(node[3], rng, op_level, True))
    own = level(node)
    needed = own < outer or (right and own == outer) or (kind == "neg" and outer > NEGATION_LEVEL)
    return "(%s)" % text if needed or rng.random() < 0.15 else text


def usable(value):
    if isinstance(value, str):
        return True
    if math.isnan(value) or math.isinf(value) or abs(value) > 1e9:
        return False
    # Two decimals of a value halfway between two of them could be rounded either way.
    scaled = abs(value) * 100
    return abs(scaled - math.floor(scaled) - 0.5) > 1e-6


def shapes(count, random_start):
    generator = Generator(random_start)
    table = [(text, evaluate(text)) for text in FIXED]
    seen = set(FIXED)
    while len(table) < len(FIXED) + count:
        text = render(generator.expression(), generator.random)
        if text in seen:
            continue
        try:
            value = evaluate(text)
        except ExpressionError:
            continue
        if usable(value):
            seen.add(text)
            table.append((text, value))
    return table


# ------------------------------------------------------------------ compiling and running

def failing_lines(build, source, folder):
    path = Path(folder) / "table.bas"
    path.write_text(source)
    done = subprocess.run([str(Path(build) / "compiler" / "quarnc"), "check", str(path)],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return {int(m.group(1)) for m in re.finditer(r"table\.bas:(\d+):\d+: error", done.stdout)}, done.stdout


def case_text(source, stdout):
    escaped = lambda text: text.replace("{", "{{")
    return "== source\n%s== stdout\n%s== box\nnone\n" % (escaped(source), escaped(stdout))


def differences(report):
    """(line index, what the program printed) of each line that the runner's diff shows changed."""
    found, expected_line, removed, added = [], 0, [], []
    for line in report.splitlines() + ["  @@"]:
        body = line[2:] if line.startswith("  ") else None
        if body is None:
            continue
        hunk = re.match(r"@@ -(\d+)", body)
        if body.startswith("@@") or body[:1] == " ":
            found += list(itertools.zip_longest(removed, added[:len(removed)]))
            removed, added = [], []
        if hunk:
            expected_line = int(hunk.group(1)) - 1
        elif body[:1] == " ":
            expected_line += 1
        elif body[:1] == "-" and not body.startswith("---"):
            removed.append(expected_line)
            expected_line += 1
        elif body[:1] == "+" and not body.startswith("+++"):
            added.append(body[1:])
    return found


def statement(index, text, value):
    """The program line that shows a shape's value, and what it prints: most shapes are printed,
    every fourth number is the condition of a one-line IF."""
    if isinstance(value, float) and index % 4 == 3:
        return "IF %s THEN PRINT \"true\" ELSE PRINT \"false\"\n" % text, "true\n" if value != 0 else "false\n"
    return "PRINT %s\n" % text, printed(value) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--count", type=int, default=400)
    parser.add_argument("--random-start", type=int, default=17)
    args = parser.parse_args()

    table = shapes(args.count, args.random_start)
    first_line = PRELUDE.count("\n") + 1
    lines = [statement(i, text, value) for i, (text, value) in enumerate(table)]
    source = PRELUDE + "".join(line for line, _ in lines)
    with tempfile.TemporaryDirectory(prefix="quarn-expressions-") as folder:
        rejected, report = failing_lines(args.build, source, folder)
        rejected_shapes = {line - first_line for line in rejected}
        failures = 0
        for index in sorted(rejected_shapes):
            if index < 0 or table[index][0] in FIXED:
                print("FAIL the compiler rejects: %s" % (table[index][0] if index >= 0 else "the prelude"))
                failures += 1
        kept = [i for i in range(len(table)) if i not in rejected_shapes]
        source = PRELUDE + "".join(lines[i][0] for i in kept)
        expected = "".join(lines[i][1] for i in kept)
        path = Path(folder) / "table.case"
        path.write_text(case_text(source, expected), encoding="latin-1")
        done = subprocess.run([sys.executable, str(RUN_CASE), "--build", args.build, str(path)],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            failures += 1
            print(done.stdout)
            for index, actual in differences(done.stdout)[:20]:
                line, wanted = lines[kept[index]]
                shown = "nothing" if actual is None else repr(actual)
                print("FAIL %s printed %s, not %r" % (line.strip(), shown, wanted.strip()))
    share = len(rejected_shapes) / len(table)
    print("%d expression shapes, %d of them compile errors (%.1f %%), %d compiled and run" %
          (len(table), len(rejected_shapes), 100 * share, len(kept)))
    for index in sorted(rejected_shapes):
        print("  compile error: %s" % table[index][0])
    if share > 0.05:
        print("FAIL more than one shape in twenty is a compile error")
        failures += 1
    if failures:
        print(report)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
