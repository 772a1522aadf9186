// Statements: each source statement becomes one or more lines of the program image.
#include "statements.h"

#include "descriptions.h"

#include <cctype>

#include "table_file.h"
#include "quarn/command_codes.h"

namespace quarn {
namespace {

// The local through which a FUNCTION with a declared result type returns its value.
constexpr const char* kResultVariable = "Q__RESULT";
constexpr std::size_t kMaxArgumentText = kArgumentSlot - 1;  // the slot's zero byte aside

bool IsBuiltinType(const std::string& name) {
  for (const std::string& type : TypeNames())
    if (UpperAscii(name) == type) return true;
  return false;
}

// The position of the first top-level token of `tokens` in [begin, end) that satisfies `is`.
template <typename Test>
std::size_t FindTopLevel(const std::vector<Token>& tokens, std::size_t begin, std::size_t end,
                         Test is) {
  // The depth changes before the test, so an opening bracket is never offered to `is`, while the
  // one that closes the outermost pair is. In "f(1:2):g" only the second ':' is found. No match
  // gives `end`, which callers compare with.
  int depth = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const Token& t = tokens[i];
    if (t.Is("(") || t.Is("[")) ++depth;
    if (t.Is(")") || t.Is("]")) --depth;
    if (depth == 0 && is(t)) return i;
  }
  return end;
}

// Whether the tokens left in `cursor` hold a top-level '='.
bool HasTopLevelEquals(const TokenCursor& cursor) {
  // TranslateWord uses this to tell "SWAP a, b" from "swap = 1". An '=' inside brackets does not
  // count, so "DATA f(a = b)" is still a DATA statement.
  int depth = 0;
  for (std::size_t i = 0; const Token* t = cursor.Peek(i); ++i) {
    if (t->Is("(") || t->Is("[")) ++depth;
    if (t->Is(")") || t->Is("]")) --depth;
    if (depth == 0 && t->Is("=")) return true;
  }
  return false;
}

// Whether the rest of `cursor` is one pair of parentheses: "(a, b)".
bool IsOneParenthesisedList(const TokenCursor& cursor) {
  const Token* open = cursor.Peek();
  if (!open || !open->Is("(")) return false;
  int depth = 0;
  for (std::size_t i = 0; const Token* t = cursor.Peek(i); ++i) {
    if (t->Is("(")) ++depth;
    // The first ')' that brings the depth back to 0 decides: in "(a)+(b)" tokens follow it, so the
    // parentheses belong to an expression and must stay. "()" counts as a list without items.
    if (t->Is(")") && --depth == 0) return cursor.Peek(i + 1) == nullptr;
  }
  return false;
}

}  // namespace

// TranslateSub numbers these labels with a running counter, so each subroutine gets a different
// one to be jumped over.
std::string GeneratedLabel(int number) { return "Q__SKIP" + std::to_string(number); }

// TranslateWord compares these names with the keyword's own name, exactly and in upper case. A
// keyword of the special form without an entry here is reported as having no translation.
const StatementTranslator::SpecialForm StatementTranslator::kSpecialForms[] = {
    {"PRINT", &StatementTranslator::Print},     {"INPUT", &StatementTranslator::Input},
    {"FOR", &StatementTranslator::For},         {"NEXT", &StatementTranslator::Next},
    {"WHILE", &StatementTranslator::While},     {"WEND", &StatementTranslator::Wend},
    {"IF", &StatementTranslator::If},           {"ENDIF", &StatementTranslator::EndIf},
    {"GOTO", &StatementTranslator::Goto},       {"LET", &StatementTranslator::Let},
    {"DIM", &StatementTranslator::Dim},         {"END", &StatementTranslator::End},
    {"LABEL", &StatementTranslator::Label},     {"SELECT", &StatementTranslator::Select},
    {"CASE", &StatementTranslator::Case},       {"ENDSELECT", &StatementTranslator::EndSelect},
    {"CALL", &StatementTranslator::Call},       {"RETURN", &StatementTranslator::Return},
    {"DEFAULT", &StatementTranslator::Default}, {"ELSE", &StatementTranslator::Else},
    {"TYPE", &StatementTranslator::Type},       {"ENDTYPE", &StatementTranslator::EndType},
    {"DO", &StatementTranslator::Do},           {"LOOP", &StatementTranslator::Loop},
    {"DECLARE", &StatementTranslator::Declare}, {"CONST", &StatementTranslator::Const},
    {"THEN", &StatementTranslator::Then},       {"TAB", &StatementTranslator::Tab},
    {"ERASE", &StatementTranslator::Erase},
};

std::vector<std::string> StatementTranslator::SpecialFormNames() {
  std::vector<std::string> names;
  for (const SpecialForm& form : kSpecialForms) names.push_back(form.name);
  return names;
}

// ---------------------------------------------------------------- lines and statements

ImageLines StatementTranslator::TranslateLine(const std::vector<Token>& tokens, int line) {
  // Kept for the whole line, since blocks opened by its statements remember it for later messages.
  // The blocks themselves stay open from one call to the next.
  line_ = line;
  ImageLines out;
  std::size_t begin = 0;
  // "name:" at the start of a line defines a label.
  if (tokens.size() >= 2 && tokens[0].kind == TokenKind::kName && tokens[1].Is(":") &&
      !IsReservedWord(tokens[0].text, Context())) {
    out.push_back(CommandToken(CMD_LABEL) + tokens[0].text);
    declarations_.MarkDataLabel(tokens[0].text);
    begin = 2;
  }
  // A leading label is not counted, but an empty statement is, because the increment below stands
  // outside the test. TranslateDirective accepts a '#' word only at index 0.
  statement_index_ = 0;
  while (begin < tokens.size()) {
    const std::size_t end =
        FindTopLevel(tokens, begin, tokens.size(), [](const Token& t) { return t.Is(":"); });
    // Empty statements, as between the colons of "a = 1 :: b = 2", are passed over.
    // TranslateStatement relies on this, since it reads the first token without a test.
    if (end > begin) {
      TokenCursor cursor(tokens, begin, end);
      const std::size_t then =
          FindTopLevel(tokens, begin, end, [](const Token& t) { return t.IsWord("THEN"); });
      // THEN as the last token opens a block IF, so a ':' may follow it. Without a THEN, `then`
      // equals `end` and the test is false.
      const bool one_line_if = tokens[begin].IsWord("IF") && then + 1 < end;
      // The colon is reported only when the IF itself was translated, so that one faulty IF does
      // not give two errors.
      if (TranslateStatement(cursor, out) && one_line_if && end < tokens.size())
        Error(tokens[end].column, "':' after a one-line IF would end the IF; use a block IF");
    }
    ++statement_index_;
    // The next statement is tried even after a failed one, so a line can report an error for each
    // of its statements.
    begin = end + 1;
  }
  return out;
}

// Needs at least one token in the cursor. Besides TranslateLine, If calls it for each branch of a
// one-line IF.
bool StatementTranslator::TranslateStatement(TokenCursor& cursor, ImageLines& out) {
  const Token& first = *cursor.Peek();
  const Token* second = cursor.Peek(1);
  // A '#' begins either a directive, known by the word after it, or the target of an assignment.
  // The directive must be tested first, as the assignment takes whatever is left.
  if (first.Is("#") && second && IsDirective(*second)) return TranslateDirective(cursor);
  if (first.kind == TokenKind::kName) return TranslateWord(cursor, out);
  if (first.Is("#")) return TranslateAssignment(cursor, out);
  Error(first.column, "a statement cannot start with '" + first.text + "'");
  return false;
}

