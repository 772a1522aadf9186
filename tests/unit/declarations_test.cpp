// Declarations (21), user types (74, 75), constants (123), allocated objects (216, 217)
// and deletion (25), run as small programs.
#include <string>
#include <vector>

#include "program_text.h"
#include "typedefs.h"

namespace quarn {
namespace {

// The four lines define a type with two members. Tests put them in front of their own lines, which
// may then name the type in any case, as "person" does further down.
const std::string kPersonType = Program({
    Cmd(74) + " Person",
    Cmd(21) + " name : STRING",
    Cmd(21) + " age : INT",
    Cmd(75),
});

const std::string kIntToken = "\xFF\xE6\xEB";  // command 107, which stands for INT

// Makes a pointer comparable with the number that ReadCell takes out of a pointer variable.
std::uintptr_t Address(const std::uint8_t* p) { return reinterpret_cast<std::uintptr_t>(p); }

class DeclarationsTest : public ProgramTest {
 protected:
  // An unknown name gives -1, a value none of the tests here expects, so a missing variable shows
  // up as a failed comparison instead of a read through null.
  int TypeOf(const char* name) {
    Variable* v = q.FindVariable(name);
    return v ? v->Type : -1;
  }
};

TEST_F(DeclarationsTest, OneTypeForEveryNameOfTheList) {
  // One type after the colon has to reach the names before it as well. The brackets belong to b
  // alone, so a and c must stay plain variables.
  RunClean(Program({Cmd(21) + " a, b[3], c : INT"}));
  for (const char* name : {"a", "b", "c"}) EXPECT_EQ(TypeOf(name), T_INT) << name;
  Variable* b = Must("b");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsArray);
  EXPECT_EQ(b->Count, 3u);
  EXPECT_FALSE(Must("a")->IsArray);
}

TEST_F(DeclarationsTest, BuiltinTypeNamesIgnoreCase) {
  struct Case {
    std::string declaration;
    const char* name;
    int type;
  };
  // The spellings vary in case and in the blanks and tabs around the colon. For ISTRING the
  // bracket gives a string length and not a number of elements, and the last entry puts the
  // command token where a type word would stand.
  const Case cases[] = {
      {"s : string", "s", T_STRING},   {"d :Double", "d", T_DOUBLE},
      {"w\t:\tWORD ", "w", T_WORD},    {"f[8] : istring", "f", T_STRING},
      {"p : pointer", "p", T_POINTER}, {"n : " + kIntToken, "n", T_INT},
  };
  // All declarations go into one program, so the names must differ from each other.
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(Cmd(21) + " " + c.declaration);
  RunClean(Program(lines));
  for (const Case& c : cases) EXPECT_EQ(TypeOf(c.name), c.type) << c.declaration;
  ASSERT_NE(Must("f"), nullptr);
  EXPECT_EQ(Must("f")->Capacity, 9);  // a fixed-size string of 8 characters
}

TEST_F(DeclarationsTest, DeclarationFailures) {
  struct Case {
    std::string line;
    int code;
  };
  // Code 1 covers a malformed list: no type, no names, a blank type or an empty name between
  // commas. The others are an unknown type (55), an ISTRING without a length (44), a dimension of
  // zero (45) and a name the engine already uses (9).
  const Case cases[] = {
      {Cmd(21) + " a, b", 1},         {Cmd(21), 1},
      {Cmd(21) + " a :  ", 1},        {Cmd(21) + " a, , c : INT", 1},
      {Cmd(21) + " x : Nothing", 55}, {Cmd(21) + " s : ISTRING", 44},
      {Cmd(21) + " z[0] : INT", 45},  {Cmd(21) + " SYSTEM_INT0 : INT", 9},
  };
  for (const Case& c : cases) ExpectStop(Program({"' declarations", c.line}), c.code, 2);
}

TEST_F(DeclarationsTest, EveryElementOfAUserTypeArrayHasItsOwnMembers) {
  RunClean(kPersonType + Program({
                             Cmd(21) + " people[3] : person",
                             "people[0].name = \"Ann\"",
                             "people[2].name = \"Bo\"",
                             "people[2].age = 41",
                         }));
  Variable* people = Must("people");
  ASSERT_NE(people, nullptr);
  // Person is the first type defined, so its number is USER_0.
  EXPECT_EQ(people->Type, USER_0);
  EXPECT_EQ(people->Extra, 8);  // the default pack value
  EXPECT_EQ(TextOf("people[0].name"), "Ann");
  // Element 1 is never assigned. Its empty name, like the zero age of element 0, shows that
  // writing to one element leaves the others at their defaults.
  EXPECT_EQ(TextOf("people[1].name"), "");
  EXPECT_EQ(TextOf("people[2].name"), "Bo");
  EXPECT_EQ(NumberOf("people[2].age"), 41);
  EXPECT_EQ(NumberOf("people[0].age"), 0);
  EXPECT_NE(Must("people[0].name"), Must("people[2].name"));
  // The member lines are replayed, never run: no variable "age" exists outside instances.
  EXPECT_EQ(q.FindVariable("age"), nullptr);
}

TEST_F(DeclarationsTest, NestedUserTypesAndPackValue) {
  // Point is closed by the word and Shape by command 75, so both forms must end a definition.
  // Point comes first because Shape uses it for a member.
  RunClean(Program({
      Cmd(74) + " Point, 4",
      Cmd(21) + " x, y : INT",
      "endtype",
      Cmd(74) + " Shape",
      Cmd(21) + " label : STRING",
      Cmd(21) + " corners[2] : Point",
      Cmd(75),
      Cmd(21) + " s : Shape",
      Cmd(21) + " origin : Point",
      "s.corners[1].y = 9",
      "s.label = \"box\"",
  }));
  // Definitions are kept in the order of the program: Point is entry 0 with its explicit pack of
  // 4, Shape is entry 1 with the default of 8.
  ASSERT_EQ(q.TypeDefs.size(), 2u);
  EXPECT_EQ(q.TypeDefs[0]->Pack, 4);
  EXPECT_EQ(q.TypeDefs[1]->Pack, 8);
  EXPECT_EQ(NumberOf("s.corners[1].y"), 9);
  EXPECT_EQ(NumberOf("s.corners[0].y"), 0);
  EXPECT_EQ(TextOf("s.label"), "box");
  Variable* corners = Must("s.corners");
  ASSERT_NE(corners, nullptr);
  // The member has the number and the pack value of its own type, Point, so Extra is 4 here
  // although the enclosing Shape has 8.
  EXPECT_EQ(corners->Type, USER_0);
  EXPECT_EQ(corners->Extra, 4);
  ASSERT_NE(Must("origin"), nullptr);
  EXPECT_EQ(Must("origin")->Extra, 4);
}

TEST_F(DeclarationsTest, TypeNamesKeepSixteenCharacters) {
  // The defined name has 18 letters and is cut to the 16 from A to P. The first use gives exactly
  // those 16 in lower case; the second has 18 with another ending, which is cut before the
  // comparison, so both find the type.
  RunClean(Program({
      Cmd(74) + " ABCDEFGHIJKLMNOPQR",
      Cmd(21) + " v : INT",
      Cmd(75),
      Cmd(21) + " a : abcdefghijklmnop",
      Cmd(21) + " b : ABCDEFGHIJKLMNOPzz",
  }));
  ASSERT_EQ(q.TypeDefs.size(), 1u);
  EXPECT_STREQ(q.TypeDefs[0]->Name, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(TypeOf("a"), USER_0);
  EXPECT_EQ(TypeOf("b"), USER_0);
}

TEST_F(DeclarationsTest, TypeDefinitionFailures) {
  struct Case {
    std::string program;
    int code;
    // The line the stop must be reported at, counted from 1.
    std::uint32_t line;
  };
  // An unclosed or nested definition gives 47 at the line that opened the outer type, not where
  // the trouble was met. A missing name or a third argument gives 1, and a pack value that is text
  // gives 20.
  const Case cases[] = {
      {Program({"' no end", Cmd(74) + " T", Cmd(21) + " a : INT"}), 47, 2},
      {Program({Cmd(74) + " T", Cmd(74) + " U", Cmd(75), Cmd(75)}), 47, 1},
      {Program({Cmd(74) + " T", "TYPE U", "ENDTYPE"}), 47, 1},
      {Program({Cmd(74)}), 1, 1},
      {Program({Cmd(74) + " T, 4, 5", Cmd(75)}), 1, 1},
      {Program({Cmd(74) + " T, \"x\"", Cmd(75)}), 20, 1},
      // A member line that is not a declaration fails where the type is used.
      {Program({Cmd(74) + " T", "n = 1", Cmd(75), Cmd(21) + " t : T"}), 1, 4},
      // A type that contains itself could never be complete.
      {Program({Cmd(74) + " Node", Cmd(21) + " next : Node", Cmd(75), Cmd(21) + " n : Node"}), 47,
       4},
  };
  for (const Case& c : cases) ExpectStop(c.program, c.code, c.line);
}

TEST_F(DeclarationsTest, ConstantsAreAssignedAndReadOnly) {
  q.AutoDeclare = false;  // constants are created all the same
  // The leading zero makes 010 octal, hence 8. The comma inside the quotes must not split the
  // list, and 1.5 becomes a FLOAT, not a DOUBLE.
  RunClean(Program({Cmd(123) + " MAX = 010, NAME = \"a, b\", RATE = 1.5"}));
  EXPECT_EQ(TypeOf("MAX"), T_INT);
  EXPECT_EQ(NumberOf("MAX"), 8);
  EXPECT_EQ(TextOf("NAME"), "a, b");
  EXPECT_EQ(TypeOf("RATE"), T_FLOAT);
  for (const char* name : {"MAX", "NAME", "RATE"}) {
    ASSERT_NE(Must(name), nullptr);
    EXPECT_TRUE(Must(name)->ReadOnly) << name;
  }
}

TEST_F(DeclarationsTest, ConstantFailures) {
  struct Case {
    std::string program;
    int code;
    std::uint32_t line;
  };
  // Defining a constant again fails like an assignment to it, even with the same value. Without
  // any argument the command gives 56.
  const Case cases[] = {
      {Program({Cmd(123) + " MAX = 3", "MAX = 4"}), 58, 2},
      {Program({Cmd(123) + " MAX = 3", Cmd(123) + " MAX = 3"}), 58, 2},
      {Program({Cmd(123)}), 56, 1},
  };
  for (const Case& c : cases) ExpectStop(c.program, c.code, c.line);
  // The first failing argument ends the command.
  RunFailing(Program({Cmd(123) + " A = 1, B, C = 2"}), 1, 1);
  // B has no value and stops the command. A was created before that and stays, while C is never
  // reached.
  EXPECT_EQ(NumberOf("A"), 1);
  EXPECT_EQ(q.FindVariable("C"), nullptr);
}

TEST_F(DeclarationsTest, AllocatedObjectsAreNamedAfterTheirCount) {
  // The result is not assigned to anything, so the test picks it up from the system pointer.
  RunClean(Program({Cmd(216) + " INT, 1"}));
  Variable* one = q.SystemPointer->Target;
  ASSERT_NE(one, nullptr);
  EXPECT_STREQ(one->Name, "temp");
  EXPECT_EQ(one->Type, T_INT);
  // The pointer holds its object twice, as Target and as an address in its data cell. For a single
  // object the address is that of Data, for an array that of Base.
  EXPECT_EQ(ReadCell(q.SystemPointer->Data), Address(one->Data));

  RunClean(Program({Cmd(216) + " " + kIntToken + ", 5"}));
  Variable* five = q.SystemPointer->Target;
  ASSERT_NE(five, nullptr);
  EXPECT_STREQ(five->Name, "temp");  // declared as temp[5]
  EXPECT_EQ(five->Type, T_INT);
  EXPECT_EQ(five->Dims[0], 5);
  EXPECT_EQ(five->Count, 5u);
  EXPECT_EQ(ReadCell(q.SystemPointer->Data), Address(five->Base));
  // Objects belong to no scope; the engine keeps them until they are freed.
  EXPECT_EQ(q.FindVariable("temp"), nullptr);
  // The object of the first run is still linked, as a new run does not release it. New objects go
  // in at the front, so the list reads five, then one.
  EXPECT_EQ(q.AllocatedObjects.Next, five);
  EXPECT_EQ(five->Next, one);
  // Cleanup empties the list, so neither object may be read after this call.
  q.Cleanup();
  EXPECT_EQ(q.AllocatedObjects.Next, nullptr);
}

TEST_F(DeclarationsTest, PointerToAnAllocatedUserTypeObject) {
  // The object is an array of two, so index 1 is its last element. The # follows p to its target
  // before the index and the member are applied.
  RunClean(kPersonType + Program({
                             Cmd(21) + " p : POINTER",
                             "p = " + Cmd(216) + " Person, 2",
                             "#p[1].age = 30",
                         }));
  Variable* p = Must("p");
  ASSERT_NE(p, nullptr);
  Variable* object = p->Target;
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->Name, "temp");
  EXPECT_EQ(object->Dims[0], 2);
  EXPECT_EQ(object->Type, USER_0);
  EXPECT_EQ(ReadCell(p->Data), Address(object->Base));
  // The same path works when evaluated from outside the program, and element 0 keeps its default
  // age.
  EXPECT_EQ(NumberOf("#p[1].age"), 30);
  EXPECT_EQ(NumberOf("#p[0].age"), 0);
}

TEST_F(DeclarationsTest, AllocationEdgeCases) {
  // An unknown type is no error here, unlike in a declaration, where it stops with 55. The INT
  // comes first so that the system pointer has a target which the second command must clear.
  RunClean(Program({Cmd(216) + " INT, 1", Cmd(216) + " Nothing, 3"}));
  EXPECT_EQ(q.SystemPointer->Target, nullptr);  // a pointer result without target
  EXPECT_EQ(ReadCell(q.SystemPointer->Data), 0u);
  ASSERT_NE(q.AllocatedObjects.Next, nullptr);  // only the INT
  EXPECT_EQ(q.AllocatedObjects.Next->Next, nullptr);
  // A missing count gives 56, a count that is text gives 19.
  RunFailing(Program({Cmd(216) + " INT"}), 56, 1);
  RunFailing(Program({Cmd(216) + " INT, \"x\""}), 19, 1);
}

TEST_F(DeclarationsTest, FreeingAnObject) {
  RunClean(Program({
      Cmd(21) + " p : POINTER",
      "p = " + Cmd(216) + " STRING, 3",
      Cmd(217) + " p",
  }));
  Variable* p = Must("p");
  ASSERT_NE(p, nullptr);
  // Freeing resets both halves of p, the target and the address in its cell. The system pointer
  // must not keep the object either.
  EXPECT_EQ(p->Target, nullptr);
  EXPECT_EQ(ReadCell(p->Data), 0u);
  EXPECT_EQ(q.SystemPointer->Target, nullptr);
  EXPECT_EQ(q.AllocatedObjects.Next, nullptr);
}

TEST_F(DeclarationsTest, FreeingFailures) {
  // Only a pointer can be freed; an INT gives 14. The command takes one argument, so two give 56.
  ExpectStop(Program({Cmd(21) + " n : INT", Cmd(217) + " n"}), 14, 2);
  ExpectStop(Program({Cmd(217) + " a, b"}), 56, 1);
}

TEST_F(DeclarationsTest, DeletingVariables) {
  // b stands between the two deleted names and must survive.
  RunClean(Program({Cmd(21) + " a, b, c : INT", Cmd(25) + " a, c"}));
  EXPECT_EQ(q.FindVariable("a"), nullptr);
  EXPECT_EQ(q.FindVariable("c"), nullptr);
  EXPECT_NE(q.FindVariable("b"), nullptr);
}

TEST_F(DeclarationsTest, DeletingStopsAtTheFirstFailure) {
  // Names are handled from left to right: a is already gone when the unknown name stops the
  // command with 10, and c is not reached.
  RunFailing(Program({Cmd(21) + " a, c : INT", Cmd(25) + " a, nobody, c"}), 10, 2);
  EXPECT_EQ(q.FindVariable("a"), nullptr);
  EXPECT_NE(q.FindVariable("c"), nullptr);
}

TEST_F(DeclarationsTest, EngineVariablesCannotBeDeleted) {
  // Each name gets its own program, since the first refusal ends a run. The variable must still be
  // there afterwards.
  for (const char* name : {"SYSTEM_INT0", "SYSTEM_STRING0", "DECIMAL_PREC"}) {
    RunFailing(Program({Cmd(25) + " " + name}), 21, 1);
    EXPECT_NE(q.FindVariable(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace quarn
