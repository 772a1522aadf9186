// One line parsed into its command code and argument texts.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quarn/image_format.h"
#include "variable.h"

namespace quarn {

struct Variable;

constexpr int kMaxArgs = kMaxArguments;
constexpr int kArgSlot = kArgumentSlot;  // bytes of one argument text, zero byte included
// The first arguments of a call from an expression that may pass as values (kValueArg): the
// functions that take them have up to three but for JOIN$ and picture formats, whose further
// arguments pass as text.
constexpr int kMostValueArgs = 4;

enum ArgKind : std::int32_t {
  kNumberLiteral = 0,
  kStringLiteral = 1,
  kVariableRef = 2,
  kExpression = 3,
  kEmptyArg = 4,
  kValueArg = 5  // an evaluated value, ArgValues[index]
};

struct ParsedLine {
  ParsedLine();
  // Makes a used record look like a new one, without clearing its argument buffer.
  void Reset();
  std::uint16_t Code = 0;
  std::uint16_t Count = 0;
  char* Rest = nullptr;
  char* Args[kMaxArgs];
  std::int32_t Kinds[kMaxArgs] = {};
  std::int32_t ResultType = 99;
  std::int32_t FileOutput = 0;
  // The subroutine a call inside an expression has found by the name in Args[0], so that
  // the call handler need not find it again; the handler takes it and clears it.
  Variable* Callee = nullptr;
  // The values of kValueArg arguments, which a call inside an expression passes without
  // writing them as text.
  Value ArgValues[kMostValueArgs];
  std::unique_ptr<char[]> Buffer;  // the argument slots, kMaxArgs * kArgSlot + 1 bytes
  // A line rewritten during parsing (a call line) is kept here while Rest points into it.
  std::unique_ptr<char[]> Rewritten;
  // The statement of a one-line conditional, parsed into this record in turn.
  std::string Statement;
  // Argument texts longer than a slot, which only calls inside expressions produce.
  std::vector<std::unique_ptr<char[]>> Overflow;
};

// A ParsedLine taken from a pool and given back when it goes out of scope. Calls and
// expressions need a fresh record each; allocating one every time is slow.
class LinePool {
 public:
  static constexpr std::size_t kKept = 64;  // deep recursion does not keep its records

  class Lease {
   public:
    Lease(LinePool& pool, std::unique_ptr<ParsedLine> line) : pool_(pool), line_(std::move(line)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (pool_.free_.size() < kKept) pool_.free_.push_back(std::move(line_));
    }
    ParsedLine& operator*() { return *line_; }
    ParsedLine* operator->() { return line_.get(); }

   private:
    LinePool& pool_;
    std::unique_ptr<ParsedLine> line_;
  };

  Lease Take() {
    if (free_.empty()) return Lease(*this, std::make_unique<ParsedLine>());
    std::unique_ptr<ParsedLine> line = std::move(free_.back());
    free_.pop_back();
    line->Reset();
    return Lease(*this, std::move(line));
  }

 private:
  std::vector<std::unique_ptr<ParsedLine>> free_;
};

// Sets argument text and kind; a text longer than a slot gets a buffer of its own.
void SetArgText(ParsedLine& line, int index, const char* text, int kind);

}  // namespace quarn
