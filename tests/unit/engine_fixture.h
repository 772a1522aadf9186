// A loaded engine with a program image of the test's choosing.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "commands.h"
#include "quarn.h"
#include "subsystems.h"

namespace quarn {

// An engine that records the fatal box instead of showing it.
class RecordingEngine : public Quarn {
 public:
  RecordingEngine() { InstallSubsystems(*this); }
  void ReportError() override {
    if (ErrorCode == 0) return;
    boxCode = ErrorCode;
    boxLine = ErrorSourceLine();
  }
  int boxCode = 0;
  std::uint32_t boxLine = 0;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(q.Load()); }

  // Installs an image (the zero byte is added) and builds its line table.
  bool BuildLines(const std::string& text) {
    image_ = text;
    image_.push_back('\0');
    q.ProgramImage = reinterpret_cast<std::uint8_t*>(&image_[0]);
    return q.BuildLineTable();
  }

  // Parses one line into the engine's main record; returns ParseLine's result.
  int Parse(const std::string& text) {
    line_text_ = text;
    line_text_.push_back('\0');
    return q.ParseLine(*q.MainLine, &line_text_[0]);
  }

  ParsedLine& Line() { return *q.MainLine; }

  // Runs a whole image; returns Run's result.
  bool RunImage(const std::string& text) {
    image_ = text;
    image_.push_back('\0');
    q.ProgramImage = reinterpret_cast<std::uint8_t*>(&image_[0]);
    return q.Run();
  }

  RecordingEngine q;

 private:
  std::string image_;
  std::string line_text_;
};

}  // namespace quarn
