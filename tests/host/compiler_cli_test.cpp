// quarnc build, check, dump, explain, keywords and reference as users run them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "image_pack.h"
#include "quarn/image_format.h"
#include "pe_file.h"
#include "pe_fixture.h"
#include "reference.h"
#include "resources.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using quarn::Bytes;

// A 24-bit BMP file of one pixel: file header, info header, one padded row.
Bytes OnePixelBitmap() {
  // The pixel's 3 colour bytes are padded to a row of 4, so the file has 58 bytes and its pixels
  // start at 54.
  Bytes bmp(14 + 40 + 4, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  quarn::Write32(bmp, 2, static_cast<std::uint32_t>(bmp.size()));
  quarn::Write32(bmp, 10, 54);
  quarn::Write32(bmp, 14, 40);
  quarn::Write32(bmp, 18, 1);
  quarn::Write32(bmp, 22, 1);
  quarn::Write16(bmp, 26, 1);
  quarn::Write16(bmp, 28, 24);
  return bmp;
}

struct Outcome {
  int exit_code;
  std::string out;
  std::string err;
};

class QuarncSource : public testing::Test {
 protected:
  // Runs the real quarnc through the shell and waits for it. The arguments stand in single quotes,
  // so spaces, double quotes and `$` reach quarnc unchanged, but an argument must not contain a
  // single quote itself.
  Outcome Quarn(const std::vector<std::string>& args) {
    std::string command = "'" QUARNC_PATH "'";
    for (const std::string& a : args) command += " '" + a + "'";
    // The two streams are kept apart because the tests check which one a message goes to.
    command += " >'" + logs_.File("out") + "' 2>'" + logs_.File("err") + "'";
    const int status = std::system(command.c_str());
    const Bytes out = logs_.Read("out"), err = logs_.Read("err");
    // std::system returns a wait status, not an exit code. A quarnc that a signal ended gives -1,
    // which matches none of the codes the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end()),
            std::string(err.begin(), err.end())};
  }

  // Returns the path of the written file, which the tests pass to quarnc and expect to find again
  // at the start of its messages.
  std::string Source(const std::string& name, const std::string& text) {
    return dir_.Write(name, Bytes(text.begin(), text.end()));
  }

  std::string Runtime() { return dir_.Write("rt.exe", fixture::MakePe({false, true})); }

  fixture::TempDir dir_;
  // The captured output lives outside dir_, so that counting the files in dir_ shows just what the
  // test and quarnc wrote there.
  fixture::TempDir logs_;
};

TEST_F(QuarncSource, BuildWritesTheExeBesideTheSourceWithTheCompiledImage) {
  const std::string runtime = Runtime();
  const std::string source = Source("prog.bas", "' greet\nPRINT \"hi\"\n");
  const Outcome build = Quarn({"build", source, "--runtime", runtime});
  ASSERT_EQ(build.exit_code, 0) << build.err;
  const Bytes exe = dir_.Read("prog.exe");
  const Bytes image = quarn::UnpackImage(exe);
  EXPECT_EQ(std::string(image.begin(), image.end()),
            std::string("\r\n\xFF\xE0\xE0\"hi\"\r\n", 11) + '\0');
  const quarn::PeFile pe = quarn::PeFile::Parse(exe);
  EXPECT_EQ(pe.subsystem(), quarn::Subsystem::kGui);
  EXPECT_EQ(pe.Directory(quarn::kCertificateDirectory).size, 0u);  // the signature is void now
  // The same source and run-time give the same bytes.
  ASSERT_EQ(Quarn({"build", source, "-o", dir_.File("again.exe"), "--runtime", runtime}).exit_code,
            0);
  // The output name differs between the two builds, so neither the name nor the time of the build
  // may find its way into the file.
  EXPECT_EQ(dir_.Read("again.exe"), exe);
}

TEST_F(QuarncSource, OutputIsTakenExactlyAsGivenAndConsoleSetsTheSubsystem) {
  const std::string runtime = Runtime();
  const std::string source = Source("p.bas", "END\n");
  // The directory is made beforehand, so the test does not depend on quarnc creating it.
  fs::create_directories(dir_.path() / "out");
  const std::string output = dir_.File("out/program.binary");
  ASSERT_EQ(Quarn({"build", source, "-o", output, "--console", "--runtime", runtime}).exit_code, 0);
  EXPECT_EQ(quarn::PeFile::Parse(dir_.Read("out/program.binary")).subsystem(),
            quarn::Subsystem::kConsole);
  // With -o given, the default name beside the source must not be written as well.
  EXPECT_FALSE(fs::exists(dir_.File("p.exe")));
}

