// quarnc: the Quarn BASIC compiler tool. Each subcommand is one entry of kCommands.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "command_line.h"
#include "error.h"
#include "image_pack.h"
#include "runtime_location.h"
#include "subcommands.h"

#ifndef QUARNC_VERSION
// Used when the build defines no version. It must stay a string literal, since --version prints it
// with %s.
#define QUARNC_VERSION "unknown"
#endif

namespace quarn {
namespace {

// `run` receives the arguments after the command's name, and what it returns becomes the exit
// status of the process.
struct Command {
  const char* name;
  const char* synopsis;  // what follows "quarnc NAME"
  const char* summary;
  int (*run)(const Arguments& args);
};

const KnownOption kOutput{"--output", "-o"};
const KnownOption kRuntime{"--runtime", ""};

// Zero operands are refused like two or more: "expected one IMAGE, got 2". The exception reaches
// main, which exits with status 2.
std::string OnlyOperand(const ParsedArguments& parsed, const char* what) {
  if (parsed.operands.size() != 1)
    throw UsageError(std::string("expected one ") + what + ", got " +
                     std::to_string(parsed.operands.size()));
  return parsed.operands.front();
}

std::string RequiredOutput(const ParsedArguments& parsed) {
  if (auto out = parsed.Value(kOutput.name)) return *out;
  throw UsageError("missing -o OUTPUT");
}

// The operand and the output are checked before the run-time is looked for, so wrong usage is
// reported first. Status 0 follows whenever PackFile returns, so a failure shows in the exit
// status only when it is thrown.
int RunPack(const Arguments& args) {
  const ParsedArguments parsed = ParseArguments(args, {kOutput, kRuntime});
  const std::string image = OnlyOperand(parsed, "IMAGE");
  const std::string out = RequiredOutput(parsed);
  // Without --runtime an empty path is passed along with quarnc's own directory; the search order
  // is described in PrintHelp.
  const std::string runtime = FindRuntime(parsed.Value(kRuntime.name).value_or(""), OwnDirectory());
  PackFile(image, runtime, out);
  return 0;
}

// Takes no --runtime, because unpacking reads only the executable it is given.
int RunUnpack(const Arguments& args) {
  const ParsedArguments parsed = ParseArguments(args, {kOutput});
  const std::string exe = OnlyOperand(parsed, "EXE");
  UnpackFile(exe, RequiredOutput(parsed));
  return 0;
}

// Both PrintHelp and FindCommand walk this table, so a new entry is at once listed and callable.
// Its order is the order of the help text, and a line break inside a synopsis carries its own
// indentation.
const Command kCommands[] = {
    {"build",
     "PROG.bas [-o OUT.exe] [--icon APP.ico] [--resource TYPE,NAME,FILE]... [--console] [--runtime "
     "PATH]\n"
     "        [--version N.N.N.N] [--product TEXT] [--company TEXT] [--description TEXT] "
     "[--copyright TEXT] [--format text|json]",
     "compile PROG.bas into an executable (PROG.exe beside it unless -o names another file); "
     "with --format json the errors are one JSON list on standard output",
     RunBuildCommand},
    {"check", "PROG.bas [--format text|json]",
     "compile PROG.bas and report its errors without writing anything (--format json: as one "
     "JSON list of file, line, column, endColumn, severity, code, message on standard output)",
     RunCheckCommand},
    {"run",
     "PROG.bas [--icon APP.ico] [--resource TYPE,NAME,FILE]... [--console] [--runtime PATH] "
     "[--version ...]",
     "build PROG.bas into a temporary folder and run it in the source's folder (through Wine on "
     "Linux)",
     RunRunCommand},
    {"dump", "PROG.bas|PROG.exe",
     "print the program image readably: source line numbers, tokens by name", RunDumpCommand},
    {"explain", "N", "print what run-time ErrorCode N means and which commands can stop with it",
     RunExplainCommand},
    {"keywords", "[--json]", "print the keyword table (as a JSON list with --json)",
     RunKeywordsCommand},
    {"reference", "--markdown|--grammar",
     "print the language reference (docs/language.md) or the TextMate grammar of the editors/ "
     "folder",
     RunReferenceCommand},
    {"pack", "IMAGE -o OUT.exe [--runtime PATH]",
     "copy the run-time with the program image IMAGE in it to OUT.exe", RunPack},
    {"unpack", "EXE -o IMAGE", "write the program image packed in EXE to IMAGE", RunUnpack},
};

void PrintHelp() {
  std::printf("usage: quarnc COMMAND [ARGUMENTS]\n       quarnc --help | --version\n\ncommands:\n");
  for (const Command& c : kCommands)
    std::printf("  %s %s\n      %s\n", c.name, c.synopsis, c.summary);
  // This text is itself the printf format, so a literal percent sign added to it has to be
  // doubled.
  std::printf(
      "\nThe run-time for build, run and pack is --runtime PATH, else quarnrt.exe in the directory "
      "of\n"
      "quarnc itself, else ../win/runtime/quarnrt.exe relative to that directory (the\n"
      "layout of a build tree).\n"
      "\nAfter build or run, --version, --product, --company, --description and --copyright give "
      "the\n"
      "program's version information; each wins over its directive (#VERSION, #PRODUCT, ...).\n"
      "\nExit status: 0 success, 1 errors in the source or input, 2 wrong usage;\n"
      "run returns the program's own exit status: 1 when an error stopped it, which run\n"
      "writes on standard error as FILE:LINE: run-time error CODE: meaning.\n");
}

// The match is exact, including case. The pointer refers to the static table and stays valid for
// the whole run; nullptr means no such command.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// Looks at arguments in any position up to "--", so in "run PROG.bas -- --help" the last word is
// not a request for quarnc's help.
bool AsksForHelp(const Arguments& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

int Dispatch(const Arguments& args) {
  if (args.empty()) throw UsageError("no command given");
  const std::string& first = args.front();
  // Handled before the table lookup, so "help" and the options need no entry there. Whatever
  // follows them is ignored.
  if (first == "--help" || first == "-h" || first == "help") {
    PrintHelp();
    return 0;
  }
  if (first == "--version") {
    std::printf("quarnc %s\n", QUARNC_VERSION);
    return 0;
  }
  const Command* command = FindCommand(first);
  if (!command) throw UsageError("unknown command '" + first + "'");
  // args is known not to be empty here, so begin() + 1 is at most end(); a command given alone
  // gets an empty list.
  const Arguments rest(args.begin() + 1, args.end());
  // Asked before the command runs, so "quarnc pack --help" prints the usage instead of complaining
  // about a missing IMAGE, and nothing is written.
  if (AsksForHelp(rest)) {
    std::printf("usage: quarnc %s %s\n  %s\n", command->name, command->synopsis, command->summary);
    return 0;
  }
  return command->run(rest);
}

}  // namespace
}  // namespace quarn

// Turns exceptions into exit statuses: 2 for wrong usage, with a hint at --help, and 1 for other
// standard exceptions. The UsageError handler stands first so that the general one cannot take its
// case. Without an exception the command's own status is passed through, which is how run hands on
// the program's status.
int main(int argc, char** argv) {
  try {
    return quarn::Dispatch(quarn::Arguments(argv + 1, argv + argc));
  } catch (const quarn::UsageError& e) {
    std::fprintf(stderr, "quarnc: error: %s\nTry 'quarnc --help'.\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarnc: error: %s\n", e.what());
    return 1;
  }
}
