// The keyword table as quarnc gives it (quarnc keywords --json): the rows, and the hover and
// completion texts made from them. Nothing here knows a keyword of its own.

export interface KeywordRow {
  name: string;
  form: string; // statement, function, special, provided (by the compiler) or constant
  syntax: string;
  summary: string;
  code?: number;
  result?: string;
  errors?: number[];
}

function isRow(value: unknown): value is KeywordRow {
  if (typeof value !== "object" || value === null) return false;
  const row = value as Record<string, unknown>;
  return (
    typeof row.name === "string" &&
    typeof row.form === "string" &&
    typeof row.syntax === "string" &&
    typeof row.summary === "string"
  );
}

// The rows of `json` by upper-case name; an error names what is wrong with the text.
export function parseKeywords(json: string): Map<string, KeywordRow> {
  const list: unknown = JSON.parse(json);
  if (!Array.isArray(list)) throw new Error("quarnc keywords --json gave no list");
  const rows = new Map<string, KeywordRow>();
  for (const item of list) {
    if (!isRow(item)) throw new Error("quarnc keywords --json gave a row without name, form, syntax or summary");
    rows.set(item.name.toUpperCase(), item);
  }
  return rows;
}

// The hover of a keyword or constant: its syntax as code, then its one-line summary.
export function hoverText(row: KeywordRow): string {
  return "```quarn-basic\n" + row.syntax + "\n```\n\n" + row.summary;
}

// The word of a BASIC line around a character position (names may end in $), or "".
export function wordAt(line: string, character: number): string {
  const isWord = (c: string | undefined) => c !== undefined && /[A-Za-z0-9_$]/.test(c);
  let start = character;
  while (start > 0 && isWord(line[start - 1])) start--;
  let end = character;
  while (isWord(line[end])) end++;
  return line.slice(start, end);
}

export type CompletionKind = "keyword" | "function" | "constant";

// What a completion item shows for a row.
export function completionKind(row: KeywordRow): CompletionKind {
  if (row.form === "constant") return "constant";
  return row.form === "function" || row.form === "provided" ? "function" : "keyword";
}
