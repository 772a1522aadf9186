// Splitting quarnc's arguments into operands and options.
#include "command_line.h"

#include <gtest/gtest.h>

#include "error.h"

namespace {

using quarn::KnownOption;
using quarn::ParseArguments;

// The false marks an option that takes no value, which is why `--verbose=yes` is refused below.
const std::vector<KnownOption> kKnown = {
    {"--output", "-o"}, {"--runtime", ""}, {"--verbose", "-v", false}};

TEST(CommandLine, SplitsOperandsAndOptionsInAnyOrder) {
  // The `--` ends the options, so `-odd` after it is an operand in spite of its dash.
  const auto parsed =
      ParseArguments({"-o", "out.exe", "prog.img", "--runtime=rt.exe", "-v", "--", "-odd"}, kKnown);
  EXPECT_EQ(parsed.operands, (std::vector<std::string>{"prog.img", "-odd"}));
  EXPECT_EQ(parsed.Value("--output"), "out.exe");
  EXPECT_EQ(parsed.Value("--runtime"), "rt.exe");
  EXPECT_TRUE(parsed.Has("--verbose"));
  EXPECT_FALSE(ParseArguments({"-"}, kKnown).Has("--output"));  // "-" is an operand
}

TEST(CommandLine, RejectsBadOptions) {
  // In order: unknown, value missing, given twice under its two names, value empty, value for an
  // option without one.
  const std::vector<std::vector<std::string>> bad = {
      {"--nope"}, {"-o"}, {"-o", "a", "--output", "b"}, {"--runtime="}, {"--verbose=yes"}};
  for (const auto& args : bad)
    EXPECT_THROW(ParseArguments(args, kKnown), quarn::UsageError) << args[0];
}

}  // namespace
