// The program image's lines: the line table, label registration and the line parser.
#include <algorithm>
#include <cstring>

#include "quarn.h"
#include "text.h"
#include "quarn/command_codes.h"

namespace quarn {
namespace {

// Turns the program image into lines, enters their labels and splits a line into a ParsedLine.
// BuildLineTable cuts the image in place and must come first, since RegisterLabels walks its table
// and stores line indexes in the labels. ParseLine then chooses by the text: a command token goes
// to ParseCodedLine, an '=' makes an assignment, and other text must start with a label's name.
// ParseCallLine rewrites that last form as a coded call and hands it to ParseCodedLine too, so it
// depends on the labels being there.
constexpr TokenText kCallToken = CommandTokenText(CMD_CALL);
constexpr TokenText kExternalCallToken = CommandTokenText(CMD_CALLDLL);

bool IsCommentStart(char c) { return c == ';' || c == '\''; }

// Operator characters that make a coded line's argument an expression.
bool IsArgOperator(char c) {
  static constexpr CharSet kOperators("%&*+-/<=>@^|~");
  return kOperators.Has(c);
}

// Operator characters that decide the kind of an assignment's value.
bool IsValueOperator(char c) {
  // Unlike the argument set, this one holds '(', so a value such as f(x) counts as an expression.
  static constexpr CharSet kOperators("*+-<>|&=~^/(@%");
  return kOperators.Has(c) || static_cast<unsigned char>(c) == kConstantByte;
}

// Strips blanks and tabs (and line-end white space) from both ends, in place.
char* TrimInPlace(char* text) {
  // The result may point past the start of the buffer, so a caller that needs the text at the
  // start has to move it there.
  text = SkipBlanks(text);
  std::size_t n = std::strlen(text);
  while (n > 0 && (IsBlank(text[n - 1]) || text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  text[n] = 0;
  return text;
}

// The parenthesis unwrapping of a coded argument list: "(a, b)" becomes " a, b ".
char* UnwrapArgumentList(char* rest) {
  // Only a list with a comma is unwrapped: "(a)" keeps its parentheses and later becomes an
  // expression.
  if (*rest != '(') return rest;
  std::size_t n = std::strlen(rest);
  while (n > 0 && IsBlank(rest[n - 1])) --n;
  if (n == 0 || rest[n - 1] != ')') return rest;
  bool inQuote = false;
  int depth = 0;
  for (char* p = rest; *p; ++p) {
    if (*p == '"') inQuote = !inQuote;
    if (inQuote) continue;
    if (*p == '(') ++depth;
    if (*p == ')') --depth;
    if (*p == ',') {
      // In "(a), (b)" the first comma lies outside the parentheses, so they belong to single
      // arguments and stay. This also keeps "((a), (b))" right when its line is parsed again after
      // unwrapping.
      if (depth == 0) return rest;
      rest[0] = ' ';
      rest[n - 1] = ' ';
      return SkipBlanks(rest);
    }
  }
  return rest;
}

// The kind of an assignment's value text.
int ValueKind(const char* value) {
  unsigned char first = static_cast<unsigned char>(value[0]);
  if (first == kConstantByte || first == '(') return kExpression;
  if (first == '"') {
    // After the closing quote the first operator decides: "ab" + x is an expression, while a text
    // with nothing behind it is a literal.
    const char* close = std::strchr(value + 1, '"');
    if (!close) return kStringLiteral;
    for (const char* p = close + 1; *p; ++p)
      if (IsValueOperator(*p)) return *p == '+' ? kExpression : kStringLiteral;
    return kStringLiteral;
  }
  if (IsLetter(value[0]) || first == kCommandByte) {
    if (value[1] == 0) return kVariableRef;
    // Operators inside brackets belong to an index, so a[i+1] is a variable reference and a[i]+1
    // an expression.
    int brackets = 0;
    bool inQuote = false;
    for (const char* p = value; *p; ++p) {
      if (*p == '"') inQuote = !inQuote;
      if (inQuote) continue;
      if (*p == '[')
        ++brackets;
      else if (*p == ']')
        --brackets;
      else if (brackets == 0 && IsValueOperator(*p))
        return kExpression;
    }
    return kVariableRef;
  }
  bool hasOperator = false;
  // The whole text is searched, its first character included: 5 and .5 are number literals, 5*2
  // and -5 expressions.
  for (const char* p = value; *p; ++p) hasOperator = hasOperator || IsValueOperator(*p);
  if (IsDigit(value[0]) || value[0] == '-' || value[0] == '.')
    return hasOperator ? kExpression : kNumberLiteral;
  return hasOperator ? kExpression : kEmptyArg;
}

}  // namespace

// The image must end in a zero byte and be writable. The table points into it, so it has to
// outlive LineTable. False means that no line was left after blank and comment lines were dropped.
bool Quarn::BuildLineTable() {
  LineTable.clear();
  SourceLines.clear();
  char* p = reinterpret_cast<char*>(ProgramImage);
  std::uint32_t sourceLine = 1;
  bool lastEndingCrLf = false;
  while (*p) {
    char* start = p;
    char* lf = std::strchr(p, '\n');
    char* end = lf ? lf : p + std::strlen(p);
    // A last line without a line feed takes the ending style of the line before it, which matters
    // only for the source line count.
    bool crlf = lf ? (end > start && end[-1] == '\r') : lastEndingCrLf;
    char* next = lf ? lf + 1 : end;
    if (lf) *lf = 0;
    // Without a line feed there is no carriage return to cut, even when crlf was carried over from
    // the line before.
    if (lf && crlf) end[-1] = 0;
    lastEndingCrLf = crlf;
    char* text = SkipBlanks(start);
    // A comment counts as a source line whatever its ending, but other text only when it ends in
    // CR LF. In "a\nb\r\nc\r\n" the stored source lines are 0, 0 and 1, as a and b share one.
    if (IsCommentStart(*text)) {
      ++sourceLine;
    } else {
      if (*text) {
        LineTable.push_back(text);
        SourceLines.push_back(sourceLine - 1);
      }
      if (crlf) ++sourceLine;
    }
    p = next;
  }
  LineCount = static_cast<std::uint32_t>(LineTable.size());
  return LineCount != 0;
}

Variable* Quarn::FindInChain(Variable* start, const char* name, std::size_t length) const {
  return FindInChain(start, name, length, NameKeyOf(name, length));
}

// The key must be NameKeyOf of the same name; with another key an existing record is passed over.
Variable* Quarn::FindInChain(Variable* start, const char* name, std::size_t length,
                             std::uint32_t key) const {
  // Names are compared by their first kNameLength characters, as DefineLabelNamed stores no more.
  // An empty name matches nothing.
  if (length > kNameLength) length = kNameLength;
  if (length == 0) return nullptr;
  // Most records differ in their first four letters; test those before the whole name.
  for (Variable* v = start; v; v = v->Next)
    if (v->NameKey == key && EqualNoCase(name, length, v->Name)) return v;
  return nullptr;
}

// Defines a label at LineIndex; an existing label of that name is left as it is.
bool Quarn::DefineLabelNamed(const char* name, std::size_t length) {
  Variable* existing = FindInChain(&StdOut, name, length);
  if (existing) {
    // The first of several labels with one name wins, because its stored line is not replaced. A
    // variable of another type under that name is an error.
    if (existing->Type == LABEL_0) return true;
    Fail(ERR_MALFORMED);
    return false;
  }
  char declaration[kNameLength + 1];
  if (length > kNameLength) length = kNameLength;
  std::memcpy(declaration, name, length);
  declaration[length] = 0;
  Variable* label = CreateVariable(declaration, LABEL_0, false);
  if (!label) return false;
  // For a label, Capacity holds its line index instead of a text size.
  label->Capacity = static_cast<std::int32_t>(LineIndex);
  return true;
}

bool Quarn::RegisterLabels() {
  // The loop runs on the member LineIndex because DefineLabelNamed reads the label's line from it.
  // After success it equals LineCount, so it has to be set again before lines are run.
  for (LineIndex = 0; LineIndex < LineCount; ++LineIndex) {
    char* text = SkipBlanks(LineTable[LineIndex]);
    bool coded = static_cast<unsigned char>(*text) == kCommandByte;
    char* wordEnd = nullptr;
    if (coded) {
      wordEnd = text;
      // A token is the command byte and two code bytes. A shorter one is passed over here and
      // refused by ParseCodedLine.
      for (int i = 0; i < 3 && *wordEnd; ++i) ++wordEnd;
    } else {
      wordEnd = std::strpbrk(text, " \t(");
      if (!wordEnd) {
        char* colon = std::strchr(text, ':');
        if (!colon) continue;
        wordEnd = colon + 1;
      }
    }
    std::size_t wordLength = static_cast<std::size_t>(wordEnd - text);
    bool isLabel = false;
    const char* name = nullptr;
    if (coded && wordLength == 3) {
      int code =
          CommandNumber(static_cast<unsigned char>(text[1]), static_cast<unsigned char>(text[2]));
      isLabel = code == CMD_LABEL || code == CMD_DEFLABEL;
      name = SkipBlanks(wordEnd);
    } else if (coded) {
      continue;
    } else if (EqualNoCase(text, wordLength, "label") || EqualNoCase(text, wordLength, "sub")) {
      isLabel = true;
      name = SkipBlanks(wordEnd);
    } else if (wordLength > 0 && wordEnd[-1] == ':') {
      isLabel = true;
      name = text;
    }
    if (!isLabel) continue;
    std::size_t nameLength = std::strcspn(name, " \t(");
    // The colon is not part of the name: "again:" has a word length of 6 and gives the 5 letters
    // of "again".
    if (name == text) nameLength = std::min(nameLength, wordLength - 1);
    if (!DefineLabelNamed(name, nameLength)) return false;
    // The line is emptied but stays in the table, since removing it would shift the indexes
    // already stored in labels.
    if (name == text) LineTable[LineIndex][0] = 0;
  }
  return true;
}

// Returns 0 for success and 1 for failure, the reverse of the bool functions it calls.
int Quarn::ParseLine(ParsedLine& line, char* text) {
  if (!line.Overflow.empty()) {
    // The argument pointers go back to their own slots in Buffer before Overflow is cleared, so
    // that none is left on storage the clearing gives up.
    for (int i = 0; i < kMaxArgs; ++i) line.Args[i] = line.Buffer.get() + i * kArgSlot;
    line.Overflow.clear();
  }
  line.ResultType = kNoResult;
  line.FileOutput = 0;
  text = SkipBlanks(text);
  if (static_cast<unsigned char>(*text) == kCommandByte) return ParseCodedLine(line, text) ? 0 : 1;
  const char* wordEnd = text + std::strcspn(text, " =(\"\t");
  // An '=' anywhere in the text makes the line an assignment, split at the first one; only a line
  // without one is tried as a call.
  const char* equals = std::strchr(text, '=');
  if (!equals) return ParseCallLine(line, text, wordEnd) ? 0 : 1;
  ParseAssignment(line, text, equals);
  return Failed() ? 1 : 0;
}

bool Quarn::ParseCodedLine(ParsedLine& line, char* text) {
  unsigned high = static_cast<unsigned char>(text[1]);
  // The second code byte is read only when the first is not the terminator, which keeps the read
  // inside the text.
  unsigned low = high ? static_cast<unsigned char>(text[2]) : 0;
  int code = CommandNumber(static_cast<unsigned char>(high), static_cast<unsigned char>(low));
  if (code < 0 || code >= kCommandCount) {
    Fail(ERR_MALFORMED);  // a token without a handler, or a truncated one
    return false;
  }
  line.Code = static_cast<std::uint16_t>(code);
  char* rest = SkipBlanks(text + 3);
  line.Count = 0;
  line.Rest = rest;
  if (*rest == 0) return true;
  if (line.Code != CMD_IF && line.Code != CMD_CASE) line.Rest = rest = UnwrapArgumentList(rest);

  bool inQuote = false;
  int brackets = 0, parens = 0, kind = kEmptyArg;
  std::size_t used = 0;
  int arg = 0;
  char* slot = line.Args[0];
  for (const char* p = rest;; ++p) {
    char c = *p;
    unsigned char u = static_cast<unsigned char>(c);
    // A comma splits only outside quotes, brackets and parentheses, so a[1,2],f(x,y),"p,q" gives
    // three arguments. Blanks around an argument stay in its slot.
    bool endsArg = c == 0 || (c == ',' && !inQuote && brackets == 0 && parens == 0);
    if (endsArg) {
      slot[used] = 0;
      line.Kinds[arg] = kind;
      ++arg;
      // Splitting stops once kMaxArgs slots are filled; Rest still holds the whole list.
      if (c == 0 || arg == kMaxArgs) break;
      slot = line.Args[arg];
      used = 0;
      kind = kEmptyArg;
      continue;
    }
    // The first telling character sets the kind, and an operator or '(' outside brackets raises it
    // to an expression: a is a reference, a+1 an expression, a[(i)] still a reference.
    if (!inQuote) {
      if (c == '(') {
        if (brackets == 0) kind = kExpression;
        ++parens;
      } else if (kind == kEmptyArg && u == kConstantByte) {
        kind = kExpression;
      } else if (kind == kEmptyArg && (IsLetter(c) || u == kCommandByte)) {
        kind = kVariableRef;
      } else if (kind == kEmptyArg && (IsDigit(c) || c == '.')) {
        kind = kNumberLiteral;
      } else if (c == '#' && brackets == 0 && kind == kEmptyArg) {
        kind = kVariableRef;
      } else if (brackets == 0 && IsArgOperator(c)) {
        kind = kExpression;
      } else if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (c == ')') {
        --parens;
      }
    }
    if (c == '"') {
      if (kind == kEmptyArg && !inQuote) kind = kStringLiteral;
      inQuote = !inQuote;
    }
    if (used == kArgSlot - 1) {
      Fail(ERR_MALFORMED);  // an argument text longer than its 255-byte slot
      return false;
    }
    slot[used++] = c;
  }
  line.Count = static_cast<std::uint16_t>(arg);
  // A surplus ')' leaves a negative count and fails as well. Parentheses inside quotes were not
  // counted.
  if (parens != 0) {
    Fail(ERR_UNBALANCED_PARENTHESES);
    return false;
  }
  return true;
}

// The name becomes the first argument of a coded call: Foo(1, 2) is rewritten as the token and
// "Foo,1, 2 ", while Foo() keeps only the name.
bool Quarn::ParseCallLine(ParsedLine& line, const char* text, const char* wordEnd) {
  std::size_t wordLength = static_cast<std::size_t>(wordEnd - text);
  Variable* sub = nullptr;
  if (Loaded && wordLength > 0 && wordLength < kArgSlot) {
    char word[kArgSlot];
    std::memcpy(word, text, wordLength);
    word[wordLength] = 0;
    sub = FindVariable(word);
  }
  if (!sub || sub->Type != LABEL_0) {
    Fail(ERR_MALFORMED);
    return false;
  }
  ErrorCode = 0;
  std::size_t length = std::strlen(text);
  // The extra 4 bytes are the three of the token and the terminator. The line owns this buffer and
  // Rest points into it, so Rest lasts only until the next rewriting.
  line.Rewritten = std::make_unique<char[]>(length + 4);
  char* rewritten = line.Rewritten.get();
  std::memcpy(rewritten, sub->IsExternal ? kExternalCallToken.text : kCallToken.text, 3);
  std::memcpy(rewritten + 3, text, length + 1);
  char* end = rewritten + 3 + wordLength;
  const char* q = SkipBlanks(wordEnd);
  bool onlyBlanks = *q == 0;
  bool emptyParens = *q == '(' && *SkipBlanks(q + 1) == ')';
  // The character is kept before it is overwritten, because only a list opened directly after the
  // name has a closing parenthesis to blank out.
  char ender = *end;
  if (*end) *end = (onlyBlanks || emptyParens) ? 0 : ',';
  if (ender == '(' && *end == ',') {
    std::size_t n = std::strlen(rewritten);
    while (n > 0 && IsBlank(rewritten[n - 1])) --n;
    if (n > 0 && rewritten[n - 1] == ')') rewritten[n - 1] = ' ';
  }
  return ParseCodedLine(line, rewritten);
}

void Quarn::ParseAssignment(ParsedLine& line, const char* text, const char* equals) {
  line.Code = CMD_LET;
  line.Rest = const_cast<char*>(text);
  line.Count = 2;
  std::size_t targetLength = static_cast<std::size_t>(equals - text);
  std::size_t valueLength = std::strlen(equals + 1);
  if (targetLength >= kArgSlot || valueLength >= kArgSlot) {
    Fail(ERR_MALFORMED);  // an argument text longer than its 255-byte slot
    return;
  }
  std::memcpy(line.Args[0], text, targetLength);
  line.Args[0][targetLength] = 0;
  std::memcpy(line.Args[1], equals + 1, valueLength + 1);
  char* target = TrimInPlace(line.Args[0]);
  char* value = TrimInPlace(line.Args[1]);
  // Source and destination lie in the same slot and may overlap, hence memmove. For "x = 5" the
  // value slot goes from " 5" to "5", and ValueKind needs that first character in place.
  std::memmove(line.Args[0], target, std::strlen(target) + 1);
  std::memmove(line.Args[1], value, std::strlen(value) + 1);
  line.Kinds[0] = kVariableRef;
  line.Kinds[1] = ValueKind(line.Args[1]);
}

}  // namespace quarn