TEST_F(QuarncSource, SourceErrorsExitWith1AndWriteNothing) {
  const std::string runtime = Runtime();
  const std::string source = Source("bad.bas", "' header\n\nPRINT \"ok\"\n  FROB 1\n");
  for (const char* command : {"build", "check"}) {
    // The std::string makes this a comparison of the text; two `const char*` would be compared by
    // address.
    const Outcome run = command == std::string("build")
                            ? Quarn({command, source, "--runtime", runtime})
                            : Quarn({command, source});
    EXPECT_EQ(run.exit_code, 1) << command;
    EXPECT_EQ(run.err, source +
                           ":4:3: error: unknown statement 'FROB'\n  FROB 1\n  ^\n1 error in " +
                           source + "\n");
  }
  EXPECT_FALSE(fs::exists(dir_.File("bad.exe")));
  const Outcome good = Quarn({"check", Source("good.bas", "PRINT 1\n")});
  EXPECT_EQ(good.exit_code, 0);
  EXPECT_EQ(good.out + good.err, "");
  EXPECT_EQ(dir_.FileCount(), 3u);  // rt.exe bad.bas good.bas: check writes nothing
}

// "file:line:col" of each error of the text form, and of each object of the JSON form.
std::vector<std::string> TextPlaces(const std::string& text) {
  // Works line by line: the quoted source line, the caret line and the closing "1 error in" line
  // do not have the form of a place followed by "error:", so they add nothing.
  std::vector<std::string> places;
  const std::regex place(R"(^(.*):(\d+):(\d+): error: )");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, place))
      places.push_back(m[1].str() + ":" + m[2].str() + ":" + m[3].str());
  }
  return places;
}

std::vector<std::string> JsonPlaces(const std::string& json) {
  std::vector<std::string> places;
  // The pattern fixes the order of the keys and the spacing, and the message may hold no double
  // quote. An object of another shape is passed over, so it shows up as a missing place when the
  // lists are compared.
  const std::regex object(
      R"re(\{"file": "([^"]*)", "line": (\d+), "column": (\d+), "endColumn": (\d+), "severity": "error", "code": "QB[0-9A-F]{4}", "message": "[^"]+"\})re");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), object);
       it != std::sregex_iterator(); ++it)
    places.push_back((*it)[1].str() + ":" + (*it)[2].str() + ":" + (*it)[3].str());
  return places;
}

