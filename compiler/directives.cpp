// The compile-time directives: one reader for each, registered in one table.
#include "directives.h"

#include "source_text.h"
#include "table_file.h"

namespace quarn {
namespace {

// Reads one # line into a Directives object. ReadDirective takes the name off the cursor, looks it
// up in kTable and calls the reader method registered there, which consumes the operands through
// the same cursor. Each reader stores what it read and ends with ExpectEnd, so leftover tokens are
// an error even after good operands. Problems go through Fail to the shared Diagnostics, with the
// line given to the constructor.
class DirectiveReader {
 public:
  DirectiveReader(TokenCursor& cursor, int line, Diagnostics& diagnostics, Directives& directives)
      : cursor_(cursor), line_(line), diagnostics_(diagnostics), directives_(directives) {}

  using Read = bool (DirectiveReader::*)(const Token& word);
  struct Entry {
    const char* name;
    Read read;
  };
  static const Entry kTable[];

  bool Console(const Token&) {
    directives_.console = true;
    return ExpectEnd("#CONSOLE");
  }

  bool Icon(const Token& word) {
    if (!NextIs(TokenKind::kString)) return Fail(word.column, "#ICON needs a file name in quotes");
    directives_.icon = Unquoted(cursor_.Next());
    return ExpectEnd("#ICON \"file\"");
  }

  bool Resource(const Token& word) {
    ResourceRequest request;
    request.line = line_;
    // Looked up before anything is consumed: type, comma, name, comma and file are tokens 0 to 4.
    const Token* file = cursor_.Peek(4);
    if (!StringOrNumber(request.type) || !cursor_.Accept(",") || !StringOrNumber(request.name) ||
        !cursor_.Accept(",") || !file || file->kind != TokenKind::kString)
      return Fail(
          word.column,
          "#RESOURCE needs a type, a name and a file: #RESOURCE 10, \"DATA\", \"data.bin\"");
    request.file = Unquoted(cursor_.Next());
    // Stored before the check for leftover tokens, so a false result can still leave the request
    // in the list.
    directives_.resources.push_back(request);
    return ExpectEnd("#RESOURCE type, name, \"file\"");
  }

  bool Version(const Token& word) {
    if (!NextIs(TokenKind::kString))
      return Fail(word.column, "#VERSION needs a version in quotes: #VERSION \"1.2.3.4\"");
    const Token& text = cursor_.Next();
    std::size_t bad_at = 0;
    // bad_at is an offset into the unquoted text. With the literal at column 10 and bad_at 2 the
    // error is put at column 13, one column being the opening quote.
    if (!ParseVersion(Unquoted(text), bad_at))
      return Fail(text.column + 1 + static_cast<int>(bad_at), kVersionRule);
    directives_.version.version = Unquoted(text);
    return ExpectEnd("#VERSION \"version\"");
  }

  bool Product(const Token& word) { return Text(word, directives_.version.product); }
  bool Company(const Token& word) { return Text(word, directives_.version.company); }
  bool Description(const Token& word) { return Text(word, directives_.version.description); }
  bool Copyright(const Token& word) { return Text(word, directives_.version.copyright); }

 private:
  // #PRODUCT and its kin: one text in quotes.
  bool Text(const Token& word, std::u16string& field) {
    // The name comes from the word as written, in upper case, so one method serves four directives
    // and its messages still name the right one.
    const std::string name = "#" + UpperAscii(word.text);
    if (!NextIs(TokenKind::kString)) return Fail(word.column, name + " needs a text in quotes");
    const Token& text = cursor_.Next();
    if (Unquoted(text).size() > kMaxVersionText)
      return Fail(text.column,
                  name + " takes at most " + std::to_string(kMaxVersionText) + " characters");
    field = Utf16FromAnsi(Unquoted(text));
    return ExpectEnd((name + " \"text\"").c_str());
  }

  bool NextIs(TokenKind kind) const {
    const Token* t = cursor_.Peek();
    return t && t->kind == kind;
  }

  static std::string Unquoted(const Token& t) {
    // Relies on a string token having both its quotes; a number is given back unchanged.
    return t.kind == TokenKind::kString ? t.text.substr(1, t.text.size() - 2) : t.text;
  }

  // Consumes a token only when it fits, so on false the cursor still stands at the operand that
  // was refused.
  bool StringOrNumber(std::string& value) {
    if (!NextIs(TokenKind::kString) && !NextIs(TokenKind::kNumber)) return false;
    value = Unquoted(cursor_.Next());
    return true;
  }

  bool ExpectEnd(const std::string& after) {
    if (cursor_.AtEnd()) return true;
    return Fail(cursor_.Column(), "unexpected '" + cursor_.Peek()->text + "' after " + after);
  }

  // Returns false so that a reader can report and leave in one statement.
  bool Fail(int column, const std::string& message) {
    diagnostics_.Error(line_, column, message);
    return false;
  }

  TokenCursor& cursor_;
  int line_;
  Diagnostics& diagnostics_;
  Directives& directives_;
};

// A new directive needs a reader method and a row here; lookup and DirectiveNames both follow this
// table, and the row order is the order of the names.
const DirectiveReader::Entry DirectiveReader::kTable[] = {
    {"ICON", &DirectiveReader::Icon},
    {"RESOURCE", &DirectiveReader::Resource},
    {"CONSOLE", &DirectiveReader::Console},
    {"VERSION", &DirectiveReader::Version},
    {"PRODUCT", &DirectiveReader::Product},
    {"COMPANY", &DirectiveReader::Company},
    {"DESCRIPTION", &DirectiveReader::Description},
    {"COPYRIGHT", &DirectiveReader::Copyright},
};

// Null for a word that is not in the table. MENU is not, so IsDirective says false for it although
// DirectiveNames lists it.
const DirectiveReader::Entry* FindDirective(const Token& word) {
  for (const DirectiveReader::Entry& e : DirectiveReader::kTable)
    if (word.IsWord(e.name)) return &e;
  return nullptr;
}

}  // namespace

std::vector<std::string> DirectiveNames() {
  std::vector<std::string> names;
  for (const DirectiveReader::Entry& e : DirectiveReader::kTable) names.push_back(e.name);
  names.push_back("MENU");  // a block, taken out of the source before its lines are read
  return names;
}

bool IsDirective(const Token& word) { return FindDirective(word) != nullptr; }

bool ReadDirective(TokenCursor& cursor, int line, Diagnostics& diagnostics,
                   Directives& directives) {
  cursor.Next();  // "#"
  const Token& word = cursor.Next();
  DirectiveReader reader(cursor, line, diagnostics, directives);
  // The result of the lookup is used without a test, so a caller must have had true from
  // IsDirective for this word.
  return (reader.*FindDirective(word)->read)(word);
}

}  // namespace quarn
