// Text and binary files (commands 14 to 17 and 116 to 119): what other parts of the runtime
// share with them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <set>

#include "quarn.h"

namespace quarn {

// The streams that command 14 opened and that are still open; a FILE or BFILE variable's
// stream is closed through here when the variable is freed. Any other stream, such as the
// standard streams that SYSTEM_STDIN0 and SYSTEM_STDOUT0 designate, belongs to its creator
// and stays open.
class FileStreams : public Module {
 public:
  static constexpr ModuleSlot kSlot = ModuleSlot::kFiles;
  ~FileStreams() override { CloseAll(); }
  void Opened(std::FILE* stream) { streams_.insert(stream); }
  void Close(std::FILE* stream);
  void CloseAll();
  std::size_t Count() const { return streams_.size(); }

  void Reset(Quarn&) override { CloseAll(); }
  bool ReleaseObject(Quarn&, int type, std::uint8_t* cell) override;

 private:
  std::set<std::FILE*> streams_;
};

// Stores the INT result of a file command in SYSTEM_INT0 and in the constant table entry that
// holds the result of the last file command; always true.
bool SetFileResult(Quarn& q, ParsedLine& line, std::int32_t value);

}  // namespace quarn