TEST_F(QuarncSource, JsonDiagnosticsHaveTheTextFormsPlaces) {
  const std::string runtime = Runtime();
  // `errors` is the number of places the text form must show. It keeps the comparison below from
  // passing with two lists that are both empty or both too short.
  const struct {
    const char* name;
    const char* text;
    std::size_t errors;
  } sources[] = {
      {"two.bas", "DIM a AS INT\nPRINT a +\nx = LEFT$(\"a\")\n", 2},
      {"tabs.bas", "\tFROB 1\n' comment\nIF 1 THEN\n  PRINT \"x\" + 1\n", 3},
      {"one.bas", "PRINT \"a\"\nGOTO nowhere\n", 1},
      {"step.bas", "FOR i = 1 TO 3 STEP 0\n  PRINT i\nNEXT\n", 1},  // NEXT adds none
  };
  for (const auto& source : sources) {
    const std::string path = Source(source.name, source.text);
    const Outcome text = Quarn({"check", path});
    const std::vector<std::string> places = TextPlaces(text.err);
    EXPECT_EQ(places.size(), source.errors) << text.err;
    // Both spellings of the option, `--format json` and `--format=json`, are covered, one with
    // each command.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"check", path, "--format", "json"},
          std::vector<std::string>{"build", path, "--runtime", runtime, "--format=json"}}) {
      const Outcome json = Quarn(command);
      EXPECT_EQ(json.exit_code, 1) << command[0];
      // In JSON form the diagnostics go to standard output, and standard error stays empty even
      // though the run fails.
      EXPECT_EQ(json.err, "") << command[0];
      // The vectors are compared whole, so the order of the errors must agree too, not just their
      // number.
      EXPECT_EQ(JsonPlaces(json.out), places) << json.out;
      EXPECT_EQ(json.out.front(), '[');
      EXPECT_EQ(json.out.substr(json.out.size() - 2), "]\n");
    }
  }
  // The same kind of error has the same code, whatever names it holds.
  const Outcome unknown = Quarn({"check", Source("u.bas", "FROB 1\nZAP 2\n"), "--format", "json"});
  const std::regex code(R"re("code": "(QB[0-9A-F]{4})")re");
  std::vector<std::string> codes;
  for (auto it = std::sregex_iterator(unknown.out.begin(), unknown.out.end(), code);
       it != std::sregex_iterator(); ++it)
    codes.push_back((*it)[1].str());
  ASSERT_EQ(codes.size(), 2u) << unknown.out;
  EXPECT_EQ(codes[0], codes[1]);
  // endColumn is one past the last character: FROB fills columns 1 to 4, so it is 5.
  EXPECT_NE(unknown.out.find("\"column\": 1, \"endColumn\": 5"), std::string::npos) << unknown.out;
  const Outcome good = Quarn({"check", Source("fine.bas", "PRINT 1\n"), "--format", "json"});
  EXPECT_EQ(good.exit_code, 0);
  // A source without errors still gives a valid JSON document, the empty array, where the text
  // form prints nothing.
  EXPECT_EQ(good.out, "[]\n");
  EXPECT_EQ(Quarn({"check", Source("f.bas", "END\n"), "--format", "xml"}).exit_code, 2);
}

TEST_F(QuarncSource, AWrongVersionIsAnErrorAtItsPlaceAndBadOptionsAreUsageErrors) {
  const std::string runtime = Runtime();
  // The column is that of the wrong part, not of the directive: in `#VERSION "1.2.x"` the x is the
  // 15th character.
  const std::string source = Source("v.bas", "#PRODUCT \"P\"\n#VERSION \"1.2.x\"\nEND\n");
  const Outcome build = Quarn({"build", source, "--runtime", runtime});
  EXPECT_EQ(build.exit_code, 1);
  EXPECT_EQ(build.err,
            source +
                ":2:15: error: a version is one to four numbers from 0 to 65535 joined by dots, "
                "like \"1.2.3.4\"\n#VERSION \"1.2.x\"\n              ^\n1 error in " +
                source + "\n");
  EXPECT_FALSE(fs::exists(dir_.File("v.exe")));
  const std::string good = Source("g.bas", "END\n");
  // The same kind of mistake in an option exits with 2 instead of 1, as it has no place in a
  // source. The cases are five numbers instead of at most four, a version that is no number, and a
  // product name of 256 characters.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--version", "1.2.3.4.5"},
        {"--version", "x"},
        {"--product", std::string(256, 'p')}}) {
    std::vector<std::string> args = {"build", good, "--runtime", runtime};
    args.insert(args.end(), options.begin(), options.end());
    EXPECT_EQ(Quarn(args).exit_code, 2) << options[0] << " " << options[1];
  }
  EXPECT_FALSE(fs::exists(dir_.File("g.exe")));
  ASSERT_EQ(
      Quarn({"build", good, "--runtime", runtime, "--version", "2.0", "--product", "Caf\xC3\xA9"})
          .exit_code,
      0);
  const quarn::ResourceTable table = quarn::ReadResources(quarn::PeFile::Parse(dir_.Read("g.exe")));
  // Type 16 is the Windows version resource, and 0x0409 is the language US English.
  const auto* version =
      table.Find(quarn::ResourceId::Number(16), quarn::ResourceId::Number(1), 0x0409);
  ASSERT_NE(version, nullptr);
  // The option arrives as UTF-8 and must be stored as UTF-16: the bytes C3 A9 become the one unit
  // E9 00. The last two bytes are the terminating zero, so a longer name would not match.
  const Bytes wide = {'C', 0, 'a', 0, 'f', 0, 0xE9, 0, 0, 0};
  // Searching the raw bytes finds the name without taking apart the nested blocks of the version
  // resource.
  EXPECT_NE(std::search(version->bytes.begin(), version->bytes.end(), wide.begin(), wide.end()),
            version->bytes.end());
}

