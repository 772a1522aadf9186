// GOSUB and ON ... GOTO / ON ... GOSUB: jumps to labels of the main program, and runs of
// its lines that RETURN ends.
#include "quarn/command_codes.h"
#include "statements.h"
#include "table_file.h"

namespace quarn {

// GOSUB label runs the lines after the label until a RETURN, then goes on after the GOSUB.
bool StatementTranslator::Gosub(TokenCursor& cursor, const Token& word, ImageLines& out) {
  const Token* label = nullptr;
  if (!ExpectLabel(cursor, word, label)) return false;
  out.push_back(CommandToken(CMD_CALL) + label->text);
  return ExpectEnd(cursor, "GOSUB");
}

// ON n GOTO a, b, c jumps to the n-th label (from 1); ON n GOSUB runs it as GOSUB does. A
// value that names no label (0, beyond the list, or with a fraction) goes on after the line.
bool StatementTranslator::On(TokenCursor& cursor, const Token& word, ImageLines& out) {
  bool has_gosub = false;
  for (std::size_t i = 0; const Token* t = cursor.Peek(i); ++i) has_gosub |= t->IsWord("GOSUB");
  const std::vector<Token> selector = TakeUntil(cursor, has_gosub ? "GOSUB" : "GOTO");
  const bool gosub = cursor.AcceptWord("GOSUB");
  if (!gosub && !cursor.AcceptWord("GOTO")) {
    Error(cursor.Column(), "expected GOTO or GOSUB: ON value GOTO label, label ...");
    return false;
  }
  std::string value;
  if (selector.empty()) {
    Error(word.column + 3, "expected a value: ON value GOTO label, label ...");
    return false;
  }
  if (!ValueOf(selector, value)) return false;
  std::vector<const Token*> labels;
  do {
    const Token* label = nullptr;
    if (!ExpectLabel(cursor, word, label)) return false;
    labels.push_back(label);
  } while (cursor.Accept(","));
  if (!ExpectEnd(cursor, "the labels of ON")) return false;
  const std::string kept = DeclareHidden("Q__O" + BlockId(word), "DOUBLE", true);
  out.push_back(CodedLine(CMD_LET, {{kept, word.column}, {value, word.column}}));
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string test = kept + "=" + std::to_string(i + 1);
    if (!gosub) {
      out.push_back(CommandToken(CMD_IF) + test + CommandToken(CMD_THEN) + CommandToken(CMD_GOTO) +
                    labels[i]->text);
      continue;
    }
    if (i > 0) out.push_back(CommandToken(CMD_ELSE));
    out.push_back(CommandToken(CMD_IF) + test);
    out.push_back(CommandToken(CMD_CALL) + labels[i]->text);
  }
  if (gosub)
    for (std::size_t i = 0; i < labels.size(); ++i) out.push_back(CommandToken(CMD_ENDIF));
  return true;
}

}  // namespace quarn
