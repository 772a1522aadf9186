// The image that each statement form becomes.
#include <gtest/gtest.h>

#include "compiler_fixture.h"

namespace {

struct Translation {
  const char* source;
  const char* image;  // as fixture::Readable writes it
};

class StatementImage : public testing::TestWithParam<Translation> {};

TEST_P(StatementImage, IsWhatTheRunTimeReads) {
  const fixture::Compiled c = fixture::Compile(GetParam().source);
  ASSERT_TRUE(c.diagnostics.empty()) << c.FirstError();
  EXPECT_EQ(fixture::Readable(c.image), GetParam().image);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, StatementImage,
    testing::Values(
        Translation{"PRINT \"a\", x; 1", "{c:0}\"a\",x,1|"},
        Translation{"PRINT \"no newline\";", "{c:0}\"no newline\",|"},
        Translation{"PRINT", "{c:0}|"},
        // A control description literal has its numbers compiled: constants become their
        // tokens, operators the image's; kind and title stay as written, as does a
        // description joined at run time.
        Translation{"ADDCONTROLS w, \"e,a b,1+2,(3),4,5,ES_MULTILINE OR 0x10,7\", \"B,\" + t$",
                    "{c:10}w,\"e,a b,1+2,3,4,5,{k:66}|0x10,7\",\"B,\"+t$|"},
        // A menu description literal has its flags and id compiled where the run-time would
        // evaluate them: a named number becomes its digits, a constant its token, an
        // expression stays one (in parentheses); numbers, titles and the text after an id's
        // first blank stay as written.
        Translation{"SETMENU w, \"I,a b,MF_GRAYED,x * 2 y\", \"I,c,(MF_CHECKED OR 1),WM_TIMER\", "
                    "\"T,d,010,0\"",
                    "{c:11}w,\"I,a b,1,x * 2 y\",\"I,c,(8|1),{k:48}\",\"T,d,010,0\"|"},
        Translation{"INPUT \"Name? \"; n$", "{c:1}\"Name? \",n$|"},
        Translation{"x = 1 + 2 * 3", "{c:20}x,1+2*3|"},
        Translation{"LET a[0] = 1, 2, 3", "{c:20}a[0],1,2,3|"},
        Translation{"p.name = \"Zed\"", "{c:20}p.name,\"Zed\"|"},
        Translation{"a[i + 1, 2] = LEN(s$)", "{c:20}a[0+(i+1),2],{c:65}(s$)|"},
        Translation{"DIM a, b[3] AS INT, s AS STRING * 20",
                    "{c:21}a,b[3]:INT/{c:21}s[20]:ISTRING|"},
        Translation{"DIM m[n * 2] AS double", "{c:21}m[(n*2)]:DOUBLE|"},
        // An INT loop of the main program with plain bounds is the run-time's counted loop
        // behind a guard that skips it when the start is past the end; a FOR's variable that
        // nothing declares is made by it.
        Translation{"FOR i = 10 TO 1 STEP -3\nNEXT",
                    "{c:21}i:INT/{c:20}i,10/{c:6}i<(1){c:218}{c:13}Q__X1_1/{c:2}i,10,1,-3|"
                    "{c:3}i/{c:23}Q__X1_1|"},
        Translation{"FOR i = 1 TO 2: FOR j = 1 TO 2\nNEXT j, i",
                    "{c:21}i:INT/{c:21}j:INT/{c:20}i,1/{c:6}i>(2){c:218}{c:13}Q__X1_1/"
                    "{c:2}i,1,2,1/{c:20}j,1/{c:6}j>(2){c:218}{c:13}Q__X1_17/{c:2}j,1,2,1|"
                    "{c:3}j/{c:23}Q__X1_17/{c:3}i/{c:23}Q__X1_1|"},
        // Any other loop is labels and jumps; a whole-number variable's NEXT tests the sum
        // before it is stored, where it cannot wrap round.
        Translation{"SUB s(n AS INT)\nFOR i = 1 TO n\nNEXT\nEND SUB",
                    "{c:83}s(n:INT)/{c:13}Q__SKIP1/{c:23}s/{c:21}i:INT/{c:21}Q__E2_1:DOUBLE|"
                    "{c:20}i,1/{c:20}Q__E2_1,n/{c:23}Q__T2_1/{c:6}i>Q__E2_1{c:218}{c:13}Q__X2_1/"
                    "{c:23}Q__B2_1|{c:6}i+1>Q__E2_1{c:218}{c:13}Q__L2_1/{c:20}i,i+1/{c:13}Q__B2_1/"
                    "{c:23}Q__L2_1/{c:20}i,i+1/{c:23}Q__X2_1|{c:45}/{c:23}Q__SKIP1|"},
        Translation{"DIM x AS DOUBLE\nFOR x = a TO b STEP c\nCONTINUE FOR\nNEXT",
                    "{c:21}Q__E2_1:DOUBLE/{c:21}Q__S2_1:DOUBLE/{c:21}Q__STEP0[1]:INT/"
                    "{c:21}x:DOUBLE|{c:20}x,a/{c:20}Q__E2_1,b/{c:20}Q__S2_1,c/"
                    "{c:6}Q__S2_1=0{c:218}{c:20}Q__STEP0[1],0/{c:23}Q__T2_1/"
                    "{c:6}Q__S2_1>0&x>Q__E2_1|(Q__S2_1<0&x<Q__E2_1){c:218}{c:13}Q__X2_1|"
                    "{c:13}Q__C2_1|{c:23}Q__C2_1/{c:20}x,x+Q__S2_1/{c:13}Q__T2_1/{c:23}Q__X2_1|"},
        Translation{"WHILE k < 3\nEXIT WHILE\nWEND",
                    "{c:23}Q__T1_1/{c:6}k<3=0{c:218}{c:13}Q__X1_1|{c:13}Q__X1_1|"
                    "{c:13}Q__T1_1/{c:23}Q__X1_1|"},
        Translation{"DO\nLOOP UNTIL k = 0", "{c:23}Q__T1_1|{c:6}k=0=0{c:218}{c:13}Q__T1_1|"},
        Translation{"DO\nLOOP WHILE k < 5", "{c:23}Q__T1_1|{c:6}k<5{c:218}{c:13}Q__T1_1|"},
        Translation{"DO\nEXIT DO\nLOOP",
                    "{c:23}Q__T1_1|{c:13}Q__X1_1|{c:13}Q__T1_1/{c:23}Q__X1_1|"},
        Translation{"DO WHILE k\nLOOP",
                    "{c:23}Q__T1_1/{c:6}k=0{c:218}{c:13}Q__X1_1|{c:13}Q__T1_1/{c:23}Q__X1_1|"},
        Translation{"k = 0.5\nDO WHILE k\nLOOP\nDO\nLOOP UNTIL k",
                    "{c:20}k,0.5|{c:23}Q__T2_1/{c:6}k=0{c:218}{c:13}Q__X2_1|{c:13}Q__T2_1/"
                    "{c:23}Q__X2_1|{c:23}Q__T4_1|{c:6}k=0{c:218}{c:13}Q__T4_1|"},
        Translation{"DO UNTIL k > 2\nLOOP",
                    "{c:23}Q__T1_1/{c:6}k>2{c:218}{c:13}Q__X1_1|{c:13}Q__T1_1/{c:23}Q__X1_1|"},
        Translation{"SUB s\nFOR i = 1 TO 2\nEXIT SUB\nNEXT\nEND SUB",
                    "{c:13}Q__SKIP1/{c:23}s/{c:21}i:INT|{c:20}i,1/{c:23}Q__T2_1/"
                    "{c:6}i>2{c:218}{c:13}Q__X2_1/{c:23}Q__B2_1|{c:45}|{c:6}i+1>2{c:218}"
                    "{c:13}Q__L2_1/{c:20}i,i+1/{c:13}Q__B2_1/{c:23}Q__L2_1/{c:20}i,i+1/"
                    "{c:23}Q__X2_1|{c:45}/{c:23}Q__SKIP1|"},
        Translation{"IF a > 1 THEN PRINT \"big\" ELSE PRINT \"small\"",
                    "{c:6}a>1{c:218}{c:0}\"big\"{c:55}{c:0}\"small\"|"},
        Translation{"here:\nIF x GOTO here", "{c:23}here|{c:6}0+x{c:218}{c:13}here|"},
        Translation{"IF a THEN\nELSEIF b THEN\nELSE\nEND IF",
                    "{c:6}0+a|{c:55}/{c:6}0+b|{c:55}|{c:7}/{c:7}|"},
        // A selection is a chain of block IFs; a selector that is no plain name is kept.
        Translation{"SELECT CASE x AND 3\nCASE 1, 2\nCASE 4 + b\nCASE ELSE\nEND SELECT",
                    "{c:21}Q__V1_1:DOUBLE/{c:20}Q__V1_1,x&3|{c:6}Q__V1_1=1|Q__V1_1=2|{c:55}/"
                    "{c:6}Q__V1_1=(4+b)|{c:55}|{c:7}/{c:7}|"},
        Translation{"SELECT CASE s$\nCASE \"a\" + s$\nEND SELECT", "|{c:6}s$=(\"a\"+s$)|{c:7}|"},
        Translation{"SELECT n\nCASE IS < 0, 5 TO 9\nEND SELECT", "|{c:6}n<0|(n>=5&n<=9)|{c:7}|"},
        Translation{"SELECT n\nCASE ELSE\nEND SELECT", "|{c:6}1|{c:7}|"},
        // DATA fills a text array first; READ takes from it; names DATA and RESTORE stay free.
        Translation{"DATA 1, \"b c\"\nREAD n, s$\nRESTORE",
                    "{c:21}Q__DATAP:INT/{c:21}Q__DATA[2]:STRING/{c:20}Q__DATA[0],\"1\",\"b c\"/|"
                    "{c:20}n,{c:73}(Q__DATA[Q__DATAP])/{c:20}Q__DATAP,Q__DATAP+1/"
                    "{c:20}s$,Q__DATA[Q__DATAP]/{c:20}Q__DATAP,Q__DATAP+1|{c:20}Q__DATAP,0|"},
        Translation{"data = 5: restore = data", "{c:20}data,5/{c:20}restore,data|"},
        Translation{"start:\nGOTO start", "{c:23}start|{c:13}start|"},
        Translation{"SUB add(a AS INT, b AS INT)\nRETURN a + b\nEND SUB\nPRINT add(1, 2)",
                    "{c:83}add(a:INT,b:INT)/{c:13}Q__SKIP1/{c:23}add|{c:45}a+b|{c:45}/"
                    "{c:23}Q__SKIP1|{c:0}add(1,2)|"},
        Translation{"SUB show\nEND SUB\nshow\nCALL show()",
                    "{c:13}Q__SKIP1/{c:23}show|{c:45}/{c:23}Q__SKIP1|{c:44}show|{c:44}show|"},
        Translation{"SUB s(t AS STRING, list[] AS INT)\nEND SUB\ns \"x\", v",
                    "{c:83}s(t:STRING,list[]:INT)/{c:13}Q__SKIP1/{c:23}s|{c:45}/"
                    "{c:23}Q__SKIP1|{c:44}s,\"x\",v|"},
        Translation{"TYPE spot, 4\nx AS INT\nDIM y AS FLOAT\nEND TYPE",
                    "{c:74}spot,4|{c:21}x:INT|{c:21}y:FLOAT|{c:75}|"},
        Translation{"CONST top = 10, name$ = \"q\"", "{c:123}top=10,name$=\"q\"|"},
        Translation{"DECLARE FUNCTION Box LIB \"user32.dll\" ALIAS \"MessageBoxA\" (h AS INT, t AS "
                    "STRING) AS INT",
                    "{c:83}\"user32.dll\",Box| MessageBoxA(h:INT,t:STRING),INT|"},
        Translation{"DECLARE SUB Beep LIB \"k.dll\" CDECL ()\nBeep 1",
                    "{c:83}\"!k.dll\",Beep()|{c:120}Beep,1|"},
        Translation{"END", "{c:22}|"}, Translation{"LOCATE 1, 2: COLOR , 1", "{c:27}1,2/{c:88},1|"},
        Translation{"s$ = TIME$ + MID$(t$, 2)", "{c:20}s$,{c:71}+{c:61}(t$,2)|"},
        Translation{"OPEN(f, \"a.txt\", \"R\")", "{c:14}f,\"a.txt\",\"R\"|"},
        Translation{"x = EVENTMESSAGE + CONSTANT(497)", "{c:20}x,{k:0}+{k:497}|"},
        // Named numbers are written as their numbers, in any case and in any place.
        Translation{"IF EVENTMESSAGE = wm_close THEN x = SC_CLOSE + MK_SHIFT",
                    "{c:6}{k:0}=16{c:218}{c:20}x,61536+4|"},
        Translation{"a[SIZE_MAXIMIZED] = WM_USER", "{c:20}a[2],1024|"},
        Translation{"x = NOT a = 1 OR b AND c", "{c:20}x,a=1=0|(0+b&c)|"},
        Translation{"x = -2 ^ 2 + (a XOR b) * 2 - (c MOD 2)", "{c:20}x,-(2^2)+a||b*2-c%2|"},
        Translation{"x = 1 - (2 - 3) - 4", "{c:20}x,1-(2-3)-4|"},
        Translation{"x = &H1F + 0x20 + 1.5", "{c:20}x,0x1F+0x20+1.5|"},
        Translation{"p = NEW(INT, 5)", "{c:20}p,{c:216}(INT,5)|"},
        Translation{"' comment\n\nREM another\nPRINT 1 ' trailing", "|||{c:0}1|"},
        Translation{"\xEF\xBB\xBFPRINT \"caf\xC3\xA9\"", "{c:0}\"caf\xE9\"|"},
        // Text comparisons are items of their own beside any other operator; number ones are not.
        Translation{"DIM s AS STRING\nx = s = \"a\" OR s = \"b\"",
                    "{c:21}s:STRING|{c:20}x,(s=\"a\")|(s=\"b\")|"},
        Translation{"DIM s AS STRING\nx = NOT (s = \"a\") AND 1",
                    "{c:21}s:STRING|{c:20}x,(s=\"a\")=0&1|"},
        Translation{"DIM s AS STRING\nx = s + \"b\" = \"ab\"",
                    "{c:21}s:STRING|{c:20}x,(s+\"b\")=\"ab\"|"},
        Translation{"DIM n AS INT\nx = n = 1 AND n < 3", "{c:21}n:INT|{c:20}x,n=1&n<3|"},
        // Values of unknown kind: a group that can only be a number is made one.
        Translation{"x = f(1) - f(2)\ny = f(1) - f(2) OR f(3) = f(4)\nSUB f(a AS INT)\nEND SUB",
                    "{c:83}f(a:INT)/{c:20}x,0+f(1)-f(2)|{c:20}y,f(1)-f(2)|(f(3)=f(4))|"
                    "{c:13}Q__SKIP1/{c:23}f|{c:45}/{c:23}Q__SKIP1|"},
        Translation{"x = -(-k)", "{c:20}x,-(0-k)|"}, Translation{"x = 2 ^ 3 ^ 2", "{c:20}x,2^3^2|"},
        // An argument list that starts with '(' and ends with ')' gets a pair the run-time takes
        // away.
        Translation{"PRINT (x + 1) * INSTR(\"abc\", \"b\")", "{c:0}((x+1)*{c:87}(\"abc\",\"b\"))|"},
        Translation{"FUNCTION h(v AS DOUBLE) AS INT\nIF v THEN RETURN v * 2\nEND FUNCTION",
                    "{c:83}h(v:DOUBLE)/{c:13}Q__SKIP1/{c:23}h/{c:21}Q__RESULT:INT|"
                    "{c:6}v/{c:20}Q__RESULT,v*2/{c:45}Q__RESULT/{c:7}|{c:45}/{c:23}Q__SKIP1|"}));

TEST(ImageLines, SeveralPartsOfOneLineShareItsNumber) {
  // Line 3 becomes two image lines joined by a bare LF; every source line ends in CR LF.
  const fixture::Compiled c = fixture::Compile("' one\n\nDIM a AS INT, s AS STRING\nEND\n");
  ASSERT_TRUE(c.diagnostics.empty()) << c.FirstError();
  EXPECT_EQ(c.image,
            "\r\n\r\n\xFF\xE1\xE5"
            "a:INT\n\xFF\xE1\xE5s:STRING\r\n\xFF\xE1\xE6\r\n");
}

}  // namespace
