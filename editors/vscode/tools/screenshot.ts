// Draws a sample file as the grammar colours it, with the errors that quarnc check reports
// squiggled under their tokens: an HTML page and an ImageMagick drawing (MVG) of it, for the
// picture in docs/editor.md.
//
//   node out/tools/screenshot.js GRAMMAR SAMPLE QUARNC OUT_BASENAME
//
// writes OUT_BASENAME.html and OUT_BASENAME.mvg; `convert mvg:OUT.mvg OUT.png` renders it.
import { execFileSync } from "node:child_process";
import * as fs from "node:fs";
import * as path from "node:path";
import * as oniguruma from "vscode-oniguruma";
import * as textmate from "vscode-textmate";

import { QuarnDiagnostic, parseDiagnostics } from "../src/diagnostics";
import { checkArguments } from "../src/quarnc";

interface Piece {
  text: string;
  colour: string;
}

const BACKGROUND = "#1e1e1e";
const FOREGROUND = "#d4d4d4";
const ERROR = "#f14c4c";
// The most specific scope prefix decides; these are the colours of a common dark theme.
const COLOURS: [string, string][] = [
  ["comment", "#6a9955"],
  ["string", "#ce9178"],
  ["constant.numeric", "#b5cea8"],
  ["constant.language", "#4fc1ff"],
  ["keyword.control", "#c586c0"],
  ["keyword.other.statement", "#569cd6"],
  ["keyword.operator", "#d4d4d4"],
  ["support.function", "#dcdcaa"],
  ["support.type", "#4ec9b0"],
  ["entity.name.label", "#d7ba7d"],
  ["meta.preprocessor", "#9b9b9b"],
];

function colourOf(scopes: string[]): string {
  for (let i = scopes.length - 1; i >= 0; i--)
    for (const [prefix, colour] of COLOURS) if (scopes[i].startsWith(prefix)) return colour;
  return FOREGROUND;
}

async function loadGrammar(grammarPath: string): Promise<textmate.IGrammar> {
  const wasm = fs.readFileSync(require.resolve("vscode-oniguruma/release/onig.wasm"));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns: string[]) => new oniguruma.OnigScanner(patterns),
      createOnigString: (text: string) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async () => textmate.parseRawGrammar(fs.readFileSync(grammarPath, "utf8"), grammarPath),
  });
  const grammar = await registry.loadGrammar("source.quarn-basic");
  if (!grammar) throw new Error(`cannot load ${grammarPath}`);
  return grammar;
}

function colourLines(grammar: textmate.IGrammar, lines: string[]): Piece[][] {
  let state = textmate.INITIAL;
  return lines.map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    return result.tokens.map((t) => ({ text: line.slice(t.startIndex, t.endIndex), colour: colourOf(t.scopes) }));
  });
}

function html(lines: Piece[][], diagnostics: QuarnDiagnostic[]): string {
  const escape = (s: string) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  const body = lines
    .map((pieces, n) => {
      const text = pieces.map((p) => `<span style="color:${p.colour}">${escape(p.text)}</span>`).join("");
      const notes = diagnostics.filter((d) => d.line === n + 1);
      return text + notes.map((d) => `  <span style="color:${ERROR}">${escape(d.message)}</span>`).join("");
    })
    .join("\n");
  return `<!DOCTYPE html>\n<html><body style="background:${BACKGROUND}"><pre style="font-family:monospace">${body}</pre></body></html>\n`;
}

const FONT = "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";
const CELL = { width: 9, height: 20, size: 15 };
const MARGIN = { left: 56, top: 16 };

function mvgText(text: string): string {
  return '"' + text.replace(/\\/g, "\\\\").replace(/"/g, '\\"') + '"';
}

// A wavy line under columns [from, to) of a line's baseline.
function squiggle(line: number, from: number, to: number): string {
  const y = MARGIN.top + (line + 1) * CELL.height - 2;
  const points: string[] = [];
  for (let x = MARGIN.left + from * CELL.width, up = true; x <= MARGIN.left + to * CELL.width; x += 3, up = !up)
    points.push(`${x},${up ? y - 2 : y + 1}`);
  return `stroke "${ERROR}" stroke-width 1 fill none polyline ${points.join(" ")}\nstroke none\n`;
}

function note(d: QuarnDiagnostic): string {
  return `${d.line}:${d.column} ${d.message} (${d.code})`;
}

function mvg(lines: Piece[][], diagnostics: QuarnDiagnostic[]): string {
  const widest = Math.max(
    ...lines.map((pieces) => pieces.reduce((n, p) => n + p.text.length, 0)),
    ...diagnostics.map((d) => note(d).length),
  );
  const width = MARGIN.left * 2 + widest * CELL.width;
  const height = MARGIN.top * 2 + (lines.length + 1 + diagnostics.length) * CELL.height;
  let out = `viewbox 0 0 ${width} ${height}\nfill "${BACKGROUND}" rectangle 0,0 ${width},${height}\n`;
  out += `font ${mvgText(FONT)}\nfont-size ${CELL.size}\n`;
  lines.forEach((pieces, n) => {
    const y = MARGIN.top + (n + 1) * CELL.height - 5;
    out += `fill "#858585" text 8,${y} ${mvgText(String(n + 1).padStart(3))}\n`;
    let column = 0;
    for (const p of pieces) {
      if (p.text.trim()) out += `fill "${p.colour}" text ${MARGIN.left + column * CELL.width},${y} ${mvgText(p.text)}\n`;
      column += p.text.length;
    }
  });
  diagnostics.forEach((d, n) => {
    out += squiggle(d.line - 1, d.column - 1, Math.max(d.endColumn - 1, d.column));
    const y = MARGIN.top + (lines.length + 1 + n) * CELL.height + 4;
    out += `fill "${ERROR}" text ${MARGIN.left},${y} ${mvgText(note(d))}\n`;
  });
  return out;
}

async function main(): Promise<void> {
  const [grammarPath, sample, quarnc, base] = process.argv.slice(2);
  if (!base) throw new Error("usage: screenshot.js GRAMMAR SAMPLE QUARNC OUT_BASENAME");
  const lines = fs.readFileSync(sample, "utf8").replace(/\n$/, "").split("\n");
  const pieces = colourLines(await loadGrammar(grammarPath), lines);
  let json = "[]";
  try {
    json = execFileSync(quarnc, checkArguments(sample), { encoding: "utf8" });
  } catch (error) {
    json = (error as { stdout: string }).stdout;
  }
  const diagnostics = parseDiagnostics(json);
  fs.mkdirSync(path.dirname(base), { recursive: true });
  fs.writeFileSync(base + ".html", html(pieces, diagnostics));
  fs.writeFileSync(base + ".mvg", mvg(pieces, diagnostics));
}

main().catch((error: Error) => {
  console.error(`screenshot: ${error.message}`);
  process.exit(1);
});
