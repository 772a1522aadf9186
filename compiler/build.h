// Building a program: compiling its source and making the executable from the run-time.
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "byte_order.h"
#include "program.h"
#include "version_info.h"

namespace quarn {

struct BuildOptions {
  std::string source;
  std::string output;  // empty: the source's name with .exe, beside it
  std::string runtime;
  std::string icon;                    // from --icon, relative to the current directory
  std::vector<std::string> resources;  // --resource TYPE,NAME,FILE
  bool console = false;
  VersionInfo version;  // from --version, --product, ...: each wins over its directive
  DiagnosticFormat format = DiagnosticFormat::kText;
};

// The program compiled from `path`, or nothing after writing every error to `errors`. In the
// JSON format `errors` gets one list of every error, empty when there is none.
// Throws Error when the file cannot be read.
std::optional<CompiledProgram> CompileFile(const std::string& path, std::ostream& errors,
                                           DiagnosticFormat format = DiagnosticFormat::kText);

// A copy of `runtime` carrying the program, its icon, resources and version information,
// with the console subsystem when asked for. The same inputs always give the same bytes.
Bytes MakeExecutable(const CompiledProgram& program, Bytes runtime, const BuildOptions& options);

// Where `build` writes when no -o is given: prog.bas -> prog.exe beside it.
std::string DefaultOutput(const std::string& source);

// Compiles and writes the executable; returns the exit status (0, or 1 for source errors).
// The errors go to `errors`, or in the JSON format to `json`.
int BuildProgram(const BuildOptions& options, std::ostream& errors, std::ostream& json);

}  // namespace quarn
