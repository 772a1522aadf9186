// The errors that quarnc check --format json reports, read and checked, and the ranges they
// cover in the editor's 0-based lines and characters.

export interface QuarnDiagnostic {
  file: string;
  line: number; // 1-based
  column: number; // 1-based
  endColumn: number; // 1-based, just past the token
  severity: "error" | "warning";
  code: string;
  message: string;
}

export interface EditorRange {
  line: number;
  startCharacter: number;
  endCharacter: number;
}

function isDiagnostic(value: unknown): value is QuarnDiagnostic {
  if (typeof value !== "object" || value === null) return false;
  const d = value as Record<string, unknown>;
  return (
    typeof d.file === "string" &&
    Number.isInteger(d.line) &&
    Number.isInteger(d.column) &&
    Number.isInteger(d.endColumn) &&
    (d.severity === "error" || d.severity === "warning") &&
    typeof d.code === "string" &&
    typeof d.message === "string"
  );
}

export function parseDiagnostics(json: string): QuarnDiagnostic[] {
  const list: unknown = JSON.parse(json);
  if (!Array.isArray(list)) throw new Error("quarnc check --format json gave no list");
  return list.map((item, index) => {
    if (!isDiagnostic(item)) throw new Error(`diagnostic ${index + 1} of quarnc is malformed`);
    return item;
  });
}

// A diagnostic's range: at least one character, so that an error at the end of a line shows.
export function rangeOf(d: QuarnDiagnostic): EditorRange {
  const start = Math.max(d.column - 1, 0);
  const end = Math.max(d.endColumn - 1, start + 1);
  return { line: Math.max(d.line - 1, 0), startCharacter: start, endCharacter: end };
}