bool StatementTranslator::TranslateWord(TokenCursor& cursor, ImageLines& out) {
  const Token& word = *cursor.Peek();
  const bool in_type = !blocks_.empty() && blocks_.back().kind == BlockKind::kType;
  if (!CheckCaseFirst(word)) return false;
  // Inside TYPE a line such as "x AS INT" declares a member without DIM. Only the words that end
  // the block, or DIM itself, go on to the tests below; any other word is taken as a member name.
  if (in_type && !word.IsWord("END") && !word.IsWord("ENDTYPE") && !word.IsWord("DIM"))
    return TranslateDeclarationItems(cursor, out);
  // The callee gets the cursor by reference, so it finds it past the word, in whatever order the
  // arguments are evaluated.
  if (word.IsWord("SUB") || word.IsWord("FUNCTION"))
    return TranslateSub(cursor, cursor.Next(), out);
  if (word.IsWord("ENDSUB")) {
    cursor.Next();
    return ExpectEnd(cursor, "ENDSUB") && TranslateEndSub(word, out);
  }
  // Words that are second spellings share one method: ENDWHILE runs Wend, as END WHILE does, and
  // LOCAL runs Dim.
  if (word.IsWord("ENDWHILE")) return Wend(cursor, cursor.Next(), out);
  if (word.IsWord("ELSEIF")) return TranslateElseIf(cursor, cursor.Next(), out);
  if (word.IsWord("LOCAL")) return Dim(cursor, cursor.Next(), out);
  if (word.IsWord("EXIT")) return Exit(cursor, cursor.Next(), out);
  if (word.IsWord("CONTINUE")) return Continue(cursor, cursor.Next(), out);
  if (word.IsWord("GOSUB")) return Gosub(cursor, cursor.Next(), out);
  // With a top-level '=' these words are not taken as statements here, so "data = 5" can go on to
  // the assignment further down.
  if (word.IsWord("SWAP") && !HasTopLevelEquals(cursor)) return Swap(cursor, cursor.Next(), out);
  if (word.IsWord("DATA") && !HasTopLevelEquals(cursor)) return Data(cursor, cursor.Next(), out);
  if (word.IsWord("RESTORE") && !HasTopLevelEquals(cursor))
    return Restore(cursor, cursor.Next(), out);
  if (word.IsWord("READ") && IsDataRead(cursor)) return ReadData(cursor, cursor.Next(), out);
  if (word.IsWord("ON") && !HasTopLevelEquals(cursor)) return On(cursor, cursor.Next(), out);
  if (const Keyword* k = keywords_.Find(word.text)) {
    cursor.Next();
    // Ordinary keywords need no method of their own: the table's argument counts and codes are
    // enough for TranslateGeneric.
    if (k->form != KeywordForm::kSpecial) return TranslateGeneric(cursor, *k, word, out);
    for (const SpecialForm& form : kSpecialForms)
      if (k->name == form.name) return (this->*form.translate)(cursor, word, out);
    Error(word.column, "no translation for " + k->name);
    return false;
  }
  const Symbol* symbol = symbols_.Find(word.text);
  // The name of a subroutine or library function calls it without CALL. This test comes before the
  // one for '=', so "name = 1" with such a name is read as a call; a label's name goes on to the
  // assignment.
  if (symbol && symbol->kind != SymbolKind::kLabel)
    return TranslateCallTo(cursor, cursor.Next(), out);
  if (HasTopLevelEquals(cursor)) return TranslateAssignment(cursor, out);
  Error(word.column, "unknown statement '" + word.text + "'");
  return false;
}

bool StatementTranslator::TranslateDirective(TokenCursor& cursor) {
  const Token& hash = *cursor.Peek();
  const Token& word = *cursor.Peek(1);
  // Both conditions count: in "a = 1: #..." the directive has index 1, and inside an open IF or
  // SUB it is refused even at the start of a line.
  if (statement_index_ != 0 || InsideBlock()) {
    Error(hash.column,
          "#" + UpperAscii(word.text) + " stands on a line of its own, outside blocks");
    return false;
  }
  return ReadDirective(cursor, line_, diagnostics_, directives_);
}

// ---------------------------------------------------------------- arguments

namespace {

// The commands whose arguments from `first` on are descriptions, and how a literal one is
// compiled.
struct DescriptionArguments {
  int code;
  // Counted from 0: with 2 for CMD_INSERTMENU, the first two arguments are passed on as they are.
  std::size_t first;
  // Writes the compiled form to `text`; false ends the translation of the statement.
  bool (*compile)(const Token& literal, const CompileContext& context, std::string& text);
};
const DescriptionArguments kDescriptionArguments[] = {
    {CMD_ADDCONTROLS, 1, CompileControlDescription},
    {CMD_SETMENU, 1, CompileMenuDescription},
    {CMD_INSERTMENU, 2, CompileMenuDescription},
    {CMD_POPUPMENU, 3, CompileMenuDescription},
};

}  // namespace

bool StatementTranslator::CompileDescriptionsOf(int code, std::vector<Argument>& arguments) {
  // A code that is not in the table leaves its arguments unchanged and succeeds, so
  // TranslateGeneric can call this for every keyword.
  for (const DescriptionArguments& d : kDescriptionArguments)
    if (d.code == code) return CompileDescriptions(arguments, d.first, d.compile);
  return true;
}

// A description written as one string literal is compiled; one built at run time keeps the
// run-time's reading. The descriptions start at argument `first`.
bool StatementTranslator::CompileDescriptions(std::vector<Argument>& arguments, std::size_t first,
                                              DescriptionCompiler compile) {
  for (std::size_t i = first; i < arguments.size(); ++i) {
    Argument& a = arguments[i];
    // The text is one literal only if the second quote is also its last character. "a"+"b" starts
    // and ends with a quote too, but its second quote comes earlier, so it is left for the
    // run-time.
    bool literal =
        a.text.size() >= 2 && a.text.front() == '"' && a.text.find('"', 1) == a.text.size() - 1;
    if (!literal) continue;
    // The token holds a copy of the text, so the compiler can read the literal while it overwrites
    // a.text.
    Token token{TokenKind::kString, a.text, a.column};
    if (!compile(token, Context(), a.text)) return false;
    // ParseArgument measured the literal as written; the compiled form can have another length and
    // is measured again.
    if (a.text.size() > kMaxArgumentText) {
      Error(a.column, "this description is " + std::to_string(a.text.size()) +
                          " characters long in the program image; at most 255 fit");
      return false;
    }
  }
  return true;
}

bool StatementTranslator::ParseArgument(TokenCursor& cursor, Argument& argument) {
  argument.column = cursor.Column();
  // A subroutine, label or type name on its own is passed as the name; a FUNCTION with a
  // result and no parameters (MILLISECONDS, COMMAND$) is called, as in an expression.
  const Token* t = cursor.Peek();
  const Token* after = cursor.Peek(1);
  const bool alone = !after || after->Is(",") || after->Is(")");
  // The name must fill the whole argument: in "name + 1" the next token is '+', and the expression
  // parser takes over. The kind is set to kEither because a bare name says nothing about number or
  // text.
  if (t && t->kind == TokenKind::kName && alone && !IsValueFunction(t->text, Context()) &&
      (symbols_.Find(t->text) || symbols_.FindType(t->text) || IsBuiltinType(t->text))) {
    // Built-in types are written in upper case whatever the source has; other names keep the
    // spelling of the source.
    argument.text = IsBuiltinType(t->text) ? UpperAscii(t->text) : t->text;
    argument.kind = ValueKind::kEither;
    cursor.Next();
    return true;
  }
  if (!TranslateExpression(cursor, Context(), argument.text, &argument.kind)) return false;
  // Measured on the translated text, not on the source, because that is what fills the slot.
  if (argument.text.size() > kMaxArgumentText) {
    Error(argument.column, "this argument is " + std::to_string(argument.text.size()) +
                               " characters long in the program image; at most 255 fit");
    return false;
  }
  return true;
}

bool StatementTranslator::ParseArguments(TokenCursor& cursor, std::vector<Argument>& arguments,
                                         bool allow_empty) {
  // Nothing left means no argument, not one empty argument. It also means that `arguments` may
  // come back unchanged, which callers that need a value must test for. New arguments are appended
  // to those the caller put in.
  if (cursor.AtEnd()) return true;
  for (;;) {
    Argument argument;
    const Token* t = cursor.Peek();
    // An omitted argument keeps its place as an empty text: "a,,b" gives three arguments, the
    // second one empty.
    if (allow_empty && (!t || t->Is(","))) {
      argument.column = cursor.Column();
    } else if (!ParseArgument(cursor, argument)) {
      return false;
    }
    arguments.push_back(argument);
    if (cursor.AtEnd()) return CheckArguments(arguments);
    // Both separators are accepted, and both come out as ',' in the image, since CodedLine joins
    // the arguments with commas.
    if (!cursor.Accept(",") && !cursor.Accept(";")) {
      const Token& stray = *cursor.Peek();
      // A closing bracket that belongs to an argument was consumed with it, so one found here has
      // no partner in this list.
      Error(stray.column, stray.Is(")")   ? "unbalanced parentheses: ')' without '('"
                          : stray.Is("]") ? "unbalanced brackets: ']' without '['"
                                          : "expected ',' before '" + stray.text + "'");
      return false;
    }
    // After a trailing separator one more empty argument follows, so "a," gives two. Without
    // allow_empty the loop goes on and asks ParseArgument for the missing one.
    if (cursor.AtEnd() && allow_empty) {
      arguments.push_back({"", cursor.Column()});
      return CheckArguments(arguments);
    }
  }
}

