// The keyword table: its loader, and that every command code can be written in source.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "compiler_fixture.h"
#include "error.h"
#include "helpers.h"
#include "keywords.h"
#include "quarn/command_codes.h"
#include "quarn/command_info.h"
#include "quarn/constant_names.h"
#include "quarn/error_codes.h"
#include "statements.h"

namespace {

using quarn::Keyword;
using quarn::KeywordForm;

// A statement that reaches each special form's code, with what it needs around it.
const std::map<std::string, std::string> kSpecialUses = {
    {"PRINT", "PRINT 1"},
    {"INPUT", "INPUT x"},
    {"FOR", "FOR i = 1 TO 2\nNEXT"},
    {"NEXT", "FOR i = 1 TO 2\nNEXT i"},
    {"WHILE", "WHILE 0\nWEND"},
    {"WEND", "WHILE 0\nWEND"},
    {"IF", "IF 1 THEN\nENDIF"},
    {"ENDIF", "IF 1 THEN\nEND IF"},
    {"GOTO", "l:\nGOTO l"},
    {"LET", "LET x = 1"},
    {"DIM", "DIM x AS INT"},
    {"END", "END"},
    {"LABEL", "LABEL l"},
    {"SELECT", "SELECT CASE 1\nCASE 1\nEND SELECT"},
    {"CASE", "SELECT 1\nCASE 1\nENDSELECT"},
    {"ENDSELECT", "SELECT 1\nDEFAULT\nENDSELECT"},
    {"CALL", "SUB s\nEND SUB\nCALL s"},
    {"RETURN", "SUB s\nRETURN 1\nEND SUB"},
    {"DEFAULT", "SELECT 1\nCASE ELSE\nENDSELECT"},
    {"ELSE", "IF 1 THEN\nELSE\nENDIF"},
    {"TYPE", "TYPE t\na AS INT\nENDTYPE"},
    {"ENDTYPE", "TYPE t\nEND TYPE"},
    {"DO", "DO\nLOOP"},
    {"TAB", "PRINT 1; TAB(3); 2"},
    {"ERASE", "DIM a[2] AS INT\nERASE a"},
    {"LOOP", "DO\nLOOP UNTIL 1"},
    {"DECLARE", "DECLARE FUNCTION f LIB \"a.dll\" ()"},
    {"CONST", "CONST c = 1"},
    {"THEN", "IF 1 THEN PRINT 1"}};

// OPENWINDOW's last argument names a SUB of the program: the one that kHandler defines.
const std::string kHandler = "SUB h()\nEND SUB\n";
// Condition loops and selections are written with labels, conditionals and jumps, so that
// leaving one by a jump leaves nothing on the control stack: their own codes are never
// written. (FOR and NEXT are the run-time's counted loop where it is fast and pushes nothing.)
const std::set<std::string> kLoweredForms = {"WHILE",  "WEND", "DO",        "LOOP",
                                             "SELECT", "CASE", "ENDSELECT", "DEFAULT"};

std::string Arguments(const Keyword& k) {
  std::string text;
  for (int i = 0; i < k.min_args; ++i)
    text += (i ? ", " : "") + ((k.name == "OPENWINDOW" || k.name == "CREATEDIALOG") && i == 8
                                   ? std::string("h")
                                   : std::to_string(i + 1));
  return text;
}

bool HasToken(const std::string& image, int code) {
  return image.find(quarn::CommandToken(code)) != std::string::npos;
}

// Every command code is written by the statement form of its keyword, and every function
// also by a call inside an expression.
TEST(Keywords, EveryCommandCodeIsReachableFromSource) {
  const auto& all = quarn::BuiltinKeywords().all();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(quarn::kCommandCount));
  for (const Keyword& k : all) {
    std::string source;
    if (k.form == KeywordForm::kSpecial) {
      ASSERT_TRUE(kSpecialUses.count(k.name)) << k.name;
      source = kSpecialUses.at(k.name);
    } else {
      source = kHandler + k.name + " " + Arguments(k);
    }
    const fixture::Compiled statement = fixture::Compile(source);
    EXPECT_TRUE(statement.diagnostics.empty()) << source << ": " << statement.FirstError();
    if (kLoweredForms.count(k.name))
      EXPECT_FALSE(HasToken(statement.image, k.code)) << source;
    else
      EXPECT_TRUE(HasToken(statement.image, k.code)) << source;
    if (k.form == KeywordForm::kFunction) {
      // A text is joined to a text, a number added to a number.
      const std::string call = kHandler + (k.result == "STRING" ? "x = \"\" + " : "x = 1 + ") +
                               k.name + "(" + Arguments(k) + ")";
      const fixture::Compiled expression = fixture::Compile(call);
      EXPECT_TRUE(expression.diagnostics.empty()) << call << ": " << expression.FirstError();
      EXPECT_NE(expression.image.find("+" + quarn::CommandToken(k.code) + (k.min_args ? "(" : "")),
                std::string::npos)
          << call;
    }
  }
}

