#!/usr/bin/env python3
"""Tests of cmake/generate_tables.py: what it writes from the three lists, and the rows it
refuses, so that a list the run-time and the compiler would read differently stops the build.

  test_generate_tables.py"""
import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "cmake"))
import generate_tables as g  # noqa: E402

LAYERS = ["engine", "library"]


def table_text(count, row, fixed, replace):
    """Rows 0..count-1 made by `row`, then `fixed` and `replace` (number: text, "" drops it)."""
    rows = {i: row(i) for i in range(count)}
    rows.update(fixed)
    rows.update(replace or {})
    return "\n".join(r for r in rows.values() if r) + "\n"


def keyword_rows(replace=None):
    """A valid keyword list with one function and one special form that the run-time checks."""
    return table_text(g.COMMAND_COUNT, lambda c: f"{c} | K{c} | statement | - | none | 1 | - | - | op {c} | s", {
        3: "3 | FETCH$ | function | a, [b] | STRING | 1, 56 | 1-2 | library:Fetch | fetch | s",
        5: "5 | GO | special | GO x | none | 1 | 1+ !1 | engine:Go | go | s"}, replace)


def constant_rows(replace=None):
    return table_text(g.CONSTANT_COUNT, lambda i: f"{i} | {i * 2} | | ", {
        70: "70 | 0 | FILERESULT | result", 12: "12 | 0x80000000 | TOP | high bit"}, replace)


ERRORS = "1 | MALFORMED | bad\n56 | WRONG_COUNT | count\n"


class GenerateTablesTests(unittest.TestCase):
    def generate(self, keywords=None, constants=None, errors=ERRORS):
        folder = Path(self.tmp.name)
        for name, text in (("k.txt", keywords or keyword_rows()), ("c.txt", constants or constant_rows()),
                           ("e.txt", errors)):
            (folder / name).write_text(text)
        return g.generated_files(g.read_commands(str(folder / "k.txt"), LAYERS),
                                 g.read_errors(str(folder / "e.txt")),
                                 g.read_constants(str(folder / "c.txt")), LAYERS)

    def setUp(self):
        import tempfile
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def test_every_side_comes_from_the_same_rows(self):
        files = self.generate()
        self.assertIn("  CMD_FETCH = 3,\n", files["command_codes.h"])
        last = g.COMMAND_COUNT - 1
        self.assertIn(f"static_assert(CMD_K{last} + 1 == kCommandCount", files["command_codes.h"])
        self.assertIn('    {"fetch", 1, 2, ERR_WRONG_COUNT},  // 3\n', files["command_info.h"])
        self.assertIn('    {"go", 1, 25, ERR_MALFORMED},  // 5\n', files["command_info.h"])
        self.assertIn('    {"op 0", 0, 25, ERR_NONE},  // 0\n', files["command_info.h"])
        self.assertIn("bool Fetch(Quarn& q, ParsedLine& line);", files["library_commands.h"])
        self.assertIn("  q.CommandTable[CMD_FETCH] = Fetch;\n", files["library_commands.cpp"])
        self.assertNotIn("Fetch", files["engine_commands.cpp"])
        self.assertIn("  q.CommandTable[CMD_GO] = Go;\n", files["engine_commands.cpp"])
        self.assertIn("  RegisterEngineCommands(q);\n  RegisterLibraryCommands(q);\n", files["all_commands.cpp"])
        self.assertIn("  ERR_WRONG_COUNT = 56,", files["error_codes.h"])
        self.assertIn("  CONST_FILERESULT = 70,\n", files["constant_names.h"])
        self.assertIn("    static_cast<std::int32_t>(0x80000000u),  // 12\n", files["constant_values.h"])
        self.assertIn("    994,  // 497\n", files["constant_values.h"])

    def test_named_numbers_are_no_entries(self):
        files = self.generate(constants=constant_rows() + "- | 16 | WM_CLOSE | close\n")
        self.assertNotIn("WM_CLOSE", files["constant_names.h"] + files["constant_values.h"])
        self.assertIn("    994,  // 497\n", files["constant_values.h"])

    def test_a_row_without_a_handler_lets_every_count_through(self):
        files = self.generate(keyword_rows({7: "7 | K7 | statement | a | none | 56 | 1 | - | op | s"}))
        self.assertIn('    {"op", 0, 25, ERR_NONE},  // 7\n', files["command_info.h"])

    def test_broken_lists_are_refused(self):
        cases = [
            (dict(keywords=keyword_rows({7: ""})), "no row for code 7"),
            (dict(keywords=keyword_rows({7: "7 | K8 | statement | - | none | - | - | - | op | s"})), "a second time"),
            (dict(keywords=keyword_rows({3: "3 | FETCH$ | function | a, [b] | STRING | 1, 56 | 1-3 | library:Fetch | f | s"})),
             "differs from the argument list"),
            (dict(keywords=keyword_rows({3: "3 | FETCH$ | function | a, [b] | STRING | 1 | 1-2 | library:Fetch | f | s"})),
             "not in the errors column"),
            (dict(keywords=keyword_rows({3: "3 | FETCH$ | function | a, [b] | STRING | 1, 56 | 1-2 | windows:Fetch | f | s"})),
             "is not LAYER:Function"),
            (dict(keywords=keyword_rows({3: "3 | FETCH$ | function | a, [b] | STRING | 1, 56 | 2-1 | library:Fetch | f | s"})),
             "is not a range"),
            (dict(keywords=keyword_rows({5: "5 | GO | special | GO x | none | 1, 9 | 1+ !9 | engine:Go | go | s"})),
             "ErrorCode 9 of its count is not in error_codes.txt"),
            (dict(constants=constant_rows({200: ""})), "no row for entry 200"),
            (dict(constants=constant_rows({200: "200 | 1 | TOP | again"})), "given twice"),
            (dict(constants=constant_rows() + "- | 1 | TOP | again\n"), "given twice"),
            (dict(constants=constant_rows() + "- | 1 | | nameless\n"), "needs its name"),
            (dict(constants=constant_rows() + "- | -1 | LOW | negative\n"), "is not from 0"),
            (dict(errors=ERRORS + "56 | AGAIN | twice\n"), "given twice"),
        ]
        for arguments, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(g.ListError) as raised:
                    self.generate(**arguments)
                self.assertIn(message, str(raised.exception))


if __name__ == "__main__":
    unittest.main()