bool StatementTranslator::CheckArguments(const std::vector<Argument>& arguments) {
  if (arguments.size() <= static_cast<std::size_t>(kMaxArguments)) return true;
  // Arguments count from 0, so the index kMaxArguments is the first one too many, and the error
  // points at it. It exists because the size was found to be larger.
  Error(arguments[static_cast<std::size_t>(kMaxArguments)].column, "more than 25 arguments");
  return false;
}

std::string StatementTranslator::CodedLine(int code, const std::vector<Argument>& arguments) {
  std::string text;
  // Empty arguments leave their commas behind: a, nothing and b become "a,,b", so the positions
  // stay right.
  for (std::size_t i = 0; i < arguments.size(); ++i) text += (i ? "," : "") + arguments[i].text;
  return CodedText(code, text);
}

// The run-time reads "(a, b)" after a command as the list a, b: it takes away the first and
// the last character of arguments that start with '(', end with ')' and have their first
// comma inside parentheses, as "(a+1)*INSTR(s,t)" has. Such a text gets a pair of its own.
std::string StatementTranslator::CodedText(int code, const std::string& arguments) {
  // Only a text that starts with '(' and ends with ')' can be mistaken for a list, so others need
  // no scan.
  if (arguments.empty() || arguments.front() != '(' || arguments.back() != ')')
    return CommandToken(code) + arguments;
  int depth = 0;
  bool in_quote = false;
  for (char c : arguments) {
    // Commas and parentheses inside a string literal are text and must not change the depth.
    if (c == '"') in_quote = !in_quote;
    if (in_quote) continue;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    // The first comma decides. In "(a+1)*INSTR(s,t)" it stands at depth 1, so the text becomes
    // "((a+1)*INSTR(s,t))". In "(a),(b)" it stands at depth 0, and nothing is added.
    if (c == ',') return CommandToken(code) + (depth > 0 ? "(" + arguments + ")" : arguments);
  }
  return CommandToken(code) + arguments;
}

// A plain name that an assignment creates gets its type from the value: a text literal
// makes a STRING, a number literal a number, anything else a STRING when the name holds '$'.
void StatementTranslator::DeclareAssigned(const std::string& target, const Argument& value) {
  // A target with '[', '.' or '#' is no plain name, so it declares nothing. The test for an empty
  // value also protects v[0] below.
  if (target.find_first_of("[.#") != std::string::npos || value.text.empty()) return;
  const std::string& v = value.text;
  const bool text_literal = v.size() >= 2 && v.front() == '"' && v.find('"', 1) == v.size() - 1;
  const bool number_literal = (std::isdigit(static_cast<unsigned char>(v[0])) || v[0] == '.') &&
                              v.find_first_not_of("0123456789.xXabcdefABCDEF") == std::string::npos;
  // So x$ = 5 makes a number in spite of the '$', x$ = y makes a text and x = y a number. "1+2" is
  // no number literal because of the '+', and the name decides.
  const bool text = text_literal || (!number_literal && target.find('$') != std::string::npos);
  declarations_.DeclareImplicit(scope_, target, text ? ValueKind::kText : ValueKind::kNumber);
}

bool StatementTranslator::CheckArgumentCount(const Keyword& k, const Token& word,
                                             std::size_t count) {
  const int n = static_cast<int>(count);
  // A negative max_args means that there is no upper limit. The count includes empty arguments, as
  // ParseArguments keeps them.
  if (n >= k.min_args && (k.max_args < 0 || n <= k.max_args)) return true;
  std::string expected = k.max_args < 0 ? "at least " + std::to_string(k.min_args)
                         : k.min_args == k.max_args
                             ? std::to_string(k.min_args)
                             : std::to_string(k.min_args) + " to " + std::to_string(k.max_args);
  Error(word.column, k.name + " takes " + expected + " argument" + (expected == "1" ? "" : "s") +
                         ", not " + std::to_string(n) + ": " + k.Syntax());
  return false;
}

bool StatementTranslator::ExpectEnd(TokenCursor& cursor, const char* after) {
  // Consumes nothing, so it can stand as the last step of a statement, or between two steps as in
  // TranslateSub.
  if (cursor.AtEnd()) return true;
  Error(cursor.Column(), std::string("unexpected '") + cursor.Peek()->text + "' after " + after);
  return false;
}

bool StatementTranslator::ExpectName(TokenCursor& cursor, const char* what, const Token*& name) {
  // `name` is set on failure too and may then be null; callers use it only after a true result.
  name = cursor.Peek();
  if (name && name->kind == TokenKind::kName && !IsReservedWord(name->text, Context())) {
    cursor.Next();
    // The cursor is already past the name here, also when the name turns out to be too long.
    if (name->text.size() <= static_cast<std::size_t>(kMaxNameLength)) return true;
    Error(name->column, "name '" + name->text + "' is longer than 30 characters");
    return false;
  }
  // A type name gets its own message. The next branch would fit it as well, so this one must come
  // first.
  if (name && name->kind == TokenKind::kName && IsBuiltinType(name->text))
    Error(name->column, "'" + name->text + "' is a type name; it cannot be " + what);
  else if (name && name->kind == TokenKind::kName)
    Error(name->column, "'" + name->text + "' is a word of the language; it cannot be " + what);
  else
    Error(cursor.Column(), std::string("expected ") + what);
  return false;
}

bool StatementTranslator::ParseCondition(TokenCursor& cursor, std::string& text, bool negate,
                                         bool whole) {
  // Taken before parsing, because the cursor then stands behind the condition, while the errors
  // below point at its start.
  const int column = cursor.Column();
  ExprPtr condition = ParseExpression(cursor, Context());
  if (!condition) return false;
  if (condition->value == ValueKind::kText) {
    Error(column, "a condition is a number, not a text; compare the text, as in s <> \"\"");
    return false;
  }
  // A text where the compiler cannot tell would read as false: "0+" stops it with an error.
  const bool either = condition->value == ValueKind::kEither;
  // `negate` goes before `whole` when both are set. The kind had to be read above, because the
  // tree is moved into a new one here.
  if (negate)
    condition = Negation(std::move(condition));
  else if (whole)
    condition = WholeTruth(std::move(condition));
  text = EmitExpression(*condition);
  // Only the bare condition gets the prefix: an `a` of unknown kind is written as "0+a".
  if (either && !negate && !whole) text = "0+" + text;
  return CheckGroups(text, column, Context());
}

bool StatementTranslator::ParseTypeName(TokenCursor& cursor, std::string& text) {
  const Token* type = cursor.Peek();
  if (!type || type->kind != TokenKind::kName) {
    Error(cursor.Column(), "expected a type name after AS");
    return false;
  }
  cursor.Next();
  if (IsBuiltinType(type->text)) {
    // The upper case matters to the callers: they compare the result with "STRING" to choose
    // fixed-size strings and the conversion of a FUNCTION's result.
    text = UpperAscii(type->text);
  } else if (symbols_.FindType(type->text)) {
    text = type->text;
  } else {
    Error(type->column, "no type named '" + type->text + "'");
    return false;
  }
  return true;
}

