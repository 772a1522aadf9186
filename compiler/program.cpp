// A whole program: source lines in, program image out, every line keeping its number.
#include "program.h"

#include "helpers.h"
#include "lexer.h"
#include "quarn/command_codes.h"
#include "quarn/image_format.h"
#include "table_file.h"

namespace quarn {
namespace {

// The names that statements define, found before any line is translated, so that calls,
// jumps and declarations may come before the definitions.
class SymbolCollector {
 public:
  SymbolCollector(Symbols& symbols, Diagnostics& diagnostics)
      : symbols_(symbols), diagnostics_(diagnostics) {}

  // `helper`: a line of the compiler's helpers, which may define names kept for it.
  void CollectLine(const std::vector<Token>& tokens, int line, bool helper) {
    line_ = line;
    helper_ = helper;
    if (tokens.size() >= 2 && tokens[0].kind == TokenKind::kName && tokens[1].Is(":") &&
        !BuiltinKeywords().Find(tokens[0].text))
      Define(tokens[0], SymbolKind::kLabel);
    for (std::size_t at = 0; at < tokens.size(); ++at) {
      const bool starts_statement = at == 0 || tokens[at - 1].Is(":");
      if (starts_statement) CollectStatement(tokens, at);
    }
  }

 private:
  const Token* NameAt(const std::vector<Token>& tokens, std::size_t at) {
    return at < tokens.size() && tokens[at].kind == TokenKind::kName ? &tokens[at] : nullptr;
  }

  void CollectStatement(const std::vector<Token>& tokens, std::size_t at) {
    const Token& word = tokens[at];
    const Token* name = NameAt(tokens, at + 1);
    if (!name) return;
    if (word.IsWord("SUB") || word.IsWord("FUNCTION")) Define(*name, SymbolKind::kSubroutine);
    if (word.IsWord("TYPE")) Define(*name, SymbolKind::kType);
    if (word.IsWord("LABEL") || word.IsWord("DEFLABEL")) Define(*name, SymbolKind::kLabel);
    if (word.IsWord("DECLARE") && (name->IsWord("FUNCTION") || name->IsWord("SUB"))) {
      const Token* function = NameAt(tokens, at + 2);
      const Token* lib = NameAt(tokens, at + 3);
      if (function && lib && lib->IsWord("LIB")) Define(*function, SymbolKind::kExternal);
    }
  }

  void Define(const Token& name, SymbolKind kind) {
    if (!helper_ && UpperAscii(name.text).rfind("Q__", 0) == 0) {
      diagnostics_.Error(line_, name.column, "names starting with Q__ are kept for the compiler");
      return;
    }
    if (BuiltinKeywords().Find(name.text)) return;  // reported when the line is translated
    if (!symbols_.Add(name.text, kind, line_)) {
      const Symbol* earlier =
          kind == SymbolKind::kType ? symbols_.FindType(name.text) : symbols_.Find(name.text);
      diagnostics_.Error(
          line_, name.column,
          "'" + name.text + "' is already defined on line " + std::to_string(earlier->line));
    }
  }

  Symbols& symbols_;
  Diagnostics& diagnostics_;
  int line_ = 0;
  bool helper_ = false;
};

std::vector<std::vector<Token>> LexAll(const SourceFile& source, Diagnostics& diagnostics) {
  std::vector<std::vector<Token>> lines;
  lines.reserve(source.lines.size());
  for (std::size_t i = 0; i < source.lines.size(); ++i)
    lines.push_back(LexLine(source.lines[i].text, static_cast<int>(i) + 1, diagnostics));
  return lines;
}

// One source line in the image: its parts joined by bare LF, ended by CR LF.
std::string ImageLine(const ImageLines& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "\n") + part;
  return text + "\r\n";
}

}  // namespace

CompiledProgram CompileProgram(const SourceFile& original, Diagnostics& diagnostics) {
  CompiledProgram program;
  SourceFile source = original;
  std::vector<MenuResource> menus = TakeMenuBlocks(source, diagnostics);
  if (source.lines.size() > kMaxSourceLines) {
    diagnostics.Error(static_cast<int>(kMaxSourceLines) + 1, 1,
                      "a program has at most 65535 lines");
    return program;
  }
  std::vector<std::vector<Token>> tokens = LexAll(source, diagnostics);
  // The helpers a program calls are translated with it; their lines run before line 1.
  const std::size_t program_lines = tokens.size();
  for (std::vector<Token>& line : HelperLines(tokens, diagnostics))
    tokens.push_back(std::move(line));
  Symbols symbols;
  SymbolCollector collector(symbols, diagnostics);
  for (std::size_t i = 0; i < tokens.size(); ++i)
    collector.CollectLine(tokens[i], static_cast<int>(i) + 1, i >= program_lines);

  // A first pass collects what the program declares, so that every line, also one before a
  // declaration, is translated knowing all of them.
  Declarations declarations;
  {
    Diagnostics ignored;
    StatementTranslator collector_pass(BuiltinKeywords(), BuiltinConstants(), symbols, declarations,
                                       ignored);
    for (std::size_t i = 0; i < tokens.size(); ++i)
      collector_pass.TranslateLine(tokens[i], static_cast<int>(i) + 1);
  }
  declarations.Freeze();
  StatementTranslator translator(BuiltinKeywords(), BuiltinConstants(), symbols, declarations,
                                 diagnostics);
  std::string body, helpers;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const ImageLines parts = translator.TranslateLine(tokens[i], static_cast<int>(i) + 1);
    if (i < program_lines)
      body += ImageLine(parts);
    else
      for (const std::string& part : parts) helpers += part + "\n";
  }
  translator.Finish();
  // The helpers end here: a fatal error before this label names the calling line.
  if (!helpers.empty()) helpers += CommandToken(CMD_LABEL) + kProgramStartLabel + "\n";
  if (body.empty()) body = "\r\n";
  // The parameter declarations run first; ended by bare LF, they share the number of line 1.
  for (const std::string& line : translator.prologue()) program.image += line + "\n";
  program.image += helpers + body;
  program.directives = translator.directives();
  program.directives.menus = std::move(menus);
  return program;
}

}  // namespace quarn
