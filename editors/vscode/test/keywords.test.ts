// Hover and completion texts from the keyword table, on rows of its own and on the table
// that the built quarnc gives.
import { strict as assert } from "node:assert";
import { execFileSync } from "node:child_process";
import { test } from "node:test";

import { completionKind, hoverText, parseKeywords, wordAt } from "../src/keywords";

const QUARNC = process.env.QUARNC ?? "";

test("rows are found by name in any case, and a broken table is refused", () => {
  const rows = parseKeywords(
    '[{"code": 62, "name": "LEFT$", "form": "function", "syntax": "LEFT$(text, count)", "summary": "the first count characters"},' +
      '{"name": "WM_CLOSE", "form": "constant", "syntax": "WM_CLOSE", "summary": "a close request"}]',
  );
  assert.equal(rows.get("LEFT$")?.syntax, "LEFT$(text, count)");
  assert.equal(completionKind(rows.get("LEFT$")!), "function");
  assert.equal(completionKind(rows.get("WM_CLOSE")!), "constant");
  assert.throws(() => parseKeywords('{"name": "X"}'), /no list/);
  assert.throws(() => parseKeywords('[{"name": "X", "form": "statement"}]'), /without name/);
});

test("the word under the cursor takes a trailing $", () => {
  const line = 'PRINT LEFT$(name, 2): x = RND(6)';
  const cases: [number, string][] = [[0, "PRINT"], [3, "PRINT"], [8, "LEFT$"], [11, "LEFT$"], [5, "PRINT"], [26, "RND"], [20, ""]];
  for (const [character, word] of cases) assert.equal(wordAt(line, character), word, `at ${character}`);
});

// The object that the raw JSON text holds on the line of `name`, read without the extension.
function rawRow(json: string, name: string): { syntax: string; summary: string } {
  const line = json.split("\n").find((l) => l.includes(`"name": ${JSON.stringify(name)},`));
  assert.ok(line, `no row for ${name}`);
  return JSON.parse(line.trim().replace(/,$/, ""));
}

test("hover texts of keywords and a constant equal their rows of quarnc keywords --json", { skip: !QUARNC }, () => {
  const json = execFileSync(QUARNC, ["keywords", "--json"], { encoding: "utf8" });
  const rows = parseKeywords(json);
  for (const name of ["PRINT", "LEFT$", "RANDOMIZE", "WM_CLOSE", "ROUND"]) {
    const raw = rawRow(json, name);
    const hover = hoverText(rows.get(name)!);
    assert.equal(hover, "```quarn-basic\n" + raw.syntax + "\n```\n\n" + raw.summary);
  }
  assert.ok(rows.size > 400, "the keywords and the named constants");
  assert.equal(completionKind(rows.get("SPLIT")!), "function", "a function that the compiler provides");
});