// "(a AS INT, s AS STRING, list[] AS INT)" as the run-time's "(a:INT,s:STRING,list[]:INT)".
bool StatementTranslator::ParseParameters(TokenCursor& cursor, std::string& text,
                                          std::vector<Parameter>* parameters) {
  // Missing parentheses and an empty pair both give "()", the text by which TranslateSub sees that
  // no parameters need declaring.
  text = "(";
  if (!cursor.Accept("(")) {
    text += ")";
    return true;
  }
  if (cursor.Accept(")")) {
    text += ")";
    return true;
  }
  for (bool first = true;; first = false) {
    const Token* name = nullptr;
    if (!ExpectName(cursor, "a parameter name", name)) return false;
    std::string parameter = name->text;
    if (cursor.Accept("[")) {
      if (!cursor.Accept("]")) {
        Error(cursor.Column(), "an array parameter is written name[]");
        return false;
      }
      parameter += "[]";
    }
    std::string type;
    if (!cursor.AcceptWord("AS")) {
      Error(cursor.Column(), "expected AS and the type of parameter '" + name->text + "'");
      return false;
    }
    if (!ParseTypeName(cursor, type)) return false;
    // The list is optional: DECLARE passes none and uses the text alone. An array parameter is
    // recognized by its text being longer than its name, because "[]" was added.
    if (parameters)
      parameters->push_back({name->text, type, parameter.size() > name->text.size(), name->column});
    text += (first ? "" : ",") + parameter + ":" + type;
    if (cursor.Accept(")")) break;
    if (!cursor.Accept(",")) {
      // A line that simply stops gets the message about the missing ')'; any other token here is a
      // missing separator.
      Error(cursor.Column(),
            cursor.AtEnd() ? "unbalanced parentheses: '(' without ')'" : "expected ',' or ')'");
      return false;
    }
  }
  text += ")";
  return true;
}

// ---------------------------------------------------------------- blocks

const char* StatementTranslator::BlockOpener(BlockKind kind) {
  switch (kind) {
    case BlockKind::kIf:
      return "IF";
    case BlockKind::kFor:
      return "FOR";
    case BlockKind::kWhile:
      return "WHILE";
    case BlockKind::kDo:
      return "DO";
    case BlockKind::kDoWhile:
      return "DO WHILE";
    case BlockKind::kSelect:
      return "SELECT";
    case BlockKind::kSub:
      return "SUB";
    case BlockKind::kType:
      return "TYPE";
  }
  return "";
}

const char* StatementTranslator::BlockCloser(BlockKind kind) {
  switch (kind) {
    case BlockKind::kIf:
      return "ENDIF";
    case BlockKind::kFor:
      return "NEXT";
    case BlockKind::kWhile:
      return "WEND";
    case BlockKind::kDo:
      return "LOOP";
    case BlockKind::kDoWhile:
      return "LOOP";
    case BlockKind::kSelect:
      return "ENDSELECT";
    case BlockKind::kSub:
      return "END SUB";
    case BlockKind::kType:
      return "ENDTYPE";
  }
  return "";
}

StatementTranslator::Block* StatementTranslator::Top(BlockKind kind) {
  // Only the innermost block counts: a NEXT inside an open IF does not find its FOR. The pointer
  // goes into blocks_ and holds only until a block is opened or closed.
  return !blocks_.empty() && blocks_.back().kind == kind ? &blocks_.back() : nullptr;
}

bool StatementTranslator::Close(BlockKind kind, const Token& word, const char* opener,
                                Block& closed) {
  // The block is copied out before it is removed, since callers still need its fields, such as the
  // label of a SUB or the number of ELSEIFs.
  if (Top(kind)) {
    closed = blocks_.back();
    blocks_.pop_back();
    return true;
  }
  std::string message = UpperAscii(word.text) + " without " + opener;
  if (!blocks_.empty())
    message += " (the open block is the " + std::string(BlockOpener(blocks_.back().kind)) +
               " of line " + std::to_string(blocks_.back().line) + ")";
  Error(word.column, message);
  return false;
}

bool StatementTranslator::InsideSub() const { return EnclosingSub() != nullptr; }

bool StatementTranslator::CheckNotInOneLineIf(const Token& word) {
  // If sets the flag only while it translates a branch. Statements that open, divide or close a
  // block ask here first, because their other half would lie outside the line.
  if (!in_one_line_if_) return true;
  Error(word.column, UpperAscii(word.text) + " cannot be the statement of a one-line IF");
  return false;
}

void StatementTranslator::Finish() {
  // The empty scope is the main program. Its hidden variables go to the prologue, while those of a
  // subroutine are written by TranslateSub after the subroutine's label.
  for (const Declarations::Hidden& h : declarations_.HiddenIn(""))
    prologue_.push_back(CommandToken(CMD_DIM) + h.name + ":" + h.type);
  DeclareData();
  // Blocks still open after the last line are reported where they began, the outermost first.
  for (const Block& b : blocks_) {
    diagnostics_.Error(b.line, b.column,
                       std::string(BlockOpener(b.kind)) + " without " + BlockCloser(b.kind));
  }
  blocks_.clear();
}

// ---------------------------------------------------------------- generic forms and calls

bool StatementTranslator::TranslateGeneric(TokenCursor& cursor, const Keyword& k, const Token& word,
                                           ImageLines& out) {
  std::vector<Argument> arguments;
  // A keyword with a result may be written like a function, "NAME(a, b)", and then the outer pair
  // is no part of the arguments. For the other keywords it is parsed as part of an expression.
  if (k.HasResult() && IsOneParenthesisedList(cursor)) {
    TokenCursor inner = cursor.Slice(1, cursor.Remaining() - 1);
    // The slice is a cursor of its own; the outer one still stands at '(' and must be moved to the
    // end.
    cursor.SkipToEnd();
    if (!ParseArguments(inner, arguments, true)) return false;
  } else if (!ParseArguments(cursor, arguments, true)) {
    return false;
  }
  if (!CheckArgumentCount(k, word, arguments.size())) return false;
  // Descriptions are compiled before the texts are collected, so the check below and the image
  // line both see the compiled form.
  if (!CompileDescriptionsOf(k.code, arguments)) return false;
  std::vector<std::string> texts;
  std::vector<int> columns;
  // The two lists run in parallel: the column at an index belongs to the text at the same index.
  for (const Argument& a : arguments) texts.push_back(a.text), columns.push_back(a.column);
  if (!CheckKeywordArguments(k, texts, columns, Context())) return false;
  out.push_back(CodedLine(k.code, arguments));
  return true;
}

// "name a, b", "name(a, b)" or "$variable a, b" as a call of a subroutine or library function.
bool StatementTranslator::TranslateCallTo(TokenCursor& cursor, const Token& name, ImageLines& out) {
  const Symbol* symbol = symbols_.Find(name.text);
  // The called name is the first argument of the image line, so "f 1, 2" is written as f,1,2. It
  // therefore counts towards the limit in CheckArguments.
  std::vector<Argument> arguments{{name.text, name.column}};
  // "f (a)+(b)" is not one pair of parentheses, so the whole rest is parsed as a single argument.
  if (IsOneParenthesisedList(cursor)) {
    TokenCursor inner = cursor.Slice(1, cursor.Remaining() - 1);
    cursor.SkipToEnd();
    if (!ParseArguments(inner, arguments, false)) return false;
  } else if (!ParseArguments(cursor, arguments, false)) {
    return false;
  }
  const bool external = symbol && symbol->kind == SymbolKind::kExternal;
  std::vector<CallArgument> checked;
  // Starts at 1 to leave out the name, so that CheckCall gets just the values passed.
  for (std::size_t i = 1; i < arguments.size(); ++i)
    checked.push_back({arguments[i].kind, arguments[i].column});
  // CheckCall is asked for the program's own subroutines only; calls of library functions go
  // without it.
  if (!external && !CheckCall(name, checked, Context())) return false;
  out.push_back(CodedLine(external ? CMD_CALLDLL : CMD_CALL, arguments));
  return true;
}

bool StatementTranslator::Call(TokenCursor& cursor, const Token& word, ImageLines& out) {
  // The subroutine's name is in a variable and known only at run time, so neither the symbol nor
  // the arguments are checked here. The comma after the variable may be left out.
  if (cursor.Accept("$")) {
    const Token* variable = nullptr;
    if (!ExpectName(cursor, "the name of a string variable after $", variable)) return false;
    std::vector<Argument> arguments{{"$" + variable->text, variable->column}};
    cursor.Accept(",");
    if (!ParseArguments(cursor, arguments, false)) return false;
    out.push_back(CodedLine(CMD_CALL, arguments));
    return true;
  }
  const Token* name = cursor.Peek();
  if (!name || name->kind != TokenKind::kName) {
    Error(cursor.Column(), "CALL needs the name of a subroutine");
    return false;
  }
  const Symbol* symbol = symbols_.Find(name->text);
  // Labels share the symbol table with subroutines, so a name that is found must also be of the
  // right kind.
  if (!symbol || symbol->kind == SymbolKind::kLabel) {
    Error(name->column, "no subroutine named '" + name->text + "'");
    return false;
  }
  (void)word;
  return TranslateCallTo(cursor, cursor.Next(), out);
}

