// Console and text output: the print routine that the console, run-time windows and text
// files share, line and key input, and the console itself.
#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>

#include "quarn.h"

namespace quarn {

struct StreamCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

// The console side of a running program: where print output goes, and the streams that
// SYSTEM_STDOUT0 and SYSTEM_STDIN0 designate.
class ConsoleModule : public Module {
 public:
  static constexpr ModuleSlot kSlot = ModuleSlot::kConsole;
  // The window that receives print output instead of the console, or none.
  CWnd* PrintTarget = nullptr;
  // Characters that print has written on the console's current line since its last line
  // end (or since CLS, LOCATE, or a line typed at the console): where TAB counts from.
  int Column = 0;

  // Points SYSTEM_STDOUT0 and SYSTEM_STDIN0 at unbuffered streams on the standard handles.
  // A redirected stream (a file or a pipe) is opened once; a console stream anew on each
  // call. With `redirectedOnly` the console streams wait for the console.
  void BindStreams(Quarn& q, bool redirectedOnly);

  // Bound at load, so that text-file writes to SYSTEM_STDOUT0 keep their order with print
  // output even before the first console command.
  void AfterLoad(Quarn& q) override { BindStreams(q, true); }
  void Reset(Quarn&) override {
    PrintTarget = nullptr;
    Column = 0;
  }
  void BeforeErrorBox(Quarn& q) override;

 private:
  Stream output_, input_;
};

// Characters one print command can produce besides its line end: the values are cut here,
// so that the line end and the terminating zero always fit into PrintBuffer.
constexpr std::size_t kPrintTextLimit = kPrintBufferSize - 2;

// The text of one print command, built at the start of a buffer of kPrintBufferSize bytes
// (the engine's PrintBuffer). Whatever would go beyond kPrintTextLimit is dropped.
class PrintText {
 public:
  explicit PrintText(char* buffer) : buffer_(buffer) { buffer_[0] = 0; }
  void Append(const char* text, std::size_t length);
  void Append(const char* text);
  // printf-style floating-point output, cut like everything else.
  void AppendFloat(const char* format, int decimals, double value);
  void EndLine();  // "\n"; always has room
  const char* Text() const { return buffer_; }
  std::size_t Length() const { return length_; }

 private:
  std::size_t Room() const;  // characters that values may still add
  char* buffer_;
  std::size_t length_ = 0;
};

// Appends one evaluated value as print shows it: the number rule for FLOAT and DOUBLE
// (a fraction with `decimals` places, else the whole number and a space), the type's
// print format for every other type. WINDOW values append nothing.
void AppendValue(PrintText& text, const Value& value, int decimals);

// Formats the arguments of a print line into the engine's PrintBuffer, with the line end
// that its destination takes. A WINDOW as argument 0 becomes PrintTarget. False when an
// argument does not evaluate (ErrorCode set).
bool FormatPrintLine(Quarn& q, ParsedLine& line, PrintText& text);

// The print routine (command 0, and file mode for text-file writes): formats the line and
// writes it to the console, to PrintTarget, or, with line.FileOutput set, to the text file
// that argument 0 names (values from argument 1 on). Clears line.FileOutput.
bool PrintValues(Quarn& q, ParsedLine& line);

// Opens the console unless it is open (what command 76 does, without its argument check).
void EnsureConsole(Quarn& q);

// Writes to the process's standard output: the file or pipe it was started with, when it
// was redirected, else the console.
void WriteStandardOutput(const char* text, std::size_t length);

// Reads one line from `in` without its newline into `buffer` of `size` bytes. A longer line
// is cut to size - 1 characters and the rest of it is read and dropped. False at the end of
// the input when no character was read.
bool ReadInputLine(std::FILE* in, char* buffer, std::size_t size);

// Stores a line of input into a variable, converted to its type; ErrorCode 14 for a type
// without a text conversion.
bool StoreInputText(Quarn& q, Variable& target, const char* text);

// The console control handler: Ctrl+C and closing the console window are handled (ignored),
// every other event gets the system's default action.
int __stdcall ConsoleCtrlHandler(unsigned long event);

}  // namespace quarn
