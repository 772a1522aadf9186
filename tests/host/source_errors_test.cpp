// Errors in BASIC source: where they are reported and what they say.
#include <gtest/gtest.h>

#include "compiler_fixture.h"

namespace {

// Compiles BASIC sources and compares the diagnostics with what a user should see. One
// parameterised test takes its cases from a table: each row holds a faulty source and the line,
// column and message part expected of its first diagnostic, so a new case is a new row and not new
// code. Sources too long to write out are built as strings between that test and the table. Three
// plain tests follow: sources that must compile although their arguments are wrong, several errors
// found in one compilation, and the printed layout of a diagnostic with its caret.
struct SourceError {
  // A borrowed pointer: the row neither copies nor frees the text. Literals live as long as the
  // program; a row that uses c_str() needs its std::string to stay alive and unchanged until the
  // tests have run.
  const char* source;
  int line;
  // Counted from 1, in characters and not bytes. In "x = 1" followed by the bytes C2 80, the digit
  // is column 5 and the two bytes together are column 6, where the error is expected.
  int column;
  const char* message;  // a part of the message
};

// Adds no state or set-up; it ties the row type to the suite name, which TEST_P and
// INSTANTIATE_TEST_SUITE_P must both use.
class SourceErrors : public testing::TestWithParam<SourceError> {};

TEST_P(SourceErrors, AreReportedAtTheirPlace) {
  const fixture::Compiled c = fixture::Compile(GetParam().source);
  // Has to be an ASSERT: it leaves the test when nothing was reported, because front() on an empty
  // list is undefined. The source is printed since there is no message to show yet.
  ASSERT_FALSE(c.diagnostics.empty()) << GetParam().source;
  // Only the first diagnostic is compared. Further ones caused by the same mistake go unnoticed
  // here, and a source with two mistakes tests only the one that is listed first.
  const quarn::Diagnostic& d = c.diagnostics.all().front();
  // These three are EXPECTs, so a wrong line, column and text all show up in one run, each with
  // the message that was really given.
  EXPECT_EQ(d.line, GetParam().line) << d.message;
  EXPECT_EQ(d.column, GetParam().column) << d.message;
  // A substring search, so a row may quote just the telling words, and rewording the rest of a
  // message breaks nothing. An empty part would match every message.
  EXPECT_NE(d.message.find(GetParam().message), std::string::npos) << d.message;
}

// 260 characters between the quotes, five more than the 255 that the message allows. This and the
// strings below are namespace-scope constants because rows keep pointers into them; they are
// initialised from top to bottom, so one that uses another must stand after it.
const std::string kLongString = "\"" + std::string(260, 'x') + "\"";
// 275 characters in all: 7 before the digits, 250 digits and 18 after them. It holds no text
// literal, so the limit on texts cannot be what is hit. The error is expected at column 1, the
// start of the statement, and not at column 8 where the long number begins.
const std::string kLongCondition = "IF a = " + std::string(250, '1') + " THEN PRINT 123456";
// PRINT and a blank take six columns, so the opening quote stands at column 7, where the row
// expects the error.
const std::string kLongPrint = "PRINT " + kLongString;
const std::string kLongCopyright = "#COPYRIGHT \"" + std::string(256, 'c') + "\"";
// Builds a condition that breaks the limit on groups without breaking the one on operators. It has
// 15 text comparisons joined by 14 ORs, and 14 operators are still allowed. Beside OR, each text
// comparison becomes an item in parentheses, and each LEFT$ call has a pair of its own: 15 * 2 =
// 30 groups, over the limit of 28. One comparison fewer would give 28 and fit.
std::string ManyTextComparisons() {
  std::string source = "DIM s AS STRING\nPRINT LEFT$(s, 1) = \"a\"";
  for (int i = 0; i < 14; ++i) source += " OR LEFT$(s, 1) = \"a\"";
  return source;
}
// Keeps the returned string alive; calling c_str() on the function's result inside the table would
// leave the row with a dangling pointer.
const std::string kManyGroups = ManyTextComparisons();
// One argument over the limit of 25, reported at the 26th. Its column follows from the widths: 1
// to 9 with their commas fill columns 7 to 24, 10 starts at 25, and each further number takes
// three columns, so 26 starts at 25 + 16 * 3 = 73.
const std::string kTwentySix =
    "PRINT 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26";

// Rows get no names, so the test framework numbers them by position, and inserting one renumbers
// those after it. An error in a literal points inside it where one place is at fault. In #VERSION
// the opening quote is column 10: "1.2.x" fails at the x in column 15, "1.2.3.4.5" at the fourth
// dot in 18, "70000" at its fifth digit in 15, where the value passes 65535, and "" at the closing
// quote in 11. A fault of the whole, such as ADDCONTROLS with too few numbers, points at the
// opening quote instead.
INSTANTIATE_TEST_SUITE_P(
    Compiler, SourceErrors,
    testing::Values(
        SourceError{"PRINT 1\nFROBNICATE 2", 2, 1, "unknown statement 'FROBNICATE'"},
        // Control descriptions written as one literal are checked where they stand.
        SourceError{"DIM w AS WINDOW\nADDCONTROLS w, \"X,,1,2,3,4,5,6\"", 2, 17,
                    "starts with its kind"},
        SourceError{"DIM w AS WINDOW\nADDCONTROLS w, \"Bok\"", 2, 16, "a title after its kind"},
        SourceError{"DIM w AS WINDOW\nADDCONTROLS w, \"B,OK,1,2,3,4,5\"", 2, 16, "six numbers"},
        SourceError{"DIM w AS WINDOW\nADDCONTROLS w, \"B,OK,1,2,3,4,5,00\"", 2, 32,
                    "id cannot be 0"},
        SourceError{"DIM w AS WINDOW\nADDCONTROLS w, \"B,OK,1,2,3,4,(5,6\"", 2, 30,
                    "'(' without ')'"},
        SourceError{"DIM w AS WINDOW\nADDCONTROLS w, \"B,OK,1,2,3,4,5,\"", 2, 32, "is missing"},
        // Menu description literals: the kind (upper case, after an optional ^), the comma
        // after the title, an id after the flags, and the fields' expressions.
        // #MENU blocks: each description line is checked at its line.
        SourceError{"#MENU 1\nT,&File,0,0\nx,a,0,0\n#END MENU", 3, 1, "starts with its kind"},
        SourceError{"#MENU 1\nI,a,0\n#END MENU", 2, 1, "end after its flags"},
        SourceError{"#MENU 1\nI,a,(1),0\n#END MENU", 2, 1, "named numbers"},
        SourceError{"PRINT 1\n#MENU 1\nT,a,0,0", 2, 1, "without its #END MENU"},
        SourceError{"#END MENU", 1, 1, "without its #MENU"},
        SourceError{"#MENU 0\n#END MENU", 1, 1, "a number from 1 to 65535"},
        SourceError{"DIM w AS WINDOW\nSETMENU w, \"t,&File,0,0\"", 2, 13, "starts with its kind"},
        SourceError{"DIM w AS WINDOW\nSETMENU w, \"^X,a,0,0\"", 2, 14, "starts with its kind"},
        SourceError{"DIM w AS WINDOW\nINSERTMENU w, 0, \"I,Open\"", 2, 18, "comma after its title"},
        SourceError{"DIM w AS WINDOW\nPOPUPMENU w, 1, 1, \"I,Open,0\"", 2, 20,
                    "end after its flags"},
        SourceError{"DIM w AS WINDOW\nSETMENU w, \"I,a,(1 +),0\"", 2, 21, "expected a value"},
        SourceError{"DIM d AS DIALOG\nCREATEDIALOG d, 0, 0, 9, 9, 0, 0, \"t\", nothing", 2, 40,
                    "not a SUB"},
        SourceError{"PRINT \"open", 1, 7, "unterminated string"},
        SourceError{"PRINT \"a\"\"b\"", 1, 10, "CHR$(34)"},
        SourceError{kTwentySix.c_str(), 1, 73, "more than 25 arguments"},
        SourceError{kLongPrint.c_str(), 1, 7, "at most 255 fit"},
        SourceError{kLongCondition.c_str(), 1, 1, "too long"},
        SourceError{"x = (1 + 2", 1, 5, "'(' without ')'"},
        SourceError{"PRINT 1)", 1, 8, "')' without '('"},
        SourceError{"x = a[1", 1, 6, "'[' without ']'"},
        SourceError{"DIM a AS NUMBER", 1, 10, "no type named 'NUMBER'"},
        SourceError{"SUB s(p AS THING)\nEND SUB", 1, 12, "no type named 'THING'"},
        SourceError{"' c\nNEXT", 2, 1, "NEXT without FOR"},
        SourceError{"FOR i = 1 TO 2\nNEXT j", 2, 6, "does not match the FOR i of line 1"},
        SourceError{"FOR i = 1 TO 2\nWEND", 2, 1,
                    "WEND without WHILE (the open block is the FOR of line 1)"},
        SourceError{"\nWHILE 1", 2, 1, "WHILE without WEND"},
        SourceError{"ELSE", 1, 1, "ELSE without IF"},
        SourceError{"CASE 1", 1, 1, "CASE without SELECT"},
        SourceError{"RETURN 1", 1, 8, "RETURN from a GOSUB gives back no value"},
        SourceError{"GOTO nowhere", 1, 6, "no label named 'nowhere'"},
        SourceError{"DIM a, b", 1, 9, "expected AS and a type name"},
        SourceError{"x = 1 +", 1, 8, "expected a value"},
        SourceError{"x = LEN(1, 2)", 1, 5, "LEN takes 1 argument, not 2"},
        SourceError{"x = foo(1)", 1, 5, "'foo' is no function or subroutine"},
        SourceError{"DIM word AS INT", 1, 5, "'word' is a type name"},
        SourceError{"DECLARE FUNCTION ReleaseDC LIB \"user32.dll\" (h AS INT, d AS INT) AS INT", 1,
                    18,
                    "'ReleaseDC' is a word of the language; it cannot be a function name (ALIAS"},
        SourceError{"DIM PRINT AS INT", 1, 5, "'PRINT' is a word of the language"},
        SourceError{"IF a THEN PRINT 1 : PRINT 2", 1, 19, "use a block IF"},
        SourceError{"IF a THEN FOR i = 1 TO 2", 1, 11, "cannot be the statement of a one-line IF"},
        SourceError{"x = 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1", 1, 5, "more than 14 operators"},
        SourceError{"SUB a\nEND SUB\nSUB a\nEND SUB", 3, 5, "already defined on line 1"},
        SourceError{"x = 1\xC2\x80", 1, 6, "U+0080 cannot be written"},
        SourceError{"PRINT \"\xC3\xBF\"", 1, 8, "U+00FF cannot be written"},
        SourceError{"a_very_long_variable_name_over_30 = 1", 1, 1, "longer than 30 characters"},
        SourceError{"#VERSION \"1.2.x\"", 1, 15, "one to four numbers from 0 to 65535"},
        SourceError{"#VERSION \"1.2.3.4.5\"", 1, 18, "one to four numbers from 0 to 65535"},
        SourceError{"#VERSION \"70000\"", 1, 15, "one to four numbers from 0 to 65535"},
        SourceError{"#VERSION \"\"", 1, 11, "one to four numbers from 0 to 65535"},
        SourceError{"#VERSION 1.2", 1, 2, "#VERSION needs a version in quotes"},
        SourceError{"#PRODUCT", 1, 2, "#PRODUCT needs a text in quotes"},
        SourceError{"#COMPANY \"a\" \"b\"", 1, 14, "unexpected '\"b\"' after #COMPANY \"text\""},
        SourceError{kLongCopyright.c_str(), 1, 12, "#COPYRIGHT takes at most 255 characters"},
        SourceError{"IF 1 THEN\n#DESCRIPTION \"d\"\nEND IF", 2, 1, "stands on a line of its own"},
        SourceError{"SUB show(s AS STRING)\nEND SUB\nshow()", 3, 1,
                    "'show' takes 1 argument, not 0: show(s AS STRING)"},
        SourceError{"SUB show(s AS STRING)\nEND SUB\nCALL show \"a\", 2", 3, 6,
                    "takes 1 argument, not 2"},
        SourceError{"x = f(1)\nFUNCTION f(a AS INT, b AS INT)\nEND FUNCTION", 1, 5,
                    "'f' takes 2 arguments, not 1"},
        SourceError{"SUB show(s AS STRING)\nEND SUB\nshow(1 + 2)", 3, 6,
                    "argument 1 of 'show' is a number, but parameter 's' is STRING"},
        SourceError{"DIM w AS STRING\nSUB add(a AS INT, b AS DOUBLE)\nEND SUB\nadd 1, w", 4, 8,
                    "argument 2 of 'add' is a text"},
        SourceError{"FUNCTION h(x AS DOUBLE) AS INT\nRETURN \"two\"\nEND FUNCTION", 2, 8,
                    "the result of this FUNCTION is INT, and RETURN gives a text"},
        SourceError{"DIM s AS STRING\nPRINT s + 1", 2, 9, "'+' cannot join a text and a number"},
        SourceError{"PRINT 2 < \"b\"", 1, 9, "'<' cannot compare a text and a number"},
        SourceError{"DIM s AS STRING\nIF s AND 1 THEN END", 2, 6, "'AND' takes numbers, not texts"},
        SourceError{"x$ = \"a\"\nPRINT NOT x$", 2, 7, "NOT takes numbers, not texts"},
        SourceError{"PRINT -\"a\"", 1, 7, "'-' takes numbers, not texts"},
        SourceError{"PRINT \"a\" ^ 2", 1, 11, "'^' takes numbers, not texts"},
        SourceError{kManyGroups.c_str(), 2, 7, "more than 28 groups"},
        SourceError{"DIM s AS STRING\nWHILE s\nWEND", 2, 7, "a condition is a number, not a text"},
        SourceError{"DIM s AS STRING\nSELECT CASE s\nCASE \"a\", 2\nEND SELECT", 3, 11,
                    "CASE compares the selector, a text, with a number"},
        // CURRENTWINDOW is taken as the window only where it stands alone.
        SourceError{"DIM d AS WINDOW\nPRINT CURRENTWINDOW = d", 2, 7,
                    "CURRENTWINDOW stands alone as an argument"},
        SourceError{"IF 1 + currentwindow THEN END", 1, 8, "no operator takes it"},
        SourceError{"x = -CURRENTWINDOW", 1, 6, "no operator takes it"},
        SourceError{"x = NOT CURRENTWINDOW", 1, 9, "no operator takes it"},
        // OPENWINDOW's handler, as a statement and inside an expression.
        SourceError{"DIM w AS WINDOW\nOPENWINDOW w, 0, 0, 9, 9, 0, 0, \"t\", onEvnt", 2, 38,
                    "'onEvnt' is not a SUB of this program"},
        SourceError{"DIM w AS WINDOW\nPRINT OPENWINDOW(w, 0, 0, 9, 9, 0, 0, \"t\", n)\nn = 1", 2,
                    44, "'n' is not a SUB of this program"},
        SourceError{"DIM w AS WINDOW\nOPENWINDOW(w, 0, 0, 9, 9, 0, 0, \"t\", \"h\")", 2, 38,
                    "the event handler is the name of a SUB of this program"},
        SourceError{"DIM w AS WINDOW\nLABEL h\nx = OPENWINDOW(w, 0, 0, 9, 9, 0, 0, \"t\", h)", 3,
                    42, "'h' is not a SUB of this program"},
        SourceError{
            "DIM w AS WINDOW\nOPENWINDOW w, 0, 0, 9, 9, 0, 0, \"t\", h\nSUB h(a AS INT)\nEND SUB",
            2, 38, "an event handler takes no parameters"},
        SourceError{"DIM w AS WINDOW\nSUB h(a AS INT)\nEND SUB\nPRINT OPENWINDOW(w, 0, 0, 9, 9, 0, "
                    "0, \"t\", h)",
                    4, 44, "an event handler takes no parameters"},
        SourceError{"n = 1\nSELECT n\nCASE 1 TO \"z\"\nEND SELECT", 3, 11,
                    "CASE compares the selector, a number, with a text"},
        SourceError{"SELECT n\nPRINT 1\nCASE 1\nEND SELECT", 2, 1, "only a CASE can follow SELECT"},
        SourceError{"SELECT n\nCASE ELSE\nCASE 1\nEND SELECT", 3, 1, "after CASE ELSE"},
        SourceError{"SELECT n\nCASE IS 3\nEND SELECT", 2, 6, "expected a comparison after IS"},
        SourceError{"SELECT n\nCASE 1 TO\nEND SELECT", 2, 6, "expected a value"},
        SourceError{"EXIT FOR", 1, 1, "EXIT FOR outside a FOR loop"},
        SourceError{"FOR i = 1 TO 2\nEXIT DO\nNEXT", 2, 1, "EXIT DO outside a DO loop"},
        SourceError{"WHILE 1\nCONTINUE FOR\nWEND", 2, 1, "CONTINUE FOR outside a FOR loop"},
        SourceError{"EXIT SUB", 1, 1, "EXIT SUB outside a SUB"},
        SourceError{"DO\nEXIT\nLOOP", 2, 5, "expected FOR, DO, WHILE, SUB or FUNCTION"},
        SourceError{"FOR i = 1 TO 3 STEP 0\nNEXT", 1, 21, "a STEP of 0 never ends"},
        SourceError{"DIM i AS INT\nFOR i = 0 TO 1 STEP 0.5\nNEXT", 2, 21,
                    "cannot count in steps of a fraction"},
        SourceError{"DIM s AS STRING\nFOR s = 1 TO 2\nNEXT", 2, 5, "not a text"},
        SourceError{"FOR i = 1 TO \"a\"\nNEXT", 1, 14, "a number is needed here"},
        SourceError{"PRINT ROUND(1, 2)", 1, 7, "ROUND"},
        SourceError{"GOSUB nowhere", 1, 7, "no label named 'nowhere'"},
        SourceError{"SLEEP \"a\"", 1, 7, "a text"},
        SourceError{"PRINT INSTRREV(\"a\", 1)", 1, 21, "a number"},
        SourceError{"PRINT REPLACE$(\"a\", \"b\")", 1, 7, "REPLACE$"},
        SourceError{"PRINT SPC(1, 2)", 1, 7, "SPC takes 1 argument"},
        SourceError{"DIM p[2] AS STRING\nPRINT SPLIT(\"a\", p)", 2, 7, "SPLIT"},
        SourceError{"PRINT ENVIRON$(1)", 1, 16, "a number"},
        SourceError{"PRINT COMMAND$(1)", 1, 7, "COMMAND$"},
        SourceError{"DIM n AS INT\nPRINT UBOUND(n)", 2, 14, "no array that one DIM declares"},
        SourceError{"DIM a[n] AS INT\nPRINT UBOUND(a)", 2, 14, "computed when the program runs"},
        SourceError{"DIM a[2] AS INT\nPRINT UBOUND(a, 2)", 2, 7, "has 1 extent"},
        SourceError{"DIM s AS STRING\nDIM n AS INT\nSWAP s, n", 3, 9, "not a text and a number"},
        SourceError{"DIM n AS INT\nSWAP n", 2, 7, "expected ','"},
        SourceError{"DIM n AS INT\nDIM a[n] AS INT\nERASE a", 3, 7, "computed when the program"},
        SourceError{"DIM a[3] AS INT\nSUB s\n  ERASE a\nEND SUB", 3, 9, "that the SUB declares"},
        SourceError{"SUB s(p[] AS INT)\n  ERASE p\nEND SUB", 2, 9, "array parameter 'p'"},
        SourceError{"DIM a[3] AS INT\nERASE a b", 2, 9, "unexpected 'b' after ERASE"},
        SourceError{"ERASE 3", 1, 7, "expected the name of"},
        SourceError{"IF 1 THEN\n  DIM a[2] AS INT\nELSE\n  DIM a[3] AS INT\nEND IF\nERASE a", 6, 7,
                    "declared more than once"},
        SourceError{"RANDOMIZE 1, 2", 1, 1, "RANDOMIZE takes"},
        SourceError{"x$ = TAB(3)", 1, 6, "TAB(column) stands only as an item of PRINT"},
        SourceError{"PRINT TAB(3) + \"a\"", 1, 7, "stands only as an item of PRINT"},
        SourceError{"TAB(3)", 1, 1, "stands only as an item of PRINT"},
        SourceError{"PRINT 1; TAB(\"a\")", 1, 14, "TAB needs a number"},
        SourceError{"PRINT TAB(1, 2)", 1, 12, "TAB takes 1 argument"},
        SourceError{"PRINT TAB()", 1, 7, "TAB needs a column"},
        SourceError{"DATA 1, (2)", 1, 9, "a DATA item is a number"},
        SourceError{"RESTORE nowhere", 1, 9, "no label named 'nowhere'"},
        SourceError{"READ a[1]", 1, 6, "READ cannot tell"},
        SourceError{"l:\nON 1 GOSUB l, m", 2, 15, "no label named 'm'"},
        SourceError{"l:\nON 1 PRINT l", 2, 13, "expected GOTO or GOSUB"},
        SourceError{"l:\nON \"a\" GOTO l", 2, 4, "a number is needed here"},
        SourceError{"PRINT MIN(\"a\", 1)", 1, 11, "a text"},
        SourceError{"PRINT INT(1, 2)", 1, 7, "INT takes 1 argument, not 2: INT(x)"},
        SourceError{"PRINT \"a\" \\ 2", 1, 11, "takes numbers, not texts"},
        SourceError{"PRINT TRIM$(\"a\", 1)", 1, 7, "TRIM$ takes 1 argument, not 2: TRIM$(text)"}));

// The handler check is the only compile-time check of the window keywords: every other
// wrong argument is left to the run-time's ErrorCodes.
TEST(SourceErrors, WindowKeywordsAcceptWhatOnlyTheRunTimeRejects) {
  // The first two sources show which handlers are accepted: a SUB without parameters, and a
  // FUNCTION too, in the statement and the expression form. The third passes a number as the
  // window and a text as a coordinate, the fourth gives SETCAPTION a number and CLOSEWINDOW a
  // text, and both must still compile. A new compile-time check on these arguments would fail
  // here.
  for (const char* source : {
           "DIM w AS WINDOW\nSUB h()\nEND SUB\nOPENWINDOW w, 0, 0, 9, 9, 0, 0, \"t\", h",
           "DIM w AS WINDOW\nFUNCTION h()\nRETURN 1\nEND FUNCTION\nx = OPENWINDOW(w, 0, 0, 9, 9, "
           "0, 0, \"t\", h)",
           "SUB h()\nEND SUB\nOPENWINDOW 5, \"a\", 0, 9, 9, 0, 0, 7, h",
           "DIM w AS WINDOW\nSETCAPTION 12345, \"x\"\nCLOSEWINDOW \"w\"\nWINDOWRECT w, 1, 2, 3, 4",
       }) {
    const fixture::Compiled c = fixture::Compile(source);
    // An EXPECT lets the loop go on to the remaining sources after a failure; the source is
    // printed because the loop variable is otherwise not visible in the output.
    EXPECT_TRUE(c.diagnostics.empty()) << source << "\n" << c.FirstError();
  }
}

// Each of the four lines has a different kind of mistake: an open parenthesis, an unknown
// statement, a missing value and an unknown type. The compiler must carry on after each of them.
TEST(SourceErrors, AsManyAsCanBeFoundInOneRun) {
  const fixture::Compiled c = fixture::Compile("PRINT (1\nFROB\nx = \nDIM a AS NOPE\n");
  // The exact count also rules out follow-on errors, such as a second complaint about the same
  // line. Being an ASSERT, it keeps the indexing below within bounds.
  ASSERT_EQ(c.diagnostics.size(), 4u);
  // Entry i must belong to line i + 1, so the diagnostics have to come in source order.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(c.diagnostics.all()[static_cast<std::size_t>(i)].line, i + 1);
}

TEST(SourceErrors, FormatNamesFileLineColumnAndPointsAtTheColumn) {
  const quarn::Diagnostic d{12, 5, "unknown statement 'FROB'"};
  // The tab counts as one column: tab 1, x 2, blanks 3 and 4, F 5. The caret line repeats the tab
  // and then has three blanks, which fills columns 1 to 4. Copying the tab instead of writing a
  // blank keeps the caret under the F whatever tab width the terminal uses.
  EXPECT_EQ(quarn::FormatDiagnostic("prog.bas", "\tx  FROB", d),
            "prog.bas:12:5: error: unknown statement 'FROB'\n\tx  FROB\n\t   ^\n");
  // Columns count characters, so a caret after "é" (two bytes) stays under the right one.
  EXPECT_EQ(quarn::FormatDiagnostic("p.bas", "\xC3\xA9 x", {1, 3, "m"}),
            "p.bas:1:3: error: m\n\xC3\xA9 x\n  ^\n");
}

}  // namespace
