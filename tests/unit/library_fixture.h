// Calling library commands in tests: as functions inside an expression, or as whole lines.
#pragma once
#include <cstring>
#include <string>

#include "program_text.h"

namespace quarn {

class LibraryTest : public ProgramTest {
 protected:
  // Calls command `code` inside an expression with the parenthesised argument list `args`.
  double Call(int code, const std::string& args) {
    q.ErrorCode = 0;
    return q.EvalExpression((Cmd(code) + "(" + args + ")").c_str());
  }
  // The text a string function returns; a failure is recorded when it fails.
  std::string Text(int code, const std::string& args) {
    Call(code, args);
    EXPECT_EQ(q.ErrorCode, 0) << code << "(" << args << ")";
    EXPECT_TRUE(q.StringResult) << code << "(" << args << ")";
    return SystemText();
  }
  // The ErrorCode that a call leaves.
  int ErrorOf(int code, const std::string& args) {
    Call(code, args);
    return q.ErrorCode;
  }
  // Parses one coded line and runs its handler; returns the handler's answer.
  bool RunLine(const std::string& text) {
    q.ErrorCode = 0;
    if (Parse(text) != 0) return false;
    return q.RunCommand(Line());
  }
  std::string SystemText() { return reinterpret_cast<const char*>(q.SystemString->Base); }
  std::int32_t SystemIntValue() { return static_cast<std::int32_t>(ReadCell(q.SystemInt->Data)); }

  // A string variable (a declaration such as "s" or "s[20]") holding `text`.
  Variable* StringVariable(const char* declaration, const std::string& text) {
    bool fixed = std::strchr(declaration, '[') != nullptr;
    Variable* v = q.CreateVariable(declaration, fixed ? T_ISTRING : T_STRING, true);
    EXPECT_NE(v, nullptr) << declaration;
    if (v) std::memcpy(v->Data, text.c_str(), text.size() + 1);
    return v;
  }
  Variable* NumberVariable(const char* declaration, int type) {
    Variable* v = q.CreateVariable(declaration, type, true);
    EXPECT_NE(v, nullptr) << declaration;
    return v;
  }
};

}  // namespace quarn
