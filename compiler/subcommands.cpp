// The subcommands of quarnc that work on BASIC source: build, check, run, dump, explain.
#include "subcommands.h"

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "build.h"
#include "command_line.h"
#include "dump.h"
#include "error.h"
#include "file_io.h"
#include "image_pack.h"
#include "keyword_listing.h"
#include "reference.h"
#include "run_program.h"
#include "runtime_location.h"
#include "source_text.h"
#include "version_info.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Turns the arguments of a quarnc command into calls on the compiler, then prints or runs what
// comes back. Every command first tells ParseArguments which options it accepts and checks its
// operands, throwing UsageError before the real work starts. build and run share
// ParseBuildOptions, which fills one BuildOptions for BuildProgram; run then starts the executable
// from a scratch directory and passes on its exit status. The commands share no changing state, so
// each can be called alone.
const KnownOption kOutput{"--output", "-o"};
const KnownOption kRuntime{"--runtime", ""};
const KnownOption kIcon{"--icon", ""};
const KnownOption kConsole{"--console", "", false};
const KnownOption kJson{"--json", "", false};
const KnownOption kFormat{"--format", ""};
// The version information; --version after a command is the program's, not quarnc's.
const KnownOption kVersion{"--version", ""};
const KnownOption kProduct{"--product", ""};
const KnownOption kCompany{"--company", ""};
const KnownOption kDescription{"--description", ""};
const KnownOption kCopyright{"--copyright", ""};

std::string OneOperand(const ParsedArguments& parsed, const char* what) {
  if (parsed.operands.size() != 1)
    throw UsageError(std::string("expected one ") + what + ", got " +
                     std::to_string(parsed.operands.size()));
  return parsed.operands.front();
}

// --resource may be given many times, which ParseArguments does not allow; take them out first.
std::vector<std::string> TakeResources(Arguments& args) {
  std::vector<std::string> resources;
  for (std::size_t i = 0; i < args.size();) {
    // Everything from -- on is left alone, so a --resource after it stays for ParseArguments to
    // judge.
    if (args[i] == "--") break;
    if (args[i] == "--resource") {
      if (i + 1 >= args.size()) throw UsageError("option --resource needs a value");
      resources.push_back(args[i + 1]);
      // The index stays put after an erase, because the next argument has moved into its place.
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i + 2));
    } else if (args[i].rfind("--resource=", 0) == 0) {
      // The prefix --resource= has 11 characters, so "--resource=a.bmp" gives "a.bmp".
      resources.push_back(args[i].substr(11));
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return resources;
}

std::u16string VersionText(const ParsedArguments& parsed, const KnownOption& option) {
  const std::string text = parsed.Value(option.name).value_or("");
  const std::u16string wide = Utf16FromUtf8(text);
  // The limit counts UTF-16 units, so a character outside the Basic Multilingual Plane takes two
  // of the 255.
  if (wide.size() > kMaxVersionText)
    throw UsageError(option.name + " takes at most " + std::to_string(kMaxVersionText) +
                     " characters");
  return wide;
}

VersionInfo ParseVersionOptions(const ParsedArguments& parsed) {
  VersionInfo version;
  version.version = parsed.Value(kVersion.name).value_or("");
  std::size_t bad_at = 0;
  // Has tells a version given as empty text from one not given: the first goes to ParseVersion,
  // which refuses it, and the second leaves the field empty.
  if (parsed.Has(kVersion.name) && !ParseVersion(version.version, bad_at))
    throw UsageError(std::string("--version: ") + kVersionRule + ", not '" + version.version + "'");
  version.product = VersionText(parsed, kProduct);
  version.company = VersionText(parsed, kCompany);
  version.description = VersionText(parsed, kDescription);
  version.copyright = VersionText(parsed, kCopyright);
  return version;
}

// --format text (the default) or --format json: how check and build report source errors.
DiagnosticFormat ParseFormat(const ParsedArguments& parsed) {
  const std::string format = parsed.Value(kFormat.name).value_or("text");
  if (format == "text") return DiagnosticFormat::kText;
  if (format == "json") return DiagnosticFormat::kJson;
  throw UsageError("--format takes text or json, not '" + format + "'");
}

// Takes its own copy of the arguments, because TakeResources erases from it. Without with_output,
// --output and --format are not among the known options: run picks the output path itself and
// reports errors as text.
BuildOptions ParseBuildOptions(Arguments args, bool with_output) {
  BuildOptions options;
  options.resources = TakeResources(args);
  std::vector<KnownOption> known = {kRuntime, kIcon,    kConsole,     kVersion,
                                    kProduct, kCompany, kDescription, kCopyright};
  if (with_output) {
    known.push_back(kOutput);
    known.push_back(kFormat);
  }
  const ParsedArguments parsed = ParseArguments(args, known);
  options.source = OneOperand(parsed, "PROG.bas");
  options.output = parsed.Value(kOutput.name).value_or("");
  options.icon = parsed.Value(kIcon.name).value_or("");
  options.console = parsed.Has(kConsole.name);
  options.version = ParseVersionOptions(parsed);
  options.format = ParseFormat(parsed);
  options.runtime = FindRuntime(parsed.Value(kRuntime.name).value_or(""), OwnDirectory());
  return options;
}