TEST_F(QuarncSource, IconAndResourcesBecomeResources) {
  const std::string runtime = Runtime();
  // An icon file with one 4-byte image, and a 1 x 1 bitmap whose 14-byte file header is
  // dropped.
  Bytes ico = {0, 0, 1, 0, 1, 0,  16, 16, 0, 0,   1,   0,   32,
               0, 4, 0, 0, 0, 22, 0,  0,  0, 'I', 'M', 'G', '!'};
  // The image data starts at 22, right after the 6-byte header and the single 16-byte entry.
  dir_.Write("app.ico", ico);
  const Bytes bmp = OnePixelBitmap();
  dir_.Write("pic.bmp", bmp);
  dir_.Write("data.bin", Bytes{1, 2, 3});
  // The directive names its file without a directory, and it is found beside the source. The
  // options below pass full paths.
  const std::string source = Source("r.bas", "#RESOURCE 10, \"blob\", \"data.bin\"\nEND\n");
  const Outcome build = Quarn(
      {"build", source, "--runtime", runtime, "--icon", dir_.File("app.ico"), "--resource",
       "BITMAP,7," + dir_.File("pic.bmp"), "--resource", "RTIMAGE,3," + dir_.File("data.bin")});
  ASSERT_EQ(build.exit_code, 0) << build.err;
  const quarn::ResourceTable table = quarn::ReadResources(quarn::PeFile::Parse(dir_.Read("r.exe")));
  using quarn::ResourceId;
  const auto* group =
      table.Find(ResourceId::Number(quarn::kRtGroupIcon), ResourceId::Number(101), 0);
  ASSERT_NE(group, nullptr);
  // In a group resource the entry ends with the icon's resource number, 12 bytes into the entry
  // and so 6 + 12 = 18 into the data. The test follows that number instead of assuming which one
  // quarnc gives out.
  const std::uint16_t icon_id = quarn::Read16(group->bytes, 6 + 12);
  const auto* icon = table.Find(ResourceId::Number(quarn::kRtIcon), ResourceId::Number(icon_id), 0);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->bytes, (Bytes{'I', 'M', 'G', '!'}));
  // BITMAP on the command line stands for the predefined type 2, whereas RTIMAGE below is no
  // predefined type and stays a name.
  const auto* bitmap = table.Find(ResourceId::Number(2), ResourceId::Number(7), 0);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->bytes, Bytes(bmp.begin() + 14, bmp.end()));
  // The source says "blob"; resource names are stored in capitals, so the lookup has to use BLOB.
  const auto* blob = table.Find(ResourceId::Number(10), ResourceId::Name(u"BLOB"), 0);
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob->bytes, (Bytes{1, 2, 3}));
  EXPECT_NE(table.Find(ResourceId::Name(u"RTIMAGE"), ResourceId::Number(3), 0), nullptr);
  // The file part is missing, which makes this a usage error.
  EXPECT_EQ(Quarn({"build", source, "--runtime", runtime, "--resource", "10,x"}).exit_code, 2);
}

TEST_F(QuarncSource, ABrokenBitmapIsNoResource) {
  const std::string runtime = Runtime();
  Bytes bmp = OnePixelBitmap();
  // A row of 1000 pixels needs 3000 bytes, and the file has 4.
  quarn::Write32(bmp, 18, 1000);  // 1000 x 1 pixels in a file that holds one
  dir_.Write("bad.bmp", bmp);
  const std::string source = Source("b.bas", "' a bitmap\n#RESOURCE 2, 7, \"bad.bmp\"\nEND\n");
  const Outcome directive = Quarn({"build", source, "--runtime", runtime});
  EXPECT_EQ(directive.exit_code, 1);
  // rfind with position 0 tests whether the message starts with this text; what follows the prefix
  // is left open. The place is a line without a column, followed by the full path of the bitmap.
  EXPECT_EQ(
      directive.err.rfind(
          "quarnc: error: " + source + ":2: " + dir_.File("bad.bmp") + ": a broken bitmap", 0),
      0u)
      << directive.err;
  const std::string plain = Source("p.bas", "END\n");
  const Outcome flag = Quarn(
      {"build", plain, "--runtime", runtime, "--resource", "BITMAP,7," + dir_.File("bad.bmp")});
  EXPECT_EQ(flag.exit_code, 1);
  // An option has no line in a source, so the test asks just for the path and the reason.
  EXPECT_NE(flag.err.find(dir_.File("bad.bmp") + ": a broken bitmap"), std::string::npos)
      << flag.err;
  EXPECT_FALSE(fs::exists(dir_.File("b.exe")));
  EXPECT_FALSE(fs::exists(dir_.File("p.exe")));
}

