// Where quarnc looks for the run-time it packs.
#include "runtime_location.h"

#include <gtest/gtest.h>

#include "error.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Checks the order in which the run-time and its watcher are looked for, using temporary directory
// trees. A path given explicitly comes back as it is; with an empty one, the compiler's own
// directory is tried before win/runtime beside it, and finding nothing throws. The two order tests
// create the less preferred file first, so the later expectation proves precedence and not mere
// presence.
TEST(RuntimeLocation, ExplicitPathWinsEvenIfOthersExist) {
  fixture::TempDir dir;
  dir.Write("quarnrt.exe", {1});
  // No elsewhere.exe is created here, so the explicit path is returned without a check that it
  // exists.
  EXPECT_EQ(quarn::FindRuntime("elsewhere.exe", dir.path()), "elsewhere.exe");
}

TEST(RuntimeLocation, PrefersOwnDirectoryThenBuildTreeLayout) {
  fixture::TempDir dir;
  const fs::path compiler = dir.path() / "compiler";
  const fs::path runtime_dir = dir.path() / "win" / "runtime";
  fs::create_directories(compiler);
  fs::create_directories(runtime_dir);
  EXPECT_THROW(quarn::FindRuntime("", compiler), quarn::Error);

  dir.Write("win/runtime/quarnrt.exe", {1});
  EXPECT_EQ(fs::path(quarn::FindRuntime("", compiler)), runtime_dir / "quarnrt.exe");
  dir.Write("compiler/quarnrt.exe", {1});
  EXPECT_EQ(fs::path(quarn::FindRuntime("", compiler)), compiler / "quarnrt.exe");
}

TEST(RuntimeLocation, MissingRuntimeMessageNamesPlacesSearched) {
  fixture::TempDir dir;
  try {
    quarn::FindRuntime("", dir.path());
    // Reached only if nothing was thrown; without it a silent return would pass the test.
    FAIL();
  } catch (const quarn::Error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find((dir.path() / "quarnrt.exe").string()), std::string::npos) << message;
    EXPECT_NE(message.find("--runtime"), std::string::npos) << message;
  }
}

TEST(RuntimeLocation, WatcherBesideTheRuntimeThenWhereTheRuntimeIsLookedFor) {
  fixture::TempDir dir;
  const fs::path compiler = dir.path() / "compiler";
  for (const char* folder : {"compiler", "win/runtime", "elsewhere"})
    fs::create_directories(dir.path() / folder);
  const std::string runtime = dir.File("elsewhere/quarnrt.exe");
  EXPECT_EQ(quarn::FindWatcher(runtime, compiler), "");  // none: programs run unwatched
  dir.Write("win/runtime/quarnwatch.exe", {1});
  EXPECT_EQ(fs::path(quarn::FindWatcher(runtime, compiler)),
            dir.path() / "win" / "runtime" / "quarnwatch.exe");
  dir.Write("elsewhere/quarnwatch.exe", {1});
  EXPECT_EQ(fs::path(quarn::FindWatcher(runtime, compiler)),
            dir.path() / "elsewhere" / "quarnwatch.exe");
}

TEST(RuntimeLocation, OwnDirectoryHoldsThisTest) {
  // Depends on the test program's file name, so renaming that build target means changing this
  // string.
  EXPECT_TRUE(fs::exists(quarn::OwnDirectory() / "quarnc_host_tests"));
}

}  // namespace
