// Statements: each source statement becomes one or more lines of the program image.
#pragma once
#include <string>
#include <vector>

#include "directives.h"
#include "expressions.h"

namespace quarn {

using ImageLines = std::vector<std::string>;

// Translates the statements of a program line by line, keeping track of open blocks.
class StatementTranslator {
 public:
  // Declarations that are not frozen are collected: a first pass over the program fills them.
  StatementTranslator(const KeywordTable& keywords, const ConstantNames& constants,
                      const Symbols& symbols, Declarations& declarations, Diagnostics& diagnostics)
      : keywords_(keywords),
        constants_(constants),
        symbols_(symbols),
        declarations_(declarations),
        diagnostics_(diagnostics) {}

  // The image lines of one source line (none for a blank or comment line).
  ImageLines TranslateLine(const std::vector<Token>& tokens, int line);
  // Reports every block still open at the end of the program.
  void Finish();

  // Lines that must run before the program: the parameter declarations of subroutines.
  const ImageLines& prologue() const { return prologue_; }
  const Directives& directives() const { return directives_; }

 private:
  enum class BlockKind { kIf, kFor, kWhile, kDo, kDoWhile, kSelect, kSub, kType };
  struct Block {
    BlockKind kind;
    int line;
    int column;
    std::string name;         // FOR: the variable; SUB: the label after its end; TYPE: the type
    int else_ifs = 0;         // IF: ELSEIF branches, each closed by one more end line
    bool has_case = false;    // SELECT: a CASE has been seen
    std::string result = {};  // SUB: the type its result is converted to, when it is
    ValueKind selector = ValueKind::kEither;  // SELECT: what the selector is
    std::string id = {};                      // loops and SELECT: names its generated labels
    bool exited = false;                      // loops: an EXIT leaves it
    bool continued = false;                   // loops: a CONTINUE goes on with it
    bool has_else = false;                    // SELECT: CASE ELSE has been seen
    std::vector<Token> counter = {};          // FOR: the variable; SELECT: the selector
    std::vector<Token> step = {};             // FOR: the step
    std::vector<Token> limit = {};            // FOR: the end, or the variable that keeps it
    int sign = 1;                             // FOR: the step's sign, 2 when known at run time
    bool whole = false;                       // FOR: the variable holds whole numbers only
    bool counted = false;      // FOR: the run-time's own counted loop, behind a guard (loops.cpp)
    std::string pending = {};  // SELECT: a selector to keep, before its CASE
  };
  struct Argument {
    std::string text;
    int column;
    ValueKind kind = ValueKind::kEither;
  };
  using Translator = bool (StatementTranslator::*)(TokenCursor&, const Token&, ImageLines&);
  using DescriptionCompiler = bool (*)(const Token& literal, const CompileContext& context,
                                       std::string& text);
  bool CompileDescriptions(std::vector<Argument>& arguments, std::size_t first,
                           DescriptionCompiler compile);
  // The description literals of the commands that take descriptions (ADDCONTROLS and the
  // menu commands); true for any other command.
  bool CompileDescriptionsOf(int code, std::vector<Argument>& arguments);
  struct SpecialForm {
    const char* name;
    Translator translate;
  };
  static const SpecialForm kSpecialForms[];

 public:
  // The names of the keywords with a syntax of their own, for the check that each has a translator.
  static std::vector<std::string> SpecialFormNames();

 private:
  CompileContext Context() const {
    return {keywords_, constants_, symbols_, diagnostics_, line_, &declarations_, scope_};
  }
  void Error(int column, std::string message) const {
    diagnostics_.Error(line_, column, std::move(message));
  }

  bool TranslateStatement(TokenCursor& cursor, ImageLines& out);
  bool TranslateWord(TokenCursor& cursor, ImageLines& out);
  bool TranslateDirective(TokenCursor& cursor);
  bool TranslateGeneric(TokenCursor& cursor, const Keyword& k, const Token& word, ImageLines& out);
  bool TranslateCallTo(TokenCursor& cursor, const Token& name, ImageLines& out);
  bool TranslateAssignment(TokenCursor& cursor, ImageLines& out);
  bool TranslateDeclarationItems(TokenCursor& cursor, ImageLines& out);
  bool TranslateSub(TokenCursor& cursor, const Token& word, ImageLines& out);
  bool TranslateEndSub(const Token& word, ImageLines& out);
  bool TranslateEndWord(TokenCursor& cursor, const Token& word, ImageLines& out);
  bool TranslateElseIf(TokenCursor& cursor, const Token& word, ImageLines& out);

