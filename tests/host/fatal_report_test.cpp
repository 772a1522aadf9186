// The fatal error box as quarnc run reads it back, and the line it reports instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "quarn/fatal_box.h"
#include "run_program.h"
#include "temp_dir.h"

namespace {

std::string BoxText(int line, int code) {
  char text[160];
  std::snprintf(text, sizeof text, quarn::kFatalBoxFormat, line, code);
  return text;
}

TEST(FatalBox, ReadsTheLineAndCodeOfTheRunTimesBox) {
  unsigned line = 0, code = 0;
  ASSERT_TRUE(quarn::ReadFatalBox("Error", BoxText(70123, 65), line, code));
  EXPECT_EQ(line, 70123u);
  EXPECT_EQ(code, 65u);
}

TEST(FatalBox, OtherBoxesAreNotIt) {
  const std::string fatal = BoxText(3, 8);
  const struct {
    std::string caption, text;
  } others[] = {
      {"Info", fatal},                               // a program's box with the same text
      {"Error", "Something went wrong"},             // a program's own "Error" box
      {"Error", fatal + "\n"},                       // more text after the code
      {"Error", fatal.substr(0, fatal.size() - 1)},  // no code
      {"Error", BoxText(3, 8).replace(fatal.find("3"), 1, "x")},
      {"error", fatal},
  };
  for (const auto& box : others) {
    unsigned line = 0, code = 0;
    EXPECT_FALSE(quarn::ReadFatalBox(box.caption, box.text, line, code))
        << box.caption << "|" << box.text;
  }
}

TEST(FatalReport, TheLineNamesFileLineCodeAndMeaning) {
  EXPECT_EQ(quarn::FatalErrorMessage("dir/prog.bas", {7, 8}),
            "dir/prog.bas:7: run-time error 8: division or remainder by zero");
  EXPECT_EQ(quarn::FatalErrorMessage("prog.bas", {2, 250}), "prog.bas:2: run-time error 250");
}

TEST(FatalReport, ReadsTheWatchersFile) {
  fixture::TempDir dir;
  quarn::FatalError error;
  EXPECT_FALSE(quarn::ReadFatalReport(dir.File("none.txt"), error));  // no fatal box
  dir.Write("report.txt", {'1', '2', ' ', '8', '\n'});
  ASSERT_TRUE(quarn::ReadFatalReport(dir.File("report.txt"), error));
  EXPECT_EQ(error.line, 12u);
  EXPECT_EQ(error.code, 8u);
}

}  // namespace
