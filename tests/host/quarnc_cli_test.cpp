// quarnc as users run it: exit codes, messages, and files left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image_pack.h"
#include "pe_fixture.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using quarn::Bytes;

// Runs the quarnc binary through the shell and judges it by exit status, captured output and the
// files in a temporary directory. Each test writes its inputs to dir_, calls Quarn, and reads the
// Outcome, while the logs go to a second directory so that file counts in dir_ stay exact. The
// tests tell exit code 1, for files that cannot be used, from 2, for a wrong command line.
// Counting files after a run also catches temporaries left behind.
struct Outcome {
  int exit_code;
  std::string out;
  std::string err;
};

class Quarnc : public testing::Test {
 protected:
  // Single quotes keep spaces in paths intact, so no argument may contain a single quote itself.
  // Each run overwrites the two logs, which is why they are read back before returning.
  Outcome Quarn(const std::vector<std::string>& args, const std::string& program = QUARNC_PATH) {
    std::string command = "'" + program + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >'" + logs_.File("out") + "' 2>'" + logs_.File("err") + "'";
    const int status = std::system(command.c_str());
    const Bytes out = logs_.Read("out"), err = logs_.Read("err");
    // std::system gives a wait status that must be unpacked first; -1 stands for an abnormal end
    // and matches no code the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end()),
            std::string(err.begin(), err.end())};
  }

  // The file name is fixed, so a second call in one test replaces the first image and the file
  // count does not grow.
  std::string Image(const std::string& text) {
    return dir_.Write("prog.img", Bytes(text.begin(), text.end()));
  }

  fixture::TempDir dir_;
  fixture::TempDir logs_;  // apart, so dir_ holds only what quarnc wrote
};

TEST_F(Quarnc, PackThenUnpackGivesImageBack) {
  // The runtime has a section after .rsrc and a certificate, so packing has to cope with both.
  const std::string runtime = dir_.Write("rt.exe", fixture::MakePe({true, true}));
  const Outcome pack =
      Quarn({"pack", Image("10 END"), "-o", dir_.File("out.exe"), "--runtime", runtime});
  ASSERT_EQ(pack.exit_code, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  const Outcome unpack = Quarn({"unpack", dir_.File("out.exe"), "-o", dir_.File("back.img")});
  ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
  // The six characters come back followed by one zero byte.
  EXPECT_EQ(dir_.Read("back.img"), (Bytes{'1', '0', ' ', 'E', 'N', 'D', 0}));
  EXPECT_EQ(dir_.FileCount(), 4u);  // prog.img rt.exe out.exe back.img: no temporaries left
}

// One way to spoil a good runtime. what becomes the end of the test name, so it may hold only
// letters, digits and underscores; message is the text expected after the path.
struct BadRuntime {
  const char* what;
  std::function<void(Bytes&)> damage;
  const char* message;
};

class QuarncBadRuntime : public Quarnc, public testing::WithParamInterface<BadRuntime> {};

TEST_P(QuarncBadRuntime, FailsWithOneLineAndNoOutput) {
  // Starting from a valid fixture makes the damage the one reason to fail.
  Bytes runtime = fixture::MakePe();
  GetParam().damage(runtime);
  const std::string runtime_path = dir_.Write("rt.exe", runtime);
  const Outcome run =
      Quarn({"pack", Image("X"), "-o", dir_.File("out.exe"), "--runtime", runtime_path});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "quarnc: error: " + runtime_path + ": " + GetParam().message + "\n");
  EXPECT_FALSE(fs::exists(dir_.File("out.exe")));
  // Just rt.exe and prog.img, so the failed run left no temporary file either.
  EXPECT_EQ(dir_.FileCount(), 2u);
}

// The sizes are chosen against a 0x600-byte fixture. Cutting at kPeOffset + 30 leaves 6 bytes of
// the optional header, and 60 section headers of 40 bytes from 0x138 would end at 0xA98.
INSTANTIATE_TEST_SUITE_P(
    Cli, QuarncBadRuntime,
    testing::Values(
        BadRuntime{"empty", [](Bytes& b) { b.clear(); }, "not a PE32 file (no MZ header)"},
        BadRuntime{"not_mz", [](Bytes& b) { b = Bytes(4096, 'x'); },
                   "not a PE32 file (no MZ header)"},
        BadRuntime{"truncated_pe_header", [](Bytes& b) { b.resize(fixture::kPeOffset + 30); },
                   "truncated PE header"},
        BadRuntime{"lfanew_out_of_range", [](Bytes& b) { quarn::Write32(b, 0x3C, 0x10000); },
                   "not a PE32 file (e_lfanew 0x10000 points outside the file)"},
        BadRuntime{"section_table_out_of_bounds",
                   [](Bytes& b) { quarn::Write16(b, fixture::kFileHeader + 2, 60); },
                   "section table lies outside the file (60 sections)"}),
    [](const testing::TestParamInfo<BadRuntime>& info) { return std::string(info.param.what); });

