// Splitting one source line into tokens: names, numbers, strings and symbols.
#pragma once
#include <string>
#include <vector>

#include "diagnostics.h"

namespace quarn {

enum class TokenKind { kName, kNumber, kString, kSymbol };

struct Token {
  TokenKind kind = TokenKind::kSymbol;
  std::string text;  // numbers in image form ("0x1F" for &H1F), strings with their quotes
  int column = 0;    // 1-based

  bool Is(const char* symbol) const { return kind == TokenKind::kSymbol && text == symbol; }
  // A name compared without regard to case; `word` is upper case.
  bool IsWord(const char* word) const;
};

// The tokens of a line up to its comment (' or REM as a statement). Problems (an unterminated
// string, a stray character) are reported; the tokens found so far are still returned.
std::vector<Token> LexLine(const std::string& text, int line, Diagnostics& diagnostics);

}  // namespace quarn
