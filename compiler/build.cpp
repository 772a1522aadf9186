// Building a program: compile its source, then make the executable from a copy of the run-time.
#include "build.h"

#include <filesystem>

#include "error.h"
#include "file_io.h"
#include "image_pack.h"
#include "pe_file.h"
#include "resource_files.h"
#include "source_text.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// Turns a source file into an executable. BuildProgram checks the resource flags, compiles through
// CompileFile, reads the run-time's bytes and passes both to MakeExecutable, which returns the
// bytes to write. MakeExecutable reads the run-time's resources into a table, changes the table in
// a fixed order and writes it back once at the end. Source errors stop the build with status 1
// before the run-time is read, while a malformed flag leaves as a UsageError.
struct ResourceFlag {
  std::string type, name, file;
};

// Splits at the first two commas only, so the file name may itself hold commas: "A,B,c,d.bin"
// gives type A, name B and file "c,d.bin".
ResourceFlag ParseResourceFlag(const std::string& text) {
  // Without a first comma `second` becomes npos as well, so the one npos test below covers both
  // cases before the positions are compared.
  const std::size_t first = text.find(','),
                    second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos || first == 0 || second == first + 1 || second + 1 == text.size())
    throw UsageError("--resource takes TYPE,NAME,FILE, not '" + text + "'");
  return {text.substr(0, first), text.substr(first + 1, second - first - 1),
          text.substr(second + 1)};
}

// Paths in directives are relative to the source's directory, not the current one: logo.ico named
// in src/prog.bas is looked for in src. An absolute path is returned unchanged.
std::string Beside(const std::string& source, const std::string& file) {
  const fs::path path(file);
  return path.is_absolute() ? file : (fs::path(source).parent_path() / path).string();
}

// The options' fields over the directives'; the properties name the file as it is written.
void AddVersionInfo(ResourceTable& table, VersionInfo version, const BuildOptions& options) {
  version.Override(options.version);
  // With no field set, the table keeps whatever version resource the run-time brought.
  if (version.empty()) return;
  const ResourceId type = ResourceId::Number(kRtVersion),
                   name = ResourceId::Number(kVersionResourceNumber);
  const std::string output =
      options.output.empty() ? DefaultOutput(options.source) : options.output;
  // Set writes one language only, so an entry in another language would otherwise remain beside
  // the new one.
  table.RemoveAllLanguages(type, name);
  table.Set(type, name, kUsEnglish,
            VersionResource(version, Utf16FromUtf8(fs::path(output).filename().string())));
}

}  // namespace

std::optional<CompiledProgram> CompileFile(const std::string& path, std::ostream& errors,
                                           DiagnosticFormat format) {
  Diagnostics diagnostics;
  const SourceFile source = ReadSourceFile(path, diagnostics);
  // Runs even when reading has already recorded diagnostics, so the errors of both steps are
  // reported together.
  CompiledProgram program = CompileProgram(source, diagnostics);
  const auto line_of = [&source](const Diagnostic& d) {
    // Diagnostic lines count from 1. A line of 0 turns into a huge index, fails the bounds test
    // and yields an empty text.
    const std::size_t index = static_cast<std::size_t>(d.line - 1);
    return index < source.lines.size() ? source.lines[index].original : std::string();
  };
  if (format == DiagnosticFormat::kJson) {
    errors << "[";
    // The first entry follows "[" without a comma and later ones get it in front, so none trails
    // the last entry.
    const char* separator = "\n  ";
    for (const Diagnostic& d : diagnostics.all()) {
      errors << separator << DiagnosticJson(path, line_of(d), d);
      separator = ",\n  ";
    }
    errors << (diagnostics.empty() ? "]\n" : "\n]\n");
  } else {
    for (const Diagnostic& d : diagnostics.all()) errors << FormatDiagnostic(path, line_of(d), d);
    if (!diagnostics.empty())
      errors << diagnostics.size() << (diagnostics.size() == 1 ? " error" : " errors") << " in "
             << path << "\n";
  }
  // One diagnostic is enough to discard the program, although CompileProgram did return one.
  if (!diagnostics.empty()) return std::nullopt;
  return program;
}

Bytes MakeExecutable(const CompiledProgram& program, Bytes runtime, const BuildOptions& options) {
  PeFile pe = PeFile::Parse(std::move(runtime));
  ResourceTable table = ReadResources(pe);
  table.RemoveAllLanguages(ImageResourceType(), ImageResourceName());
  table.Set(ImageResourceType(), ImageResourceName(), kLanguageNeutral,
            StoredImage(Bytes(program.image.begin(), program.image.end())));
  for (const ResourceRequest& r : program.directives.resources) {
    try {
      AddResourceFile(table, r.type, r.name, Beside(options.source, r.file));
    } catch (const Error& e) {
      // Puts the directive's place in front of the message, as in "prog.bas:12: ...", since the
      // resource code is not given the line.
      throw Error(options.source + ":" + std::to_string(r.line) + ": " + e.what());
    }
  }
  for (const MenuResource& m : program.directives.menus)
    table.Set(ResourceId::Number(kRtMenu), ParseResourceId(m.name, false), kLanguageNeutral,
              m.menuTemplate);
  for (const std::string& flag : options.resources) {
    // Files named on the command line are used as given, without Beside, and are added after those
    // of the directives.
    const ResourceFlag r = ParseResourceFlag(flag);
    AddResourceFile(table, r.type, r.name, r.file);
  }
  // The option's icon wins over the directive's, and only the directive's path is resolved against
  // the source.
  const std::string icon = !options.icon.empty() ? options.icon
                           : !program.directives.icon.empty()
                               ? Beside(options.source, program.directives.icon)
                               : "";
  if (!icon.empty()) AddResourceFile(table, "", std::to_string(kProgramIcon), icon);
  AddVersionInfo(table, program.directives.version, options);
  // The table is separate from `pe`, so every change to it has to come before this call.
  WriteResources(pe, table);
  // Either one is enough to select the console; with neither, the run-time's own subsystem stays.
  if (options.console || program.directives.console) pe.SetSubsystem(Subsystem::kConsole);
  return pe.bytes();
}

std::string DefaultOutput(const std::string& source) {
  return fs::path(source).replace_extension(".exe").string();
}

int BuildProgram(const BuildOptions& options, std::ostream& errors, std::ostream& json) {
  // The results are dropped here; MakeExecutable parses the flags again when it needs them.
  for (const std::string& flag : options.resources) ParseResourceFlag(flag);  // usage errors first
  const bool as_json = options.format == DiagnosticFormat::kJson;
  const std::optional<CompiledProgram> program =
      CompileFile(options.source, as_json ? json : errors, options.format);
  if (!program) return 1;
  Bytes runtime = ReadFileBytes(options.runtime);
  const Bytes exe = MakeExecutable(*program, std::move(runtime), options);
  // The bytes are complete by now, so a failure in compiling or packing leaves an existing output
  // file untouched.
  WriteFileReplacing(options.output.empty() ? DefaultOutput(options.source) : options.output, exe);
  return 0;
}

}  // namespace quarn