TEST_F(Quarnc, MissingFilesFailWithoutOutput) {
  const std::string runtime = dir_.Write("rt.exe", fixture::MakePe());
  const std::vector<std::vector<std::string>> runs = {
      {"pack", dir_.File("nope.img"), "-o", dir_.File("out.exe"), "--runtime", runtime},
      {"pack", Image("X"), "-o", dir_.File("out.exe"), "--runtime", dir_.File("nope.exe")},
      {"unpack", dir_.File("nope.exe"), "-o", dir_.File("out.img")},
      {"unpack", runtime, "-o", dir_.File("out.img")},  // a PE without an image
  };
  for (const auto& args : runs) {
    const Outcome run = Quarn(args);
    EXPECT_EQ(run.exit_code, 1) << args[1];
    EXPECT_EQ(run.err.rfind("quarnc: error: ", 0), 0u) << run.err;
    // The first newline is also the last character, so the message is a single line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  EXPECT_FALSE(fs::exists(dir_.File("out.exe")));
  EXPECT_FALSE(fs::exists(dir_.File("out.img")));
}

TEST_F(Quarnc, FailedPackLeavesExistingOutputAlone) {
  const Bytes old = {'o', 'l', 'd'};
  dir_.Write("out.exe", old);
  // Two bytes pass for an MZ signature but hold no header, so the pack fails with an output file
  // already in place.
  const std::string runtime = dir_.Write("rt.exe", Bytes{'M', 'Z'});
  EXPECT_EQ(Quarn({"pack", Image("X"), "-o", dir_.File("out.exe"), "--runtime", runtime}).exit_code,
            1);
  EXPECT_EQ(dir_.Read("out.exe"), old);
  EXPECT_EQ(dir_.FileCount(), 3u);
}

// The test creates none of the files it names, so getting 2 instead of 1 shows that the arguments
// are judged before a missing file is reported.
TEST_F(Quarnc, WrongUsageExitsWith2) {
  const std::vector<std::vector<std::string>> runs = {
      {},
      {"frobnicate"},
      {"pack", "a.img"},
      {"pack", "a.img", "b.img", "-o", "x.exe"},
      {"pack", "a.img", "-o", "x.exe", "--bogus"},
      {"unpack", "-o", "x.img"},
  };
  for (const auto& args : runs) {
    const Outcome run = Quarn(args);
    EXPECT_EQ(run.exit_code, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(run.err.rfind("quarnc: error: ", 0), 0u) << run.err;
  }
}

TEST_F(Quarnc, HelpAndVersion) {
  const Outcome version = Quarn({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "quarnc 0.1.0\n");
  const Outcome help = Quarn({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("unpack EXE -o IMAGE"), std::string::npos);
  EXPECT_NE(help.out.find("../win/runtime/quarnrt.exe"), std::string::npos);
  // Help wins over the missing operands, which would otherwise give exit code 2.
  EXPECT_EQ(Quarn({"pack", "--help"}).exit_code, 0);
}

// A copy of quarnc finds the run-time beside itself, or in ../win/runtime/.
TEST_F(Quarnc, DefaultRuntimeIsFoundRelativeToQuarnc) {
  const fs::path bin = dir_.path() / "compiler";
  fs::create_directories(bin);
  fs::create_directories(dir_.path() / "win" / "runtime");
  fs::copy_file(QUARNC_PATH, bin / "quarnc");
  const std::string copy = (bin / "quarnc").string();
  const std::string image = Image("X");

  // Neither place holds a runtime yet, so this run must fail.
  const Outcome none = Quarn({"pack", image, "-o", dir_.File("a.exe")}, copy);
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.err.find("quarnrt.exe not found"), std::string::npos) << none.err;

  dir_.Write("win/runtime/quarnrt.exe", fixture::MakePe());
  ASSERT_EQ(Quarn({"pack", image, "-o", dir_.File("a.exe")}, copy).exit_code, 0);
  // The section count tells which runtime was used: the plain fixture has two sections and keeps
  // two.
  EXPECT_EQ(quarn::PeFile::Parse(dir_.Read("a.exe")).sections().size(), 2u);

  // Now both places hold a runtime. This one has three sections, the last after .rsrc, and packing
  // adds a fourth, so a count of 4 proves that the file beside quarnc is preferred.
  dir_.Write("compiler/quarnrt.exe", fixture::MakePe({true, false}));
  ASSERT_EQ(Quarn({"pack", image, "-o", dir_.File("b.exe")}, copy).exit_code, 0);
  EXPECT_EQ(quarn::PeFile::Parse(dir_.Read("b.exe")).sections().size(), 4u);
}

}  // namespace