// Each helper written in BASIC has its row for the reference and the editors, and no row
// names a keyword of the table.
TEST(Keywords, ProvidedFunctionsHaveOneRowEach) {
  std::set<std::string> rows;
  for (const quarn::ProvidedFunction& f : quarn::BuiltinProvidedFunctions()) {
    EXPECT_TRUE(rows.insert(f.name).second) << f.name;
    EXPECT_EQ(quarn::BuiltinKeywords().Find(f.name), nullptr) << f.name;
    EXPECT_FALSE(f.summary.empty()) << f.name;
  }
  for (const std::string& helper : quarn::HelperNames()) EXPECT_TRUE(rows.count(helper)) << helper;
  for (const char* lowered : {"INT", "TRIM$", "SPC", "UBOUND", "LBOUND"})
    EXPECT_TRUE(rows.count(lowered)) << lowered;
  EXPECT_THROW(quarn::ParseProvidedFunctions("int | INT(x) | y\n", "p.txt"), quarn::Error);
}

TEST(Keywords, SpecialFormsAndTranslatorsMatch) {
  std::set<std::string> special;
  for (const Keyword& k : quarn::BuiltinKeywords().all())
    if (k.form == KeywordForm::kSpecial) special.insert(k.name);
  const std::vector<std::string> names = quarn::StatementTranslator::SpecialFormNames();
  EXPECT_EQ(special, std::set<std::string>(names.begin(), names.end()));
}

TEST(Keywords, ArgumentCountsComeFromTheArgumentList) {
  const auto& table = quarn::BuiltinKeywords();
  const std::vector<std::tuple<const char*, int, int>> cases = {
      {"MID$", 2, 3},       {"TIME$", 0, 0},     {"JOIN$", 1, -1},
      {"CONTROLOP", 3, -1}, {"DRAWIMAGE", 5, 8}, {"NOP", 0, -1}};
  for (const auto& [name, low, high] : cases) {
    const Keyword* k = table.Find(name);
    ASSERT_NE(k, nullptr) << name;
    EXPECT_EQ(k->min_args, low) << name;
    EXPECT_EQ(k->max_args, high) << name;
  }
  EXPECT_EQ(table.Find("left$"), table.Find("LEFT$"));
}

// The run-time's dispatcher lets through exactly the counts quarnc accepts for a statement
// or function whose row has a count: both come from keywords.txt, read by two readers.
TEST(Keywords, TheRuntimesCountsAreTheCompilersCounts) {
  int checked = 0;
  for (const Keyword& k : quarn::BuiltinKeywords().all()) {
    const quarn::CommandInfo& info = quarn::kCommandInfo[k.code];
    if (k.form == KeywordForm::kSpecial || info.CountError == quarn::ERR_NONE) continue;
    ++checked;
    EXPECT_EQ(info.Least, k.min_args) << k.name;
    EXPECT_EQ(info.Most, k.max_args < 0 ? quarn::kMaxArguments : k.max_args) << k.name;
  }
  EXPECT_GT(checked, 50);
  // The rows settled by what the run-time does: WRITE with the file alone, FILEDIALOG$ and
  // JUMP with arguments they ignore.
  for (const char* source :
       {"WRITE f", "x$ = FILEDIALOG$(\"t\", 0, 0, \"\", \"\", 0, \"\", 1, 2)", "l:\nJUMP l, 1"}) {
    const fixture::Compiled compiled = fixture::Compile(source);
    EXPECT_TRUE(compiled.diagnostics.empty()) << source << ": " << compiled.FirstError();
  }
}

