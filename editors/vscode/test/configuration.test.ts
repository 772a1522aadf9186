// The language configuration's indentation and folding patterns on the block lines of the
// language, and the snippets, which must be programs that quarnc accepts.
import { strict as assert } from "node:assert";
import { spawnSync } from "node:child_process";
import * as fs from "node:fs";
import * as os from "node:os";
import * as path from "node:path";
import { test } from "node:test";

import { readJson } from "./manifest";

const QUARNC = process.env.QUARNC ?? "";
const configuration = readJson("language-configuration.json");
const pattern = (text: string) => new RegExp(text);

const OPENERS = ["SUB events", "function area(r AS DOUBLE) AS DOUBLE", "TYPE person", "If a > 1 Then",
  "  FOR i = 1 TO 10", "WHILE running", "do until done", "SELECT CASE n"];
const CLOSERS = ["END SUB", "end function", "END TYPE", "ENDIF", "End If", "  NEXT i", "WEND", "LOOP UNTIL x",
  "END SELECT", "ENDWHILE"];
const NEITHER = ["IF a THEN PRINT 1", "PRINT \"SUB\"", "x = 1", "NEXTVALUE = 2", "' a comment", "DOUBLE = 1"];

test("block lines open and close folding regions and indentation, in any case", () => {
  const start = pattern(configuration.folding.markers.start), end = pattern(configuration.folding.markers.end);
  const increase = pattern(configuration.indentationRules.increaseIndentPattern);
  const decrease = pattern(configuration.indentationRules.decreaseIndentPattern);
  for (const line of OPENERS) {
    assert.ok(start.test(line) && increase.test(line), `opens: ${line}`);
    assert.ok(!end.test(line) && !decrease.test(line), `does not close: ${line}`);
  }
  for (const line of CLOSERS) {
    assert.ok(end.test(line) && decrease.test(line), `closes: ${line}`);
    assert.ok(!start.test(line), `does not open: ${line}`);
  }
  for (const line of NEITHER)
    assert.ok(!start.test(line) && !end.test(line) && !increase.test(line) && !decrease.test(line), line);
  assert.ok(increase.test("CASE 1, 2") && decrease.test("CASE ELSE") && increase.test("ELSE"));
  assert.ok(!increase.test("SUB s: END SUB"), "a block on one line");
  assert.ok(start.test("' region the tables") && end.test("' End Region") && !start.test("' end region"));
});

test("comments, brackets and quotes", () => {
  assert.equal(configuration.comments.lineComment, "'");
  assert.deepEqual(configuration.brackets, [["(", ")"], ["[", "]"]]);
  assert.ok(configuration.autoClosingPairs.some((p: { open: string }) => p.open === '"'));
});

// A snippet's body with each placeholder replaced by its default text.
function expand(body: string[]): string {
  return body.join("\n").replace(/\$\{\d+:([^}]*)\}/g, "$1").replace(/\$\d+/g, "") + "\n";
}

test("every snippet is a program that quarnc accepts", { skip: !QUARNC }, () => {
  const snippets = readJson("snippets/quarn-basic.json");
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quarn-snippet-"));
  for (const [name, snippet] of Object.entries(snippets) as [string, { body: string[] }][]) {
    const file = path.join(folder, "snippet.bas");
    fs.writeFileSync(file, expand(snippet.body));
    const check = spawnSync(QUARNC, ["check", file], { encoding: "utf8" });
    assert.equal(check.status, 0, `${name}: ${check.stderr}`);
  }
  fs.rmSync(folder, { recursive: true });
});