TEST_F(QuarncSource, DumpShowsTokensByNameWithSourceLineNumbers) {
  const std::string runtime = Runtime();
  const std::string source = Source(
      "d.bas", "' c\nFOR i = 1 TO 3 : PRINT i; \"x\"\nNEXT\nIF i > 3 THEN GOTO done\ndone:\n");
  const std::string expected =
      "    1  DIM i:INT\n    2  LET i,1\n    2  IF i>(3) THEN GOTO Q__X2_1\n    2  FOR i,1,3,1\n"
      "    2  PRINT i,\"x\"\n    3  NEXT i\n    3  LABEL Q__X2_1\n"
      "    4  IF i>3 THEN GOTO done\n    5  LABEL done\n";
  const Outcome from_source = Quarn({"dump", source});
  EXPECT_EQ(from_source.exit_code, 0) << from_source.err;
  EXPECT_EQ(from_source.out, expected);
  ASSERT_EQ(Quarn({"build", source, "--runtime", runtime}).exit_code, 0);
  // The dump of the built program must equal that of the source, so variable names, labels and
  // line numbers all have to be recoverable from the executable.
  EXPECT_EQ(Quarn({"dump", dir_.File("d.exe")}).out, expected);
}

TEST_F(QuarncSource, ExplainNamesTheMeaningAndTheCommands) {
  const Outcome explain = Quarn({"explain", "35"});
  EXPECT_EQ(explain.exit_code, 0);
  EXPECT_EQ(explain.out,
            "ErrorCode 35: RETURN without a call\nCommands that can stop with it: RETURN\n");
  // A number that explain refuses exits with 1, while an argument that is no number is a usage
  // error and exits with 2.
  EXPECT_EQ(Quarn({"explain", "3"}).exit_code, 1);
  EXPECT_EQ(Quarn({"explain", "x"}).exit_code, 2);
}

TEST_F(QuarncSource, KeywordsJsonHasOneObjectPerKeyword) {
  const Outcome json = Quarn({"keywords", "--json"});
  ASSERT_EQ(json.exit_code, 0);
  std::size_t objects = 0;
  // Counts the objects by their opening text, so "code" must stay the first key.
  for (std::size_t at = json.out.find("{\"code\": "); at != std::string::npos;
       at = json.out.find("{\"code\": ", at + 1))
    ++objects;
  // Comparing with the size of the command table catches a keyword that is left out or listed
  // twice.
  EXPECT_EQ(objects, static_cast<std::size_t>(quarn::kCommandCount));
  EXPECT_NE(json.out.find("{\"code\": 62, \"name\": \"LEFT$\", \"form\": \"function\", \"syntax\": "
                          "\"LEFT$(text, count)\""),
            std::string::npos);
  EXPECT_EQ(json.out.front(), '[');
  EXPECT_EQ(json.out.substr(json.out.size() - 2), "]\n");
}

// docs/language.md and the editor grammar are generated; the copies in the tree must be current.
TEST(GeneratedFiles, AreUpToDate) {
  // Reads in binary, so the comparison is byte for byte and a changed line ending counts as a
  // difference. A file that cannot be opened reads as empty text.
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  EXPECT_EQ(read(QUARN_SOURCE_DIR "/docs/language.md"), quarn::LanguageReference())
      << "run: quarnc reference --markdown > docs/language.md";
  EXPECT_EQ(read(QUARN_SOURCE_DIR "/editors/quarn-basic.tmLanguage.json"), quarn::TextMateGrammar())
      << "run: quarnc reference --grammar > editors/quarn-basic.tmLanguage.json";
}

}  // namespace
