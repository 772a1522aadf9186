// The extension: the Build, Run and Check commands as tasks with the problem matchers, the
// diagnostics of each saved file, and hover and completion from quarnc's keyword table.
import * as path from "node:path";
import * as vscode from "vscode";

import { QuarnDiagnostic, parseDiagnostics, rangeOf } from "./diagnostics";
import { KeywordRow, completionKind, hoverText, parseKeywords, wordAt } from "./keywords";
import { QuarnCommand, checkArguments, commandArguments, runQuarnc } from "./quarnc";

const LANGUAGE = "quarn-basic";

function quarncPath(): string {
  return vscode.workspace.getConfiguration("quarnBasic").get<string>("quarncPath", "quarnc");
}

function activeBasicFile(): vscode.TextDocument | undefined {
  const document = vscode.window.activeTextEditor?.document;
  return document && document.languageId === LANGUAGE ? document : undefined;
}

// A command runs quarnc as a task in the terminal, where the problem matchers read its output.
async function runCommand(command: QuarnCommand): Promise<void> {
  const document = activeBasicFile();
  if (!document) {
    void vscode.window.showWarningMessage("Open a Quarn BASIC file first.");
    return;
  }
  await document.save();
  const file = document.uri.fsPath;
  const folder = vscode.workspace.getWorkspaceFolder(document.uri) ?? vscode.TaskScope.Workspace;
  const task = new vscode.Task(
    { type: "quarn", command, file },
    folder,
    `${command} ${path.basename(file)}`,
    "quarn",
    new vscode.ProcessExecution(quarncPath(), commandArguments(command, file), {
      cwd: path.dirname(file),
    }),
    ["$quarnc", "$quarn-runtime"],
  );
  await vscode.tasks.executeTask(task);
}

function toVscode(d: QuarnDiagnostic): vscode.Diagnostic {
  const r = rangeOf(d);
  const range = new vscode.Range(r.line, r.startCharacter, r.line, r.endCharacter);
  const severity =
    d.severity === "error" ? vscode.DiagnosticSeverity.Error : vscode.DiagnosticSeverity.Warning;
  const diagnostic = new vscode.Diagnostic(range, d.message, severity);
  diagnostic.code = d.code;
  diagnostic.source = "quarnc";
  return diagnostic;
}

async function checkDocument(
  document: vscode.TextDocument,
  collection: vscode.DiagnosticCollection,
): Promise<void> {
  if (document.languageId !== LANGUAGE || document.uri.scheme !== "file") return;
  try {
    const output = await runQuarnc(quarncPath(), checkArguments(document.uri.fsPath));
    collection.set(document.uri, parseDiagnostics(output.stdout).map(toVscode));
  } catch (error) {
    void vscode.window.showErrorMessage(`Quarn BASIC: ${(error as Error).message}`);
  }
}

// The keyword table, read from quarnc once and again after its path changes.
class KeywordTable {
  private rows: Promise<Map<string, KeywordRow>> | undefined;

  get(): Promise<Map<string, KeywordRow>> {
    if (!this.rows) {
      const rows = runQuarnc(quarncPath(), ["keywords", "--json"]).then((o) => parseKeywords(o.stdout));
      rows.catch(() => this.forget()); // asked again next time
      this.rows = rows;
    }
    return this.rows;
  }

  forget(): void {
    this.rows = undefined;
  }
}

function hoverProvider(table: KeywordTable): vscode.HoverProvider {
  return {
    async provideHover(document, position) {
      const word = wordAt(document.lineAt(position.line).text, position.character);
      const row = word ? (await table.get()).get(word.toUpperCase()) : undefined;
      return row ? new vscode.Hover(new vscode.MarkdownString(hoverText(row))) : undefined;
    },
  };
}

const ITEM_KINDS = {
  keyword: vscode.CompletionItemKind.Keyword,
  function: vscode.CompletionItemKind.Function,
  constant: vscode.CompletionItemKind.Constant,
};

function completionProvider(table: KeywordTable): vscode.CompletionItemProvider {
  return {
    async provideCompletionItems() {
      const items: vscode.CompletionItem[] = [];
      for (const row of (await table.get()).values()) {
        const item = new vscode.CompletionItem(row.name, ITEM_KINDS[completionKind(row)]);
        item.detail = row.syntax;
        item.documentation = new vscode.MarkdownString(row.summary);
        items.push(item);
      }
      return items;
    },
  };
}

export function activate(context: vscode.ExtensionContext): void {
  const collection = vscode.languages.createDiagnosticCollection(LANGUAGE);
  const table = new KeywordTable();
  const commands: QuarnCommand[] = ["build", "run", "check"];
  for (const command of commands)
    context.subscriptions.push(
      vscode.commands.registerCommand(`quarn.${command}`, () => runCommand(command)),
    );
  context.subscriptions.push(
    collection,
    vscode.workspace.onDidSaveTextDocument((document) => {
      const enabled = vscode.workspace.getConfiguration("quarnBasic").get<boolean>("checkOnSave", true);
      if (enabled) void checkDocument(document, collection);
    }),
    vscode.workspace.onDidCloseTextDocument((document) => collection.delete(document.uri)),
    vscode.workspace.onDidChangeConfiguration((e) => {
      if (e.affectsConfiguration("quarnBasic.quarncPath")) table.forget();
    }),
    vscode.languages.registerHoverProvider(LANGUAGE, hoverProvider(table)),
    vscode.languages.registerCompletionItemProvider(LANGUAGE, completionProvider(table)),
  );
}

export function deactivate(): void {}
