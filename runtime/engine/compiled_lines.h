// Lines compiled once: see compiled_lines.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "quarn.h"

namespace quarn {

// How a compiled line ended: it went on or stopped as its handler would have, or it left
// the line to the text path, having changed nothing the text path does not redo the same way.
enum class Outcome : std::uint8_t { kGoOn, kStop, kDeclined };

class CompiledLine {
 public:
  virtual ~CompiledLine() = default;
  // Runs the statement with ErrorCode 0; `line` gets the Code and ResultType that parsing
  // and running the line would give it.
  virtual Outcome Execute(Quarn& q, ParsedLine& line) = 0;
};

// The compiled lines of the program image, made when a line first runs.
class LineCache {
 public:
  void Reset(std::uint32_t lineCount);
  // The compiled form of the line at `index`, or nullptr for a line the text path runs.
  CompiledLine* At(Quarn& q, std::uint32_t index) {
    if (index >= lines_.size()) return nullptr;
    CompiledLine* line = lines_[index];
    return line != NotYet() ? line : Compile(q, index);
  }

 private:
  // Marks a line not compiled yet: the address of a member no compiled line can have.
  CompiledLine* NotYet() { return reinterpret_cast<CompiledLine*>(&lines_); }
  CompiledLine* Compile(Quarn& q, std::uint32_t index);
  std::vector<CompiledLine*> lines_;  // compiled, nullptr (text only) or NotYet()
  std::vector<std::unique_ptr<CompiledLine>> owned_;
};

}  // namespace quarn