bool StatementTranslator::TranslateAssignment(TokenCursor& cursor, ImageLines& out) {
  // The target takes the first place, and the values are appended behind it: "a = 1" becomes a,1.
  std::vector<Argument> arguments(1);
  arguments[0].column = cursor.Column();
  if (!TranslateReference(cursor, Context(), arguments[0].text)) return false;
  if (!cursor.Accept("=")) {
    Error(cursor.Column(), cursor.AtEnd() ? "expected '=' and a value"
                                          : "expected '=' before '" + cursor.Peek()->text + "'");
    return false;
  }
  // ParseArguments accepts an empty rest without adding anything. This test makes sure that
  // arguments[1] exists for DeclareAssigned.
  if (cursor.AtEnd()) {
    Error(cursor.Column(), "expected a value after '='");
    return false;
  }
  if (!ParseArguments(cursor, arguments, false)) return false;
  DeclareAssigned(arguments[0].text, arguments[1]);
  out.push_back(CodedLine(CMD_LET, arguments));
  return true;
}

bool StatementTranslator::Let(TokenCursor& cursor, const Token&, ImageLines& out) {
  return TranslateAssignment(cursor, out);
}

// ---------------------------------------------------------------- console

namespace {

// The items "TAB(column)" of a PRINT, as token ranges [begin, end) of the cursor's tokens.
std::vector<std::pair<std::size_t, std::size_t>> TabItems(const TokenCursor& cursor) {
  std::vector<std::pair<std::size_t, std::size_t>> items;
  const std::size_t count = cursor.Remaining();
  int depth = 0;
  bool item_starts = true;
  for (std::size_t i = 0; i < count; ++i) {
    const Token& t = *cursor.Peek(i);
    // TAB counts only at the start of an item, that is at the very beginning or after a separator
    // outside brackets.
    if (item_starts && t.IsWord("TAB") && i + 1 < count && cursor.Peek(i + 1)->Is("(")) {
      std::size_t close = i + 1;
      for (int inner = 0; close < count; ++close) {
        const Token& c = *cursor.Peek(close);
        inner += c.Is("(") || c.Is("[") ? 1 : c.Is(")") || c.Is("]") ? -1 : 0;
        // Leaves `close` at the ')' that matches. If there is none, `close` reaches `count` and no
        // item is recorded.
        if (inner == 0) break;
      }
      const Token* after = close + 1 < count ? cursor.Peek(close + 1) : nullptr;
      // The item must end right after the ')': "TAB(5)+1" is an expression and is left to the
      // ordinary parser. In "a; TAB(10); b" the tokens 2 to 5 are the item, recorded as [2, 6).
      if (close < count && (!after || after->Is(",") || after->Is(";")))
        items.emplace_back(i, close + 1);
    }
    // The scan also runs through the tokens of a recorded item; inside its parentheses the depth
    // is above 0, so no item can start there.
    depth += t.Is("(") || t.Is("[") ? 1 : t.Is(")") || t.Is("]") ? -1 : 0;
    item_starts = depth == 0 && (t.Is(",") || t.Is(";"));
  }
  return items;
}

}  // namespace

// A TAB item is printed by a PRINT of its own, after the items before it have been written,
// since it counts from the column that they leave.
bool StatementTranslator::Print(TokenCursor& cursor, const Token&, ImageLines& out) {
  const std::size_t count = cursor.Remaining();
  std::size_t from = 0;
  // The cursor is not moved until the end, so the positions from TabItems stay valid. "a; TAB(10);
  // b" becomes three PRINT lines: "a;", the TAB with an open end, and "b".
  for (const auto& [begin, end] : TabItems(cursor)) {
    TokenCursor before = cursor.Slice(from, begin);
    // The part before a TAB includes its separator, which keeps the output line open. Between two
    // adjacent TABs there is no such part, and nothing is written.
    if (begin > from && !PrintPart(before, out)) return false;
    // The slice leaves out TAB and '(' in front and ')' at the end. A separator after the item
    // makes end < count, and the line stays open.
    if (!PrintTab(cursor.Slice(begin + 2, end - 1), cursor.Peek(begin)->column, end < count, out))
      return false;
    from = end + 1;  // past the separator after it
  }
  // PRINT alone has from and count both 0 and still needs its line. After a final TAB, `from` is
  // count or count + 1, and nothing is left to print.
  if (from < count || from == 0) {
    TokenCursor rest = cursor.Slice(from, count);
    if (!PrintPart(rest, out)) return false;
  }
  cursor.SkipToEnd();
  return true;
}

// TAB is a PRINT item (above); standing as a statement it is none.
bool StatementTranslator::Tab(TokenCursor& cursor, const Token& word, ImageLines&) {
  cursor.SkipToEnd();
  Error(word.column, kTabOnlyInPrint);
  return false;
}

bool StatementTranslator::PrintPart(TokenCursor& items, ImageLines& out) {
  std::vector<Argument> arguments;
  // A separator at the end leaves the last argument empty: the line stays open.
  const Token* last = items.Remaining() ? items.Peek(items.Remaining() - 1) : nullptr;
  const bool open_end = last && (last->Is(",") || last->Is(";"));
  // The final separator is cut off before parsing, because ParseArguments would look for a value
  // after it.
  TokenCursor values = items.Slice(0, items.Remaining() - (open_end ? 1 : 0));
  if (!ParseArguments(values, arguments, false)) return false;
  if (open_end) arguments.push_back({"", last->column});
  // ParseArguments has counted already, but the empty argument for the open end was added after
  // that.
  if (!CheckArguments(arguments)) return false;
  out.push_back(CodedLine(CMD_PRINT, arguments));
  return true;
}

// Takes the cursor by value, since Print hands over a temporary slice and has no use for its
// position afterwards.
bool StatementTranslator::PrintTab(TokenCursor inner, int column, bool open_end, ImageLines& out) {
  if (inner.AtEnd()) {
    Error(column, "TAB needs a column: TAB(column)");
    return false;
  }
  const int at = inner.Column();
  std::string text;
  ValueKind kind = ValueKind::kEither;
  if (!TranslateExpression(inner, Context(), text, &kind)) return false;
  if (!inner.AtEnd()) {
    Error(inner.Column(), "TAB takes 1 argument: TAB(column)");
    return false;
  }
  if (kind == ValueKind::kText) {
    Error(at, "TAB needs a number, not a text");
    return false;
  }
  std::vector<Argument> arguments{{CommandToken(CMD_TAB) + "(" + text + ")", column}};
  // The empty last argument has the same meaning as in PrintPart: a trailing comma that keeps the
  // output line open.
  if (open_end) arguments.push_back({"", column});
  out.push_back(CodedLine(CMD_PRINT, arguments));
  return true;
}

bool StatementTranslator::Input(TokenCursor& cursor, const Token& word, ImageLines& out) {
  std::vector<Argument> arguments;
  const Token* prompt = cursor.Peek();
  // Only a string literal in first place is a prompt. Anything else is read as the variable, so a
  // prompt held in a variable is not accepted.
  if (prompt && prompt->kind == TokenKind::kString) {
    cursor.Next();
    arguments.push_back({prompt->text, prompt->column});
    if (!cursor.Accept(",") && !cursor.Accept(";")) {
      Error(cursor.Column(), "expected ',' or ';' after the prompt of INPUT");
      return false;
    }
  }
  Argument target{"", cursor.Column()};
  if (cursor.AtEnd()) {
    Error(word.column, "INPUT needs a variable: INPUT [\"prompt\",] variable");
    return false;
  }
  // A reference is asked for, not an expression, as the statement stores into it.
  if (!TranslateReference(cursor, Context(), target.text)) return false;
  arguments.push_back(target);
  if (!ExpectEnd(cursor, "the variable of INPUT (it reads one variable)")) return false;
  out.push_back(CodedLine(CMD_INPUT, arguments));
  return true;
}