// The run-time's names and quarnc's tables are read from the same rows: the compiler's
// reader finds each generated name's entry where the generator put it.
TEST(Keywords, GeneratedNamesAndTheCompilersTablesAgree) {
  EXPECT_EQ(quarn::BuiltinKeywords().ByCode(quarn::CMD_FILEDIALOG).name, "FILEDIALOG$");
  EXPECT_EQ(quarn::BuiltinKeywords().ByCode(quarn::CMD_THEN).name, "THEN");
  EXPECT_EQ(quarn::BuiltinConstants().Find("CURRENTWINDOW")->index, quarn::CONST_CURRENTWINDOW);
  EXPECT_EQ(quarn::BuiltinConstants().Find("FILERESULT")->index, quarn::CONST_FILERESULT);
  EXPECT_EQ(quarn::FindErrorCode(quarn::ERR_WRONG_COUNT)->meaning, "wrong number of arguments");
  EXPECT_EQ(quarn::FindErrorCode(quarn::ERR_DIVISION_BY_ZERO)->meaning,
            "division or remainder by zero");
}

TEST(Keywords, WrongArgumentCountIsASourceError) {
  EXPECT_NE(
      fixture::Compile("x = LEFT$(\"a\")").FirstError().find("LEFT$ takes 2 arguments, not 1"),
      std::string::npos);
  EXPECT_NE(fixture::Compile("LOCATE 1").FirstError().find("LOCATE takes 2 arguments"),
            std::string::npos);
  EXPECT_NE(fixture::Compile("x = CLS").FirstError().find("statement and has no value"),
            std::string::npos);
}

std::string AllRows(const std::string& replace_row, int code) {
  std::string text;
  for (int c = 0; c < quarn::kCommandCount; ++c)
    text += c == code ? replace_row
                      : std::to_string(c) + " | K" + std::to_string(c) +
                            " | statement | - | none | - | - | - | op | s\n";
  return text;
}

TEST(Keywords, LoaderRejectsBrokenTables) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {AllRows("", 7), "no keyword for code 7"},
      {AllRows("7 | K8 | statement | - | none | - | - | - | op | s\n", 7),
       "keyword K8 given twice"},
      {AllRows("7 | K7 | statement | - | none | - | - | - | op | s\n7 | X | statement | - | none | "
               "- | - | - | op | s\n",
               7),
       "code 7 given twice"},
      {AllRows("7 | K7 | verb | - | none | - | - | - | op | s\n", 7), "unknown form"},
      {AllRows("7 | K7 | statement | - | INT | - | - | - | op | s\n", 7), "form function"},
      {AllRows("7 | K7 | statement | - | none | - | - | op | s\n", 7), "9 fields"},
      {AllRows("7 | k7 | statement | - | none | - | - | - | op | s\n", 7), "upper case"},
  };
  for (const auto& [text, message] : cases) {
    try {
      quarn::KeywordTable::Parse(text, "t.txt");
      ADD_FAILURE() << "accepted: " << message;
    } catch (const quarn::Error& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
  EXPECT_NO_THROW(quarn::KeywordTable::Parse(AllRows("", -1), "t.txt"));
}

TEST(Keywords, ConstantNamesAndTheGenericForm) {
  const auto* message = quarn::BuiltinConstants().Find("eventmessage");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->index, 0);
  EXPECT_EQ(quarn::BuiltinConstants().Find("WM_TIMER")->index, 48);
  EXPECT_NE(fixture::Compile("x = CONSTANT(498)").FirstError().find("0 to 497"), std::string::npos);
}

// A constant named like a keyword or a type would never be reached: keywords win.
TEST(Keywords, NoConstantNameIsAKeywordOrAType) {
  for (const auto& constant : quarn::BuiltinConstants().all()) {
    EXPECT_EQ(quarn::BuiltinKeywords().Find(constant.name), nullptr) << constant.name;
    for (const std::string& type : quarn::TypeNames()) EXPECT_NE(constant.name, type);
  }
}

}  // namespace
