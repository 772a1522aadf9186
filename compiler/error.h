// The two ways a quarnc command fails: bad input (exit 1) and bad usage (exit 2).
#pragma once
#include <stdexcept>
#include <string>

namespace quarn {

// Input that cannot be processed: a missing file, a damaged executable, ...
// The message is one line, without the "quarnc: error:" prefix.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command line that does not make sense.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace quarn