// ---------------------------------------------------------------- conditionals

bool StatementTranslator::If(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (in_one_line_if_) {
    Error(word.column, "a one-line IF cannot hold another IF");
    return false;
  }
  std::string condition;
  if (!ParseCondition(cursor, condition)) {
    // A block IF stays open, so that its ELSE and ENDIF are no errors of their own.
    std::size_t last = cursor.Remaining();
    while (last > 0 && !cursor.Peek(last - 1)) --last;
    // THEN in last place tells a block IF from a one-line IF, which has its statement after it and
    // needs no ENDIF.
    if (last > 0 && cursor.Peek(last - 1)->IsWord("THEN"))
      blocks_.push_back({BlockKind::kIf, line_, word.column, ""});
    return false;
  }
  const Token* then = cursor.Peek();
  // "IF a GOTO b" may leave out THEN. GOTO stays in the cursor, so that it is translated as the
  // statement of the branch.
  const bool goto_form = then && then->IsWord("GOTO");
  if (!goto_form && !cursor.AcceptWord("THEN")) {
    Error(cursor.Column(), "expected THEN after the condition of IF");
    return false;
  }
  // The block form ends at THEN. Its image line has no THEN token, and the matching ENDIF is
  // written when the block closes.
  if (cursor.AtEnd()) {
    blocks_.push_back({BlockKind::kIf, line_, word.column, ""});
    out.push_back(CommandToken(CMD_IF) + condition);
    return true;
  }
  // One-line form: IF condition THEN statement [ELSE statement].
  int depth = 0;
  // 0 stands for no ELSE. With ELSE directly after THEN it stays 0 as well; the branch then starts
  // with ELSE, and Else() reports it.
  std::size_t else_at = 0;
  for (std::size_t i = 0; const Token* t = cursor.Peek(i); ++i) {
    if (t->Is("(") || t->Is("[")) ++depth;
    if (t->Is(")") || t->Is("]")) --depth;
    if (depth == 0 && t->IsWord("ELSE") && else_at == 0) else_at = i;
  }
  const std::size_t remaining = cursor.Remaining();
  const auto one_statement = [&](TokenCursor part, const char* branch, ImageLines& image) {
    if (part.AtEnd()) {
      Error(part.Column(), std::string("expected a statement after ") + branch);
      return false;
    }
    // The flag can simply be cleared afterwards: If refuses to run while it is set, so no outer
    // one-line IF can be waiting for it.
    in_one_line_if_ = true;
    const bool ok = TranslateStatement(part, image);
    in_one_line_if_ = false;
    return ok;
  };
  // Each branch is collected apart, because the number of its image lines decides between the two
  // forms below.
  ImageLines when_true, when_false;
  if (!one_statement(cursor.Slice(0, else_at ? else_at : remaining), "THEN", when_true))
    return false;
  if (else_at && !one_statement(cursor.Slice(else_at + 1, remaining), "ELSE", when_false))
    return false;
  cursor.SkipToEnd();
  // A PRINT with a TAB item between others also gives several lines. They are written between IF
  // and ENDIF as if the source had used a block.
  if (when_true.size() != 1 || (else_at && when_false.size() != 1)) {
    // A statement of several image lines (a RETURN that converts its value) needs the block form.
    out.push_back(CommandToken(CMD_IF) + condition);
    out.insert(out.end(), when_true.begin(), when_true.end());
    if (else_at) out.push_back(CommandToken(CMD_ELSE));
    out.insert(out.end(), when_false.begin(), when_false.end());
    out.push_back(CommandToken(CMD_ENDIF));
    return true;
  }
  std::string line = CommandToken(CMD_IF) + condition + CommandToken(CMD_THEN) + when_true[0];
  if (else_at) line += CommandToken(CMD_ELSE) + when_false[0];
  // The run-time splits this line into arguments too: the first one must fit its slot.
  const std::size_t first_comma = line.find(',');
  // Without a comma the whole line counts as the first argument. The THEN statement and even the
  // ELSE part can then make it too long.
  if ((first_comma == std::string::npos ? line.size() : first_comma) - 3 > kMaxArgumentText) {
    Error(word.column, "this one-line IF is too long for the program image; use a block IF");
    return false;
  }
  out.push_back(line);
  return true;
}

bool StatementTranslator::TranslateElseIf(TokenCursor& cursor, const Token& word, ImageLines& out) {
  Block* open = Top(BlockKind::kIf);
  if (!open) {
    Block ignored;
    // Top has just failed, so Close fails too; it is called for its message, and `ignored` stays
    // unused.
    return Close(BlockKind::kIf, word, "IF", ignored);
  }
  std::string condition;
  if (!ParseCondition(cursor, condition)) return false;
  if (!cursor.AcceptWord("THEN")) {
    Error(cursor.Column(), "expected THEN after the condition of ELSEIF");
    return false;
  }
  if (!ExpectEnd(cursor, "ELSEIF ... THEN")) return false;
  // The image has no ELSEIF: it becomes an ELSE with a new IF inside it. Each one adds an ENDIF
  // that EndIf must write, and the count is kept in the block.
  ++open->else_ifs;
  out.push_back(CommandToken(CMD_ELSE));
  out.push_back(CommandToken(CMD_IF) + condition);
  return true;
}

bool StatementTranslator::Else(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  if (!Top(BlockKind::kIf)) {
    Block ignored;
    return Close(BlockKind::kIf, word, "IF", ignored);
  }
  // "ELSE IF c THEN" is read as ELSEIF and needs no END IF of its own.
  if (cursor.Peek() && cursor.Peek()->IsWord("IF")) {
    cursor.Next();
    return TranslateElseIf(cursor, word, out);
  }
  out.push_back(CommandToken(CMD_ELSE));
  return ExpectEnd(cursor, "ELSE");
}

bool StatementTranslator::EndIf(TokenCursor& cursor, const Token& word, ImageLines& out) {
  Block closed{};
  // The one-line test must come first, since Close would already have removed the block.
  if (!CheckNotInOneLineIf(word) || !Close(BlockKind::kIf, word, "IF", closed)) return false;
  // One ENDIF for the IF and one for each ELSEIF: IF a, ELSEIF b, ENDIF becomes IF a, ELSE, IF b,
  // ENDIF, ENDIF.
  for (int i = 0; i <= closed.else_ifs; ++i) out.push_back(CommandToken(CMD_ENDIF));
  return ExpectEnd(cursor, "ENDIF");
}

bool StatementTranslator::Then(TokenCursor&, const Token& word, ImageLines&) {
  Error(word.column, "THEN without IF");
  return false;
}

// ---------------------------------------------------------------- jumps and labels

bool StatementTranslator::Goto(TokenCursor& cursor, const Token& word, ImageLines& out) {
  // "GOTO $name" takes the label from a variable at run time, so it cannot be looked up here as
  // the plain form is.
  if (cursor.Accept("$")) {
    const Token* variable = nullptr;
    if (!ExpectName(cursor, "the name of a string variable after $", variable)) return false;
    out.push_back(CommandToken(CMD_GOTO) + "$" + variable->text);
    return ExpectEnd(cursor, "GOTO");
  }
  const Token* label = nullptr;
  if (!ExpectLabel(cursor, word, label)) return false;
  out.push_back(CommandToken(CMD_GOTO) + label->text);
  return ExpectEnd(cursor, "GOTO");
}

// The name of a label of the program, after `word` (GOTO, GOSUB, ON ... GOTO).
bool StatementTranslator::ExpectLabel(TokenCursor& cursor, const Token& word, const Token*& label) {
  label = cursor.Peek();
  if (!label || label->kind != TokenKind::kName) {
    Error(cursor.Column(), UpperAscii(word.text) + " needs a label");
    return false;
  }
  cursor.Next();
  const Symbol* symbol = symbols_.Find(label->text);
  // The name of a subroutine is refused as well: only labels are targets of a jump.
  if (!symbol || symbol->kind != SymbolKind::kLabel) {
    Error(label->column, "no label named '" + label->text + "'");
    return false;
  }
  return true;
}

