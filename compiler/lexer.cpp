// Splitting one source line into tokens: names, numbers, strings and symbols.
#include "lexer.h"

#include <cstring>

#include "table_file.h"

namespace quarn {
namespace {

// Plain ASCII ranges keep the answer independent of the locale. A byte above 127 is neither letter
// nor digit, so it passes only inside a string or a comment.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// Tried before the single characters; otherwise "<=" would come out as the two tokens "<" and "=".
constexpr const char* kTwoCharSymbols[] = {"<>", "<=", ">="};
constexpr const char* kOneCharSymbols = "+-*/\\^=<>()[],;:.#@$";

// Each Lex method starts with at_ on its token's first character and returns true only after
// moving at_ past the token, which is what makes Run's loop end. Use an object for one Run: the
// tokens are moved out and at_ is not reset.
class LineLexer {
 public:
  LineLexer(const std::string& text, int line, Diagnostics& diagnostics)
      : text_(text), line_(line), diagnostics_(diagnostics) {}

  std::vector<Token> Run() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == ' ' || c == '\t') {
        ++at_;
      } else if (c == '\'') {
        break;
      } else if (!LexOne(c)) {
        break;
      }
    }
    // A member is not moved by a plain return, so without std::move the whole vector would be
    // copied.
    return std::move(tokens_);
  }

 private:
  int Column() const { return static_cast<int>(at_) + 1; }

  // Returns false when the rest of the line is a comment or cannot be read.
  bool LexOne(char c) {
    if (IsLetter(c)) return LexName();
    // A dot begins a number only before a digit: ".5" is one number, while the dot in "a.b"
    // becomes a symbol.
    if (IsDigit(c) || (c == '.' && at_ + 1 < text_.size() && IsDigit(text_[at_ + 1])))
      return LexNumber();
    // An '&' without the H goes on to LexSymbol, which reports it, since '&' is in neither symbol
    // table.
    if (c == '&' && at_ + 1 < text_.size() && (text_[at_ + 1] == 'H' || text_[at_ + 1] == 'h'))
      return LexAmpersandHex();
    if (c == '"') return LexString();
    return LexSymbol(c);
  }

  // True at the start of the line and after a ':' symbol. Elsewhere REM is an ordinary name.
  bool StartsStatement() const { return tokens_.empty() || tokens_.back().Is(":"); }

  bool LexName() {
    const std::size_t start = at_;
    while (at_ < text_.size() && IsNameChar(text_[at_])) ++at_;
    // One '$' belongs to the name and is taken before the REM test, so "REM$" is a name and not a
    // comment.
    if (at_ < text_.size() && text_[at_] == '$') ++at_;
    Token token{TokenKind::kName, text_.substr(start, at_ - start), static_cast<int>(start) + 1};
    if (token.IsWord("REM") && StartsStatement()) return false;
    tokens_.push_back(std::move(token));
    return true;
  }

  bool LexNumber() {
    const std::size_t start = at_;
    if (text_.compare(at_, 2, "0x") == 0 || text_.compare(at_, 2, "0X") == 0) {
      at_ += 2;
      return FinishHex(start, "0x");
    }
    while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
    // Digits after the dot are optional, so "5." is accepted. For "1.2.3" this stops after "1.2"
    // and FinishNumber rejects the second dot.
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      while (at_ < text_.size() && IsDigit(text_[at_])) ++at_;
    }
    return FinishNumber(start, text_.substr(start, at_ - start));
  }

  bool LexAmpersandHex() {
    const std::size_t start = at_;
    at_ += 2;
    return FinishHex(start, "0x");
  }

  // `start` marks the whole literal for the column and `digits` its first hex digit: "&h1f" drops
  // "&h" and becomes "0x1F".
  bool FinishHex(std::size_t start, const std::string& prefix) {
    const std::size_t digits = at_;
    while (at_ < text_.size() && IsHexDigit(text_[at_])) ++at_;
    if (at_ == digits) {
      diagnostics_.Error(line_, static_cast<int>(start) + 1, "hexadecimal number without digits");
      return false;
    }
    return FinishNumber(start, prefix + UpperAscii(text_.substr(digits, at_ - digits)));
  }

  bool FinishNumber(std::size_t start, std::string image) {
    // A number must not run into a name or another dot: "12ab", "1e5" and "0x1G" are errors, not
    // two tokens.
    if (at_ < text_.size() && (IsNameChar(text_[at_]) || text_[at_] == '.')) {
      diagnostics_.Error(line_, static_cast<int>(start) + 1, "malformed number");
      return false;
    }
    tokens_.push_back({TokenKind::kNumber, std::move(image), static_cast<int>(start) + 1});
    return true;
  }

  bool LexString() {
    const std::size_t start = at_;
    const std::size_t close = text_.find('"', at_ + 1);
    if (close == std::string::npos) {
      diagnostics_.Error(line_, Column(), "unterminated string");
      return false;
    }
    at_ = close + 1;
    // Strings have no escapes. A quote right after the closing one, as in "a""b", is reported at
    // its own column instead of starting a second string.
    if (at_ < text_.size() && text_[at_] == '"') {
      diagnostics_.Error(line_, static_cast<int>(at_) + 1,
                         "a string cannot contain a double quote; use CHR$(34)");
      return false;
    }
    tokens_.push_back(
        {TokenKind::kString, text_.substr(start, at_ - start), static_cast<int>(start) + 1});
    return true;
  }

  bool LexSymbol(char c) {
    for (const char* two : kTwoCharSymbols) {
      if (text_.compare(at_, 2, two) == 0) {
        tokens_.push_back({TokenKind::kSymbol, two, Column()});
        at_ += 2;
        return true;
      }
    }
    if (std::strchr(kOneCharSymbols, c) == nullptr) {
      diagnostics_.Error(line_, Column(), std::string("unexpected character '") + c + "'");
      return false;
    }
    tokens_.push_back({TokenKind::kSymbol, std::string(1, c), Column()});
    ++at_;
    return true;
  }

  const std::string& text_;
  int line_;
  Diagnostics& diagnostics_;
  std::size_t at_ = 0;
  std::vector<Token> tokens_;
};

}  // namespace

bool Token::IsWord(const char* word) const {
  return kind == TokenKind::kName && UpperAscii(text) == word;
}

std::vector<Token> LexLine(const std::string& text, int line, Diagnostics& diagnostics) {
  return LineLexer(text, line, diagnostics).Run();
}

}  // namespace quarn
