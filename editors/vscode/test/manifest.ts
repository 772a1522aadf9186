// The extension's own files as the tests read them: its manifest and language configuration.
import * as fs from "node:fs";
import * as path from "node:path";

export const ROOT = path.resolve(__dirname, "..", "..");

export function readJson(name: string): any {
  return JSON.parse(fs.readFileSync(path.join(ROOT, name), "utf8"));
}

export interface Matcher {
  name: string;
  pattern: { regexp: string; file: number; line: number; column?: number; code?: number; message: number };
}

export function problemMatcher(name: string): Matcher {
  const matcher = readJson("package.json").contributes.problemMatchers.find((m: Matcher) => m.name === name);
  if (!matcher) throw new Error(`package.json has no problem matcher ${name}`);
  return matcher;
}

// What a matcher's pattern takes from each line of `output` that it matches.
export function matchLines(matcher: Matcher, output: string): Record<string, string>[] {
  const regexp = new RegExp(matcher.pattern.regexp);
  const found: Record<string, string>[] = [];
  for (const line of output.split(/\r?\n/)) {
    const m = regexp.exec(line);
    if (!m) continue;
    const fields: Record<string, string> = {};
    for (const [key, group] of Object.entries(matcher.pattern))
      if (typeof group === "number") fields[key] = m[group];
    found.push(fields);
  }
  return found;
}