bool StatementTranslator::Label(TokenCursor& cursor, const Token& word, ImageLines& out) {
  const Token* name = nullptr;
  if (!CheckNotInOneLineIf(word) || !ExpectName(cursor, "a label name", name)) return false;
  out.push_back(CommandToken(CMD_LABEL) + name->text);
  // Done in the same way for the short form "name:" in TranslateLine; the two must stay alike.
  declarations_.MarkDataLabel(name->text);
  return ExpectEnd(cursor, "LABEL");
}

bool StatementTranslator::End(TokenCursor& cursor, const Token& word, ImageLines& out) {
  const Token* what = cursor.Peek();
  if (!what) {
    out.push_back(CommandToken(CMD_END));
    return true;
  }
  return TranslateEndWord(cursor, word, out);
}

bool StatementTranslator::TranslateEndWord(TokenCursor& cursor, const Token& word,
                                           ImageLines& out) {
  const Token& what = cursor.Next();
  // The copy takes the column of END and, below, both words as its text. Close then reports "END
  // IF without IF" at the start of the statement. The comma expressions set the text before the
  // call.
  Token combined = what;
  combined.column = word.column;
  if (what.IsWord("IF")) return combined.text = "END IF", EndIf(cursor, combined, out);
  if (what.IsWord("SELECT")) return combined.text = "END SELECT", EndSelect(cursor, combined, out);
  if (what.IsWord("TYPE")) return combined.text = "END TYPE", EndType(cursor, combined, out);
  if (what.IsWord("WHILE")) return combined.text = "END WHILE", Wend(cursor, combined, out);
  if (what.IsWord("SUB") || what.IsWord("FUNCTION")) {
    combined.text = "END " + UpperAscii(what.text);
    return ExpectEnd(cursor, combined.text.c_str()) && TranslateEndSub(combined, out);
  }
  Error(what.column,
        "END takes no argument here (END IF, END SELECT, END TYPE, END WHILE and END SUB end "
        "blocks)");
  return false;
}

// ---------------------------------------------------------------- subroutines

bool StatementTranslator::TranslateSub(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  // Subroutines do not nest and stand in no other block. EnclosingSub and the single scope_ depend
  // on this.
  if (InsideBlock()) {
    Error(word.column, UpperAscii(word.text) + " inside another block (the " +
                           BlockOpener(blocks_.back().kind) + " of line " +
                           std::to_string(blocks_.back().line) + ")");
    return false;
  }
  const Token* name = nullptr;
  std::string parameters;
  Signature signature;
  if (!ExpectName(cursor, "a subroutine name", name) ||
      !ParseParameters(cursor, parameters, &signature.parameters))
    return false;
  if (cursor.AcceptWord("AS") && !ParseTypeName(cursor, signature.result)) return false;
  if (!ExpectEnd(cursor, "the parameters")) return false;
  // Must be read before the signature is moved away in the next step. An empty result makes RETURN
  // pass its value on without conversion.
  const std::string result = IsConvertedResult(signature.result) ? signature.result : "";
  declarations_.DeclareSubroutine(name->text, std::move(signature));
  // The parameter list is declared in the prologue, apart from the body. A subroutine without
  // parameters needs no declaration.
  if (parameters != "()") prologue_.push_back(CommandToken(CMD_DECLARE) + name->text + parameters);
  // The first subroutine gives GOTO Q__SKIP1, LABEL name, the body, RETURN and LABEL Q__SKIP1. The
  // last two come from TranslateEndSub, which finds the label in the block's name.
  const std::string skip = GeneratedLabel(++skip_labels_);
  blocks_.push_back({BlockKind::kSub, line_, word.column, skip, 0, false, result});
  // Set before HiddenIn is asked below. Later declarations and assignments use it too, until END
  // SUB clears it.
  scope_ = name->text;
  // Reached in the normal flow, the subroutine is jumped over.
  out.push_back(CommandToken(CMD_GOTO) + skip);
  out.push_back(CommandToken(CMD_LABEL) + name->text);
  // A declared number type is that of a local that each RETURN assigns first.
  if (!result.empty() && result != "STRING")
    out.push_back(CommandToken(CMD_DIM) + kResultVariable + ":" + result);
  // The variables of its loops and selections are its own, also in a recursive call.
  for (const Declarations::Hidden& h : declarations_.HiddenIn(scope_))
    out.push_back(CommandToken(CMD_DIM) + h.name + ":" + h.type);
  return true;
}

bool StatementTranslator::TranslateEndSub(const Token& word, ImageLines& out) {
  Block closed{};
  if (!Close(BlockKind::kSub, word, "SUB", closed)) return false;
  // From here on names belong to the main program again, whose scope is the empty name.
  scope_.clear();
  // Ends a body that runs to its last line without a RETURN. The label after it is where the GOTO
  // in front of the subroutine lands.
  out.push_back(CommandToken(CMD_RETURN));
  out.push_back(CommandToken(CMD_LABEL) + closed.name);
  return true;
}

bool StatementTranslator::Return(TokenCursor& cursor, const Token&, ImageLines& out) {
  if (!InsideSub()) {
    // In the main program RETURN goes back after the GOSUB that ran these lines.
    out.push_back(CommandToken(CMD_RETURN));
    if (cursor.AtEnd()) return true;
    Error(cursor.Column(), "RETURN from a GOSUB gives back no value (RETURN value is for SUBs)");
    return false;
  }
  std::vector<Argument> value;
  if (!ParseArguments(cursor, value, false)) return false;
  if (value.size() > 1) {
    Error(value[1].column, "RETURN gives back one value");
    return false;
  }
  const Block* sub = EnclosingSub();
  // Without a value there is nothing to convert, and without a declared result that needs
  // conversion the value is written as it is.
  if (value.empty() || sub->result.empty()) {
    out.push_back(CodedLine(CMD_RETURN, value));
    return true;
  }
  // A kind the compiler cannot tell passes; the conversion written below then deals with the value
  // at run time.
  if (value[0].kind != ValueKind::kEither && value[0].kind != KindOfType(sub->result)) {
    Error(value[0].column, "the result of this FUNCTION is " + sub->result +
                               ", and RETURN gives a " +
                               (value[0].kind == ValueKind::kText ? "text" : "number"));
    return false;
  }
  if (sub->result == "STRING") {
    // Joined to a text, the value is a text of any length, and a number stops with an error.
    out.push_back(CodedLine(CMD_RETURN, {{"\"\"+(" + value[0].text + ")", value[0].column}}));
    return true;
  }
  // The assignment gives the value the declared type of the local, which TranslateSub wrote at the
  // start of the body. These two lines are why a one-line IF with such a RETURN is written as a
  // block.
  out.push_back(CodedLine(CMD_LET, {{kResultVariable, value[0].column}, value[0]}));
  out.push_back(CommandToken(CMD_RETURN) + kResultVariable);
  return true;
}

const StatementTranslator::Block* StatementTranslator::EnclosingSub() const {
  // A SUB is refused inside another block, so there is at most one here and it is the outermost.
  // The pointer holds only while blocks_ is unchanged.
  for (const Block& b : blocks_)
    if (b.kind == BlockKind::kSub) return &b;
  return nullptr;
}