  bool Print(TokenCursor&, const Token&, ImageLines&);
  bool Input(TokenCursor&, const Token&, ImageLines&);
  bool For(TokenCursor&, const Token&, ImageLines&);
  bool CountedFor(Block& block, const std::string& target, const std::string& start,
                  const std::string& end, const std::string& step, int sign, ImageLines& out);
  bool Next(TokenCursor&, const Token&, ImageLines&);
  bool NextOfWholeNumbers(const Block& loop, const std::vector<Token>& sum, int column,
                          ImageLines& out);
  bool While(TokenCursor&, const Token&, ImageLines&);
  bool Wend(TokenCursor&, const Token&, ImageLines&);
  bool If(TokenCursor&, const Token&, ImageLines&);
  bool EndIf(TokenCursor&, const Token&, ImageLines&);
  bool Else(TokenCursor&, const Token&, ImageLines&);
  bool Goto(TokenCursor&, const Token&, ImageLines&);
  bool Let(TokenCursor&, const Token&, ImageLines&);
  bool Dim(TokenCursor&, const Token&, ImageLines&);
  bool End(TokenCursor&, const Token&, ImageLines&);
  bool Label(TokenCursor&, const Token&, ImageLines&);
  bool Select(TokenCursor&, const Token&, ImageLines&);
  bool Case(TokenCursor&, const Token&, ImageLines&);
  bool Default(TokenCursor&, const Token&, ImageLines&);
  bool EndSelect(TokenCursor&, const Token&, ImageLines&);
  bool Call(TokenCursor&, const Token&, ImageLines&);
  bool Return(TokenCursor&, const Token&, ImageLines&);
  bool Type(TokenCursor&, const Token&, ImageLines&);
  bool EndType(TokenCursor&, const Token&, ImageLines&);
  bool Do(TokenCursor&, const Token&, ImageLines&);
  bool Loop(TokenCursor&, const Token&, ImageLines&);
  bool Declare(TokenCursor&, const Token&, ImageLines&);
  bool Const(TokenCursor&, const Token&, ImageLines&);
  bool Then(TokenCursor&, const Token&, ImageLines&);
  bool Exit(TokenCursor&, const Token&, ImageLines&);
  bool Continue(TokenCursor&, const Token&, ImageLines&);
  bool Gosub(TokenCursor&, const Token&, ImageLines&);
  bool On(TokenCursor&, const Token&, ImageLines&);
  bool ExpectLabel(TokenCursor& cursor, const Token& word, const Token*& label);
  bool Data(TokenCursor&, const Token&, ImageLines&);
  bool Swap(TokenCursor&, const Token&, ImageLines&);
  bool Erase(TokenCursor&, const Token&, ImageLines&);
  bool Tab(TokenCursor&, const Token&, ImageLines&);
  bool PrintPart(TokenCursor& items, ImageLines& out);
  bool PrintTab(TokenCursor inner, int column, bool open_end, ImageLines& out);
  bool Restore(TokenCursor&, const Token&, ImageLines&);
  bool ReadData(TokenCursor&, const Token&, ImageLines&);
  bool IsDataRead(const TokenCursor& cursor) const;
  void DeclareData();

  // Loops and selections (loops.cpp, selections.cpp).
  std::string BlockId(const Token& word) const;
  Block* InnermostLoop(const Token& kind_word);
  Block* LoopAfter(TokenCursor& cursor, const Token& word, const char* expected);
  bool ConditionOf(const std::vector<Token>& tokens, std::string& text, bool negate = false);
  bool ValueOf(const std::vector<Token>& tokens, std::string& text);
  void JumpIf(const std::string& condition, const std::string& label, ImageLines& out) const;
  std::string DeclareHidden(const std::string& name, const std::string& type, bool passing = false);
  bool ParseCaseItem(const std::vector<Token>& item, const Block& select, std::vector<Token>& test);
  bool CheckCaseFirst(const Token& word);
  bool KeepSelector(Block& block, ValueKind kind, ImageLines& out);
  ValueKind FirstCaseKind(const TokenCursor& cursor);

  // Helpers.
  bool ParseArguments(TokenCursor& cursor, std::vector<Argument>& arguments, bool allow_empty);
  bool ParseArgument(TokenCursor& cursor, Argument& argument);
  bool ParseCondition(TokenCursor& cursor, std::string& text, bool negate = false,
                      bool whole = false);
  bool ParseParameters(TokenCursor& cursor, std::string& text,
                       std::vector<Parameter>* parameters = nullptr);
  bool ParseTypeName(TokenCursor& cursor, std::string& text);
  bool ExpectEnd(TokenCursor& cursor, const char* after);
  bool ExpectName(TokenCursor& cursor, const char* what, const Token*& name);
  std::string CodedLine(int code, const std::vector<Argument>& arguments);
  static std::string CodedText(int code, const std::string& arguments);
  void DeclareAssigned(const std::string& target, const Argument& value);
  const Block* EnclosingSub() const;
  bool CheckArgumentCount(const Keyword& k, const Token& word, std::size_t count);
  bool CheckArguments(const std::vector<Argument>& arguments);
  Block* Top(BlockKind kind);
  bool Close(BlockKind kind, const Token& word, const char* opener, Block& closed);
  bool InsideSub() const;
  bool InsideBlock() const { return !blocks_.empty(); }
  bool CheckNotInOneLineIf(const Token& word);
  static const char* BlockOpener(BlockKind kind);
  static const char* BlockCloser(BlockKind kind);

  const KeywordTable& keywords_;
  const ConstantNames& constants_;
  const Symbols& symbols_;
  Declarations& declarations_;
  Diagnostics& diagnostics_;
  int line_ = 0;
  std::string scope_;  // the subroutine being translated
  int statement_index_ = 0;
  bool in_one_line_if_ = false;
  int skip_labels_ = 0;
  std::vector<Block> blocks_;
  ImageLines prologue_;
  Directives directives_;
};

// The tokens of `cursor` up to the first top-level name `word` (or ',' when `word` is ",",
// or the end when it is null), taken from the cursor.
std::vector<Token> TakeUntil(TokenCursor& cursor, const char* word);
// A token made by the compiler, standing at `column`.
Token MadeToken(TokenKind kind, std::string text, int column);

// A label name that the compiler makes for itself; no program name can look like it.
std::string GeneratedLabel(int number);

}  // namespace quarn