// Windows executables begin with the letters MZ. The size is tested first, so a file of one byte
// or none is not indexed.
bool LooksLikeExecutable(const Bytes& bytes) {
  return bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
}

}  // namespace

int RunBuildCommand(const Arguments& args) {
  return BuildProgram(ParseBuildOptions(args, true), std::cerr, std::cout);
}

// The JSON list goes to standard output, for the editor that asked for it.
int RunCheckCommand(const Arguments& args) {
  const ParsedArguments parsed = ParseArguments(args, {kFormat});
  const DiagnosticFormat format = ParseFormat(parsed);
  std::ostream& errors = format == DiagnosticFormat::kJson ? std::cout : std::cerr;
  // Only whether a program came back counts here; the program itself is dropped, and source errors
  // give status 1.
  return CompileFile(OneOperand(parsed, "PROG.bas"), errors, format) ? 0 : 1;
}

// Builds into a scratch directory and runs the result. The scratch object lives until the function
// returns, so it outlasts the program started from it.
int RunRunCommand(const Arguments& args) {
  BuildOptions options = ParseBuildOptions(args, false);
  const ScratchDirectory scratch;
  options.output =
      (fs::path(scratch.path()) / fs::path(options.source).filename().replace_extension(".exe"))
          .string();
  // Both streams are standard error, so build messages stay out of standard output.
  const int status = BuildProgram(options, std::cerr, std::cerr);
  if (status != 0) return status;
  // Text still buffered here must go out before the program writes its own, or the two could
  // appear in the wrong order.
  std::fflush(stdout);
  // The path is made absolute first, because a bare "pong.bas" has an empty parent_path.
  const fs::path folder = fs::absolute(options.source).parent_path();
  const std::string exe = fs::absolute(options.output).string();
  // Through the watcher, where there is one, so that the fatal error box never waits for a
  // click that nobody may be there to give, and its error is reported here instead.
  const std::string watcher = FindWatcher(options.runtime, OwnDirectory());
  const std::string report = (fs::path(scratch.path()) / "fatal-error.txt").string();
  const int exit_code = watcher.empty() ? RunExecutable(exe, folder.string())
                                        : RunWatched(watcher, exe, report, folder.string());
  if (exit_code == 127) throw Error("cannot start " + options.output);
  FatalError fatal;
  // A fatal error found in the report makes the status 1, whatever exit code the watched run
  // returned.
  if (!watcher.empty() && ReadFatalReport(report, fatal)) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", FatalErrorMessage(options.source, fatal).c_str());
    return 1;
  }
  return exit_code;
}

int RunDumpCommand(const Arguments& args) {
  const ParsedArguments parsed = ParseArguments(args, {});
  const std::string path = OneOperand(parsed, "PROG.bas or PROG.exe");
  std::string image;
  // A .bas source is compiled in memory for its image. Other files are read as they are: an
  // executable is unpacked first, and anything else is taken for a bare image.
  if (fs::path(path).extension() == ".bas") {
    const auto program = CompileFile(path, std::cerr);
    if (!program) return 1;
    image = program->image;
  } else {
    Bytes bytes = ReadFileBytes(path);
    if (LooksLikeExecutable(bytes)) {
      try {
        bytes = UnpackImage(std::move(bytes));
      } catch (const Error& e) {
        throw Error(path + ": " + e.what());
      }
    }
    image.assign(bytes.begin(), bytes.end());
  }
  std::fputs(DumpImage(image).c_str(), stdout);
  return 0;
}

int RunExplainCommand(const Arguments& args) {
  const ParsedArguments parsed = ParseArguments(args, {});
  const std::string number = OneOperand(parsed, "ErrorCode");
  // Three digits at most keep std::stoi within range, and signs and blanks are refused. A number
  // such as 999 passes here and is left to ExplainErrorCode.
  if (number.empty() || number.size() > 3 ||
      number.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError("an ErrorCode is a number from 1 to 255, not '" + number + "'");
  const std::string text = ExplainErrorCode(std::stoi(number));
  if (text.empty()) throw Error("ErrorCode " + number + " is not one the run-time sets");
  std::fputs(text.c_str(), stdout);
  return 0;
}

int RunKeywordsCommand(const Arguments& args) {
  const ParsedArguments parsed = ParseArguments(args, {kJson});
  if (!parsed.operands.empty()) throw UsageError("keywords takes no operands");
  std::fputs((parsed.Has(kJson.name) ? KeywordsJson() : KeywordsText()).c_str(), stdout);
  return 0;
}

int RunReferenceCommand(const Arguments& args) {
  const KnownOption markdown{"--markdown", "", false}, grammar{"--grammar", "", false};
  const ParsedArguments parsed = ParseArguments(args, {markdown, grammar});
  // The two Has results are equal when both options or neither are given, so exactly one must be
  // present.
  if (!parsed.operands.empty() || parsed.Has(markdown.name) == parsed.Has(grammar.name))
    throw UsageError("reference takes --markdown or --grammar");
  std::fputs((parsed.Has(markdown.name) ? LanguageReference() : TextMateGrammar()).c_str(), stdout);
  return 0;
}

}  // namespace quarn