// DECLARE FUNCTION name LIB "library" [ALIAS "export"] [CDECL] [(parameters)] [AS type]
bool StatementTranslator::Declare(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  // Both words are accepted alike, and which one was used is not kept: a result is recognized by
  // its AS clause.
  if (!cursor.AcceptWord("FUNCTION") && !cursor.AcceptWord("SUB")) {
    Error(cursor.Column(), "expected FUNCTION or SUB after DECLARE");
    return false;
  }
  const Token* name = nullptr;
  if (!ExpectName(cursor,
                  "a function name (ALIAS \"export\" calls the DLL's function under a name of "
                  "the program's own)",
                  name))
    return false;
  if (!cursor.AcceptWord("LIB")) {
    // A declaration of a subroutine of the program itself: nothing to write.
    std::string parameters;
    const Symbol* symbol = symbols_.Find(name->text);
    if (!symbol || symbol->kind != SymbolKind::kSubroutine) {
      Error(name->column, "DECLARE without LIB names a SUB of the program, and there is no SUB '" +
                              name->text + "'");
      return false;
    }
    // The rest is parsed only to report errors in it. The text is thrown away, so `parameters` can
    // also take the result type.
    return ParseParameters(cursor, parameters) &&
           (!cursor.AcceptWord("AS") || ParseTypeName(cursor, parameters)) &&
           ExpectEnd(cursor, "DECLARE");
  }
  const Token* library = cursor.Peek();
  if (!library || library->kind != TokenKind::kString) {
    Error(cursor.Column(), "expected the library name in quotes after LIB");
    return false;
  }
  cursor.Next();
  std::string exported;
  if (cursor.AcceptWord("ALIAS")) {
    const Token* alias = cursor.Peek();
    if (!alias || alias->kind != TokenKind::kString) {
      Error(cursor.Column(), "expected the exported name in quotes after ALIAS");
      return false;
    }
    cursor.Next();
    // The token's text includes its quotes, which are cut off here and again for the library name
    // below.
    exported = alias->text.substr(1, alias->text.size() - 2);
  }
  const bool caller_cleans = cursor.AcceptWord("CDECL");
  std::string parameters, result;
  if (!ParseParameters(cursor, parameters)) return false;
  if (cursor.AcceptWord("AS") && !ParseTypeName(cursor, result)) return false;
  if (!ExpectEnd(cursor, "DECLARE")) return false;
  // Box from LIB "user32" ALIAS "MessageBoxA" CDECL starts as "!user32",Box| MessageBoxA, followed
  // by the parameter list and, after a comma, the result type if there is one.
  std::string line = CommandToken(CMD_DECLARE) + "\"" + (caller_cleans ? "!" : "") +
                     library->text.substr(1, library->text.size() - 2) + "\"," + name->text;
  if (!exported.empty()) line += "| " + exported;
  line += parameters;
  if (!result.empty()) line += "," + result;
  out.push_back(line);
  return true;
}

// ---------------------------------------------------------------- declarations

// "a, b[3] AS INT, s AS STRING * 20": one declaration line per type.
bool StatementTranslator::TranslateDeclarationItems(TokenCursor& cursor, ImageLines& out) {
  // Holds the names seen since the last AS, which all get the type that follows. "a, b[3] AS INT"
  // becomes one line a,b[3]:INT.
  std::vector<std::string> names;
  do {
    const Token* name = nullptr;
    if (!ExpectName(cursor, "a variable name", name)) return false;
    std::string item = name->text;
    std::vector<std::string> extents;
    if (cursor.Peek() && cursor.Peek()->Is("[")) {
      cursor.Next();
      item += "[";
      do {
        const int column = cursor.Column();
        ExprPtr extent = ParseExpression(cursor, Context());
        if (!extent) return false;
        const std::string text = EmitExpression(*extent);
        // Only an extent of plain digits is known here and can be tested for 0. Others, such as
        // n+1, are written in parentheses as [(n+1)] and recorded as an empty text.
        const bool literal = text.find_first_not_of("0123456789") == std::string::npos;
        if (literal && std::stol(text) == 0) {
          Error(column, "an array extent of 0");
          return false;
        }
        item += (item.back() == '[' ? "" : ",") + (literal ? text : "(" + text + ")");
        extents.push_back(literal ? text : "");
      } while (cursor.Accept(","));
      if (!cursor.Accept("]")) {
        Error(cursor.Column(), "unbalanced brackets: '[' without ']'");
        return false;
      }
      item += "]";
    }
    names.push_back(item);
    // Extents are recorded for variables only; the members of a TYPE are left out.
    if (!extents.empty() && !Top(BlockKind::kType))
      declarations_.DeclareExtents(scope_, name->text, extents);
    // In a do loop `continue` goes to the condition, so a comma leads to the next name and the
    // names collected so far are kept.
    if (!cursor.AcceptWord("AS")) continue;
    std::string type;
    if (!ParseTypeName(cursor, type)) return false;
    // "s AS STRING * 20" is written as s[20]:ISTRING. The size applies to every name collected
    // before this AS.
    if (type == "STRING" && cursor.Accept("*")) {
      const Token* size = cursor.Peek();
      if (!size || size->kind != TokenKind::kNumber ||
          size->text.find_first_not_of("0123456789") != std::string::npos) {
        Error(cursor.Column(), "STRING * needs a whole number of characters");
        return false;
      }
      cursor.Next();
      for (std::string& n : names) {
        // The size takes the place of the array extent, so a name that already has brackets cannot
        // take it.
        if (n.find('[') != std::string::npos) {
          Error(size->column, "a fixed-size string cannot be an array");
          return false;
        }
        n += "[" + size->text + "]";
      }
      type = "ISTRING";
    }
    const Block* record = Top(BlockKind::kType);
    for (const std::string& n : names) {
      // Declarations are kept under the bare name, without extent or size; only the image line
      // needs those.
      const std::string base = n.substr(0, n.find('['));
      if (record)
        declarations_.DeclareMember(record->name, base, type);
      else
        declarations_.Declare(scope_, base, type);
    }
    std::string line = CommandToken(CMD_DIM);
    for (std::size_t i = 0; i < names.size(); ++i) line += (i ? "," : "") + names[i];
    out.push_back(line + ":" + type);
    // The next AS starts a new group and a line of its own.
    names.clear();
  } while (cursor.Accept(","));
  // Names left over had no AS: "a AS INT, b" writes the line for a and then reports b.
  if (!names.empty()) {
    Error(cursor.Column(), "expected AS and a type name: DIM name AS type");
    return false;
  }
  return ExpectEnd(cursor, "the declaration");
}

bool StatementTranslator::Dim(TokenCursor& cursor, const Token& word, ImageLines& out) {
  // LOCAL comes here as well, and so does DIM inside a TYPE, where the items become members.
  if (!CheckNotInOneLineIf(word)) return false;
  return TranslateDeclarationItems(cursor, out);
}

bool StatementTranslator::Type(TokenCursor& cursor, const Token& word, ImageLines& out) {
  if (!CheckNotInOneLineIf(word)) return false;
  if (Top(BlockKind::kType)) {
    Error(word.column, "TYPE inside another TYPE");
    return false;
  }
  const Token* name = nullptr;
  if (!ExpectName(cursor, "a type name", name)) return false;
  std::string line = CommandToken(CMD_TYPE) + name->text;
  // The optional number after the name is passed on as written: "TYPE t, 1" gives t,1.
  if (cursor.Accept(",")) {
    const Token* pack = cursor.Peek();
    if (!pack || pack->kind != TokenKind::kNumber) {
      Error(cursor.Column(), "the pack value of TYPE is a number");
      return false;
    }
    cursor.Next();
    line += "," + pack->text;
  }
  if (!ExpectEnd(cursor, "TYPE")) return false;
  // From now on TranslateWord reads lines as members, and the name kept here is the one under
  // which TranslateDeclarationItems records them.
  blocks_.push_back({BlockKind::kType, line_, word.column, name->text});
  out.push_back(line);
  return true;
}

bool StatementTranslator::EndType(TokenCursor& cursor, const Token& word, ImageLines& out) {
  Block closed{};
  if (!Close(BlockKind::kType, word, "TYPE", closed)) return false;
  out.push_back(CommandToken(CMD_ENDTYPE));
  return ExpectEnd(cursor, "ENDTYPE");
}

bool StatementTranslator::Const(TokenCursor& cursor, const Token&, ImageLines& out) {
  std::vector<Argument> items;
  do {
    const Token* name = nullptr;
    if (!ExpectName(cursor, "a constant name", name)) return false;
    if (!cursor.Accept("=")) {
      Error(cursor.Column(), "expected '=': CONST name = value");
      return false;
    }
    Argument value;
    // One argument is parsed at a time, because the comma after it leads to another name and not
    // to another value.
    if (!ParseArgument(cursor, value)) return false;
    DeclareAssigned(name->text, value);
    // Name and value form a single argument, so CONST a = 1, b = 2 is written as a=1,b=2 and
    // counts as two towards the limit.
    items.push_back({name->text + "=" + value.text, name->column});
  } while (cursor.Accept(","));
  if (!ExpectEnd(cursor, "CONST") || !CheckArguments(items)) return false;
  out.push_back(CodedLine(CMD_CONST, items));
  return true;
}

}  // namespace quarn
