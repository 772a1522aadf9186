// Appends to the end of a string variable in constant time: the text's known length, and
// the string result the engine still owes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quarn/command_codes.h"

namespace quarn {

// `s = s + "x"` joins into SYSTEM_STRING0 and copies the joining back into s: both copies
// grow with s. The compiled assignment instead writes the new characters at the end of s,
// whose length it knows from the append before, and owes SYSTEM_STRING0 the joined text,
// which is then s's own text: it is copied there only when something may read it. Both
// facts hold only while nothing else writes into strings: every step that may (a command
// other than the string and number functions, a store into a non-numeric variable, a call,
// an event) first calls MayChange, which pays the result and forgets the length.
class TextAppends {
 public:
  // The length of the text at `text`, when it is the one the last append left.
  bool KnownLength(const void* text, std::size_t& length) const {
    if (!known_ || text != known_) return false;
    length = knownLength_;
    return true;
  }

  // Something may write into strings, or free them.
  void MayChange(std::uint8_t* result) {
    Pay(result);
    known_ = nullptr;
  }

  // SYSTEM_STRING0 got a text of `length` characters and its zero at its start: the owed
  // part after it is still owed.
  void ResultWritten(std::size_t length) {
    if (!owed_) return;
    if (length + 1 > owedFrom_) owedFrom_ = length + 1;
    if (owedFrom_ > owedLength_) owed_ = nullptr;
  }

  // An append is about to write at the end of the text at `text`: a result owed from
  // another text is paid first, since the write may reach into that one.
  void BeforeAppend(std::uint8_t* result, const std::uint8_t* text) {
    if (owed_ && owed_ != text) Pay(result);
  }

  // An append left `length` characters at `text`, which SYSTEM_STRING0 holds as well.
  void Appended(const std::uint8_t* text, std::size_t length) {
    owed_ = known_ = text;
    owedFrom_ = 0;
    owedLength_ = knownLength_ = length;
  }

  // SYSTEM_STRING0 gets what it is owed (`result` is its storage).
  void Pay(std::uint8_t* result) {
    if (!owed_) return;
    if (result) {
      if (owedFrom_ < owedLength_)
        std::memcpy(result + owedFrom_, owed_ + owedFrom_, owedLength_ - owedFrom_);
      result[owedLength_] = 0;
    }
    owed_ = nullptr;
  }

  // A new run, or the end of one: nothing is known or owed.
  void Reset() { owed_ = known_ = nullptr; }

 private:
  const std::uint8_t* known_ = nullptr;
  std::size_t knownLength_ = 0;
  // SYSTEM_STRING0's bytes from owedFrom_ to owedLength_ are those of owed_, with a zero at
  // owedLength_.
  const std::uint8_t* owed_ = nullptr;
  std::size_t owedFrom_ = 0, owedLength_ = 0;
};

// The commands that write into no string of the program: the string and number functions,
// whose only result is in the result variables.
constexpr bool LeavesStringsAlone(int code) {
  switch (code) {
    case CMD_HEX:
    case CMD_MID:
    case CMD_LEFT:
    case CMD_RIGHT:
    case CMD_JOIN:
    case CMD_LEN:
    case CMD_ASC:
    case CMD_CHR:
    case CMD_VAL:
    case CMD_STR:
    case CMD_STRING:
    case CMD_SPACE:
    case CMD_LTRIM:
    case CMD_RTRIM:
    case CMD_INSTR:
    case CMD_UCASE:
    case CMD_LCASE:
    case CMD_FORMAT:
    case CMD_SIN:
    case CMD_COS:
    case CMD_TAN:
    case CMD_ASIN:
    case CMD_ACOS:
    case CMD_ATN:
    case CMD_ABS:
    case CMD_CEIL:
    case CMD_FLOOR:
    case CMD_SQR:
    case CMD_EXP:
    case CMD_RND:
    case CMD_FIX:
    case CMD_SINH:
    case CMD_COSH:
    case CMD_TANH:
    case CMD_LOG:
    case CMD_LOG10:
    case CMD_SGN:
    case CMD_BNOT:
      return true;
    default:
      return false;
  }
}

}  // namespace quarn
