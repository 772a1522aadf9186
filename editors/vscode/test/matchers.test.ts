// The problem matchers of package.json against real output: quarnc's source errors, and the
// run-time error of a failing program under quarnc run (under Wine, as the tests set it up).
import { strict as assert } from "node:assert";
import { spawnSync } from "node:child_process";
import * as fs from "node:fs";
import * as os from "node:os";
import * as path from "node:path";
import { test } from "node:test";

import { matchLines, problemMatcher } from "./manifest";

const QUARNC = process.env.QUARNC ?? "";

function scratch(name: string, text: string): string {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quarn-matcher-"));
  const file = path.join(folder, name);
  fs.writeFileSync(file, text);
  return file;
}

test("the quarnc matcher takes file, line, column and message of each source error", { skip: !QUARNC }, () => {
  const file = scratch("bad.bas", "' two errors\nFROB 1\nPRINT LEFT$(\"a\")\n");
  for (const command of [["check", file], ["build", file]]) {
    const run = spawnSync(QUARNC, command, { encoding: "utf8" });
    assert.equal(run.status, 1);
    assert.deepEqual(matchLines(problemMatcher("quarnc"), run.stderr), [
      { file, line: "2", column: "1", severity: "error", message: "unknown statement 'FROB'" },
      { file, line: "3", column: "7", severity: "error", message: "LEFT$ takes 2 arguments, not 1: LEFT$(text, count)" },
    ]);
    assert.deepEqual(matchLines(problemMatcher("quarn-runtime"), run.stderr), []);
  }
});

test("the run-time matcher takes the line, the ErrorCode and its meaning", { skip: !QUARNC || !process.env.WINEPREFIX }, () => {
  const file = scratch("fails.bas", 'PRINT "before"\nDIM n AS INT\nPRINT 10 MOD n\n');
  const run = spawnSync(QUARNC, ["run", path.basename(file)], { cwd: path.dirname(file), encoding: "utf8", timeout: 60000 });
  assert.equal(run.status, 1, run.stderr);
  assert.deepEqual(matchLines(problemMatcher("quarn-runtime"), run.stderr), [
    { file: "fails.bas", line: "3", code: "8", message: "division or remainder by zero" },
  ]);
  assert.deepEqual(matchLines(problemMatcher("quarnc"), run.stderr), []);
});
