// DATA, READ and RESTORE: the items of every DATA statement fill a text array before the
// program starts; READ takes the next one into each of its variables.
#include <string>

#include "quarn/command_codes.h"
#include "statements.h"
#include "table_file.h"

namespace quarn {
namespace {

constexpr const char* kData = "Q__DATA";
constexpr const char* kNextItem = "Q__DATAP";
constexpr std::size_t kMaxItem = 254;      // what one element of a STRING array holds
constexpr std::size_t kItemsPerLine = 20;  // within the run-time's 25 arguments a line

// One DATA item as its text: a number (with its sign), a quoted text without its quotes,
// or words, which stand for themselves.
bool ItemText(const std::vector<Token>& item, std::string& text) {
  if (item.size() == 1 && item[0].kind == TokenKind::kString) {
    text = item[0].text.substr(1, item[0].text.size() - 2);
    return true;
  }
  std::size_t at = 0;
  std::string sign;
  if (item.size() == 2 && (item[0].Is("-") || item[0].Is("+"))) {
    sign = item[0].Is("-") ? "-" : "";
    at = 1;
  }
  if (item.size() == at + 1 && item[at].kind == TokenKind::kNumber) {
    const std::string& number = item[at].text;
    const bool hex = number.size() > 2 && (number[1] == 'x' || number[1] == 'X');
    text = sign + (hex ? std::to_string(std::stoll(number, nullptr, 16)) : number);
    return true;
  }
  text.clear();
  for (const Token& t : item) {
    if (t.kind != TokenKind::kName && t.kind != TokenKind::kNumber) return false;
    text += (text.empty() ? "" : " ") + t.text;
  }
  return !text.empty();
}

}  // namespace

bool StatementTranslator::Data(TokenCursor& cursor, const Token& word, ImageLines&) {
  do {
    const int column = cursor.Column();
    const std::vector<Token> item = TakeUntil(cursor, ",");
    std::string text;
    if (!ItemText(item, text)) {
      Error(column, "a DATA item is a number, a \"text\" or words");
      return false;
    }
    if (text.size() > kMaxItem) {
      Error(column, "a DATA item holds at most 254 characters");
      return false;
    }
    declarations_.AddData(text);
  } while (cursor.Accept(","));
  return ExpectEnd(cursor, UpperAscii(word.text).c_str());
}

// READ with a FILE or BFILE first reads a file; READ of other variables reads DATA.
bool StatementTranslator::IsDataRead(const TokenCursor& cursor) const {
  const Token* first = cursor.Peek(1);
  if (!first || first->kind != TokenKind::kName) return false;
  const std::string type = declarations_.TypeOf(scope_, first->text);
  return type != "FILE" && type != "BFILE" && !symbols_.Find(first->text);
}

bool StatementTranslator::ReadData(TokenCursor& cursor, const Token& word, ImageLines& out) {
  const std::string item = std::string(kData) + "[" + kNextItem + "]";
  do {
    const int column = cursor.Column();
    std::string target;
    if (!TranslateReference(cursor, Context(), target)) return false;
    ValueKind kind = declarations_.KindOf(scope_, target);
    const bool plain = target.find_first_of("[.#") == std::string::npos;
    if (kind == ValueKind::kEither && plain) {
      kind = target.find('$') != std::string::npos ? ValueKind::kText : ValueKind::kNumber;
      declarations_.DeclareImplicit(scope_, target, kind);
    }
    if (kind == ValueKind::kEither) {
      Error(column, "READ cannot tell whether '" + target + "' is a text or a number; declare it");
      return false;
    }
    const std::string value =
        kind == ValueKind::kText ? item : CommandToken(CMD_VAL) + "(" + item + ")";
    out.push_back(CodedLine(CMD_LET, {{target, column}, {value, column}}));
    out.push_back(
        CodedLine(CMD_LET, {{kNextItem, column}, {std::string(kNextItem) + "+1", column}}));
  } while (cursor.Accept(","));
  declarations_.DeclareHidden("", {kNextItem, "INT", false});
  return ExpectEnd(cursor, UpperAscii(word.text).c_str());
}

// RESTORE makes READ start again at the first item, RESTORE label at the first after label.
bool StatementTranslator::Restore(TokenCursor& cursor, const Token& word, ImageLines& out) {
  int index = 0;
  if (!cursor.AtEnd()) {
    const Token* label = nullptr;
    if (!ExpectLabel(cursor, word, label)) return false;
    index = declarations_.DataIndexOf(label->text);
  }
  declarations_.DeclareHidden("", {kNextItem, "INT", false});
  out.push_back(
      CodedLine(CMD_LET, {{kNextItem, word.column}, {std::to_string(index), word.column}}));
  return ExpectEnd(cursor, "RESTORE");
}

void StatementTranslator::DeclareData() {
  const std::vector<std::string>& items = declarations_.data();
  if (items.empty()) return;
  prologue_.push_back(CommandToken(CMD_DIM) + kData + "[" + std::to_string(items.size()) +
                      "]:STRING");
  for (std::size_t first = 0; first < items.size(); first += kItemsPerLine) {
    std::string line = CommandToken(CMD_LET) + kData + "[" + std::to_string(first) + "]";
    for (std::size_t i = first; i < items.size() && i < first + kItemsPerLine; ++i)
      line += ",\"" + items[i] + "\"";
    prologue_.push_back(line);
  }
}

}  // namespace quarn
