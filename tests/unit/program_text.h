// Building program images in tests: command tokens, CR LF lines, runs that must end cleanly
// or stop with an error, and readers of the variables a run left behind.
#pragma once
#include <string>
#include <vector>

#include "conversions.h"
#include "engine_fixture.h"

namespace quarn {

// The command token of `code`.
inline std::string Cmd(int code) {
  return std::string{'\xFF', char(0xE0 + code / 16), char(0xE0 + code % 16)};
}

// The constant token of table entry `index`.
inline std::string Const(int index) {
  return std::string{'\xFE', char(0xE0 + index / 16), char(0xE0 + index % 16)};
}

// Program lines, each ended by CR LF, so that line n is source line n.
inline std::string Program(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Runs `program` in an engine of its own and expects it to stop with `code` at source
// line `lineNumber`.
inline void ExpectStop(const std::string& program, int code, std::uint32_t lineNumber) {
  RecordingEngine engine;
  ASSERT_TRUE(engine.Load());
  std::string image = program + '\0';
  engine.ProgramImage = reinterpret_cast<std::uint8_t*>(&image[0]);
  EXPECT_FALSE(engine.Run()) << program;
  EXPECT_EQ(engine.boxCode, code) << program;
  EXPECT_EQ(engine.boxLine, lineNumber) << program;
}

class ProgramTest : public EngineTest {
 protected:
  // Runs a program that must end without an error box.
  void RunClean(const std::string& program) {
    q.boxCode = 0;
    EXPECT_TRUE(RunImage(program));
    EXPECT_EQ(q.boxCode, 0) << "error box at line " << q.boxLine;
  }
  // Runs a program that must stop with `code` at source line `lineNumber`.
  void RunFailing(const std::string& program, int code, std::uint32_t lineNumber) {
    q.boxCode = 0;
    EXPECT_FALSE(RunImage(program));
    EXPECT_EQ(q.boxCode, code);
    EXPECT_EQ(q.boxLine, lineNumber);
  }
  // The variable a reference names, with a failure recorded when there is none.
  Variable* Must(const char* reference) {
    Variable* v = q.FindVariable(reference);
    if (!v || !v->Data) ADD_FAILURE() << "no variable with storage: " << reference;
    return v && v->Data ? v : nullptr;
  }
  // The number stored in the element a reference names, as expressions read it.
  double NumberOf(const char* reference) {
    Variable* v = Must(reference);
    return v ? NumberOfElement(v->Type, v->Data) : -12345.0;
  }
  std::int64_t Int64Of(const char* reference) {
    Variable* v = Must(reference);
    return v ? ReadInt64(v->Data) : -12345;
  }
  std::string TextOf(const char* reference) {
    Variable* v = Must(reference);
    return v ? std::string(reinterpret_cast<const char*>(v->Data)) : "<none>";
  }
};

}  // namespace quarn
