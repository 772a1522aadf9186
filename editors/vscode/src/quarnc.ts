// Calling quarnc: the arguments of each command, and running it for its output.
import { execFile } from "node:child_process";

export type QuarnCommand = "build" | "run" | "check";

export function commandArguments(command: QuarnCommand, file: string): string[] {
  return [command, file];
}

export function checkArguments(file: string): string[] {
  return ["check", file, "--format", "json"];
}

export interface Output {
  status: number;
  stdout: string;
  stderr: string;
}

// Runs quarnc; rejects only when it cannot be started.
export function runQuarnc(quarnc: string, args: string[], cwd?: string): Promise<Output> {
  return new Promise((resolve, reject) => {
    execFile(quarnc, args, { cwd, maxBuffer: 16 * 1024 * 1024 }, (error, stdout, stderr) => {
      if (!error) resolve({ status: 0, stdout, stderr });
      else if (typeof error.code === "number") resolve({ status: error.code, stdout, stderr });
      else reject(new Error(`cannot start ${quarnc}: ${error.message}`));
    });
  });
}
