// Reading quarnc's JSON diagnostics, and the ranges they cover, on lists of its own and on
// what the built quarnc reports for a source with two errors.
import { strict as assert } from "node:assert";
import { execFileSync } from "node:child_process";
import * as fs from "node:fs";
import * as os from "node:os";
import * as path from "node:path";
import { test } from "node:test";

import { parseDiagnostics, rangeOf } from "../src/diagnostics";
import { checkArguments, runQuarnc } from "../src/quarnc";

const QUARNC = process.env.QUARNC ?? "";

test("a diagnostic covers its token, and at least one character", () => {
  const [word, end] = parseDiagnostics(
    '[{"file": "a.bas", "line": 3, "column": 5, "endColumn": 10, "severity": "error", "code": "QB0001", "message": "m"},' +
      '{"file": "a.bas", "line": 2, "column": 10, "endColumn": 10, "severity": "error", "code": "QB0002", "message": "n"}]',
  );
  assert.deepEqual(rangeOf(word), { line: 2, startCharacter: 4, endCharacter: 9 });
  assert.deepEqual(rangeOf(end), { line: 1, startCharacter: 9, endCharacter: 10 });
});

test("malformed lists are refused", () => {
  assert.throws(() => parseDiagnostics("{}"), /no list/);
  assert.throws(() => parseDiagnostics('[{"file": "a.bas", "line": "3"}]'), /diagnostic 1/);
  assert.deepEqual(parseDiagnostics("[]"), []);
});

test("quarnc check --format json gives the places that its text form names", { skip: !QUARNC }, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quarn-editor-"));
  const file = path.join(folder, "two.bas");
  fs.writeFileSync(file, 'DIM a AS INT\nPRINT a +\nx = LEFT$("a")\n');
  const output = await runQuarnc(QUARNC, checkArguments(file));
  assert.equal(output.status, 1);
  const found = parseDiagnostics(output.stdout);
  let text = "";
  try {
    execFileSync(QUARNC, ["check", file], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    text = (error as { stderr: string }).stderr;
  }
  const places = [...text.matchAll(/^(.*):(\d+):(\d+): error: (.*)$/gm)].map((m) => [m[1], +m[2], +m[3], m[4]]);
  assert.deepEqual(found.map((d) => [d.file, d.line, d.column, d.message]), places);
  assert.equal(found.length, 2);
  assert.deepEqual(rangeOf(found[1]), { line: 2, startCharacter: 4, endCharacter: 9 });
  fs.rmSync(folder, { recursive: true });
});
