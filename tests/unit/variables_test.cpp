// Variable creation, lookup with subscripts, members and dereference, deletion.
#include <cstring>
#include <string>

#include "program_text.h"
#include "instances.h"

namespace quarn {
namespace {

TEST_F(EngineTest, NamesIgnoreCaseAndKeepThirtyCharacters) {
  Variable* v = q.CreateVariable("abc", T_INT, true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(q.FindVariable("ABC"), v);
  std::string longName(40, 'n');
  Variable* l = q.CreateVariable(longName.c_str(), T_INT, true);
  ASSERT_NE(l, nullptr);
  // A longer name is cut without an error. Lookups cut the name in the same way, so the full 40
  // letters and the first 30 find the same variable, and names that differ only after the
  // thirtieth character are one name.
  EXPECT_EQ(std::strlen(l->Name), 30u);
  EXPECT_EQ(q.FindVariable(longName.substr(0, 30).c_str()), l);
  EXPECT_EQ(q.FindVariable(longName.c_str()), l);
}

TEST_F(EngineTest, CreationFailures) {
  ASSERT_NE(q.CreateVariable("a", T_INT, true), nullptr);
  struct Case {
    const char* text;
    int type;
    int code;
  };
  // "A" clashes with the existing "a" although the type differs: 9. An ISTRING needs a length: 44.
  // A dimension of 0 is refused in any place: 45. A missing bracket is a syntax error: 1.
  const Case cases[] = {
      {"A", T_DOUBLE, 9},    {"s", T_ISTRING, 44}, {"b[0]", T_INT, 45},
      {"c[2,0]", T_INT, 45}, {"d[3", T_INT, 1},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that a code left by the row before cannot pass for this one's.
    q.ErrorCode = 0;
    EXPECT_EQ(q.CreateVariable(c.text, c.type, true), nullptr) << c.text;
    EXPECT_EQ(q.ErrorCode, c.code) << c.text;
  }
  EXPECT_EQ(q.FindVariable("b"), nullptr);  // a failed creation leaves nothing behind
}

TEST_F(EngineTest, ShapesOfStrings) {
  Variable* s = q.CreateVariable("s", T_STRING, true);
  ASSERT_NE(s, nullptr);
  // A string without a size gets 255 bytes. It is kept as an array of single characters, which is
  // why the one dimension is also 255 and IsArray is set.
  EXPECT_EQ(s->Capacity, 255);
  EXPECT_EQ(s->Limit, 1);
  EXPECT_EQ(s->Dims[0], 255);
  EXPECT_TRUE(s->IsArray);
  EXPECT_EQ(s->Base, s->Data);

  Variable* f = q.CreateVariable("f[10]", T_ISTRING, true);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Type, T_STRING);
  // The length in brackets counts characters, and one byte is added for the closing zero: 10 + 1 =
  // 11. After creation the type is plain T_STRING, so later code does not meet T_ISTRING here.
  EXPECT_EQ(f->Capacity, 11);
  EXPECT_EQ(f->Count, 11u);

  Variable* a = q.CreateVariable("names[4]", T_STRING, true);
  ASSERT_NE(a, nullptr);
  // In an array of strings Limit is the size of one string and not 1: four strings of 255 bytes
  // take 1020, and element 2 starts at byte 510.
  EXPECT_EQ(a->Limit, 255);
  EXPECT_EQ(a->Count, 4u * 255u);
  ASSERT_EQ(q.FindVariable("names[2]"), a);
  EXPECT_EQ(a->Data, a->Base + 2 * 255);

  EXPECT_EQ(q.SystemString->Capacity, 65536);
  EXPECT_EQ(q.SystemString->Type, T_STRING);
}

TEST_F(EngineTest, SubscriptsOfASingleString) {
  Variable* s = q.CreateVariable("s", T_STRING, true);
  // A lookup with a subscript returns the same record and moves its Data and Capacity, so these
  // hold for the latest lookup only. One subscript selects a single character, hence capacity 1.
  ASSERT_EQ(q.FindVariable("s[0]"), s);
  EXPECT_EQ(s->Data, s->Base);
  EXPECT_EQ(s->Capacity, 1);
  // The second subscript turns the selection into the rest of the string from that place: 255 - 3
  // = 252 bytes remain.
  ASSERT_EQ(q.FindVariable("s[3,0]"), s);
  EXPECT_EQ(s->Data, s->Base + 3);
  EXPECT_EQ(s->Capacity, 252);
  // Looking up the plain name sets Data and Capacity back to the whole string. Without that, an
  // earlier subscript would still narrow later uses.
  ASSERT_EQ(q.FindVariable("s"), s);
  EXPECT_EQ(s->Data, s->Base);
  EXPECT_EQ(s->Capacity, 255);
}

TEST_F(EngineTest, ArrayElementsAndBounds) {
  Variable* a = q.CreateVariable("a[3,4]", T_INT, true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Count, 12u);
  ASSERT_EQ(q.FindVariable("a[2,1]"), a);
  // The first subscript runs fastest: in a[3,4] the element [2,1] is number 2 + 1 * 3 = 5, at four
  // bytes each.
  EXPECT_EQ(a->Data, a->Base + 5 * 4);
  Variable* c = q.CreateVariable("c[2,3,4]", T_WORD, true);
  ASSERT_EQ(q.FindVariable("c[1,2,3]"), c);
  // The same rule with three dimensions: 1 + (2 + 3 * 3) * 2 = 23, the last of 24 words, so it
  // starts at byte 46.
  EXPECT_EQ(c->Data, c->Base + (1 + (3 * 3 + 2) * 2) * 2);
  Variable* i = q.CreateVariable("i", T_INT, true);
  WriteCell(i->Data, 2);
  // A subscript may be a variable or a hexadecimal number, with a space before it: 2 + 3 * 3 = 11
  // is the last of the twelve elements.
  ASSERT_EQ(q.FindVariable("a[i, 0x3]"), a);
  EXPECT_EQ(a->Data, a->Base + (2 + 3 * 3) * 4);

  Variable* b = q.CreateVariable("b[3]", T_INT, true);
  ASSERT_NE(b, nullptr);
  // An index equal to the size, a negative one, one subscript too many, and a second subscript
  // past its own dimension all give the same code. Each dimension is checked by itself.
  for (const char* bad : {"b[3]", "b[-1]", "b[1,1]", "a[0,4]"}) {
    q.ErrorCode = 0;
    EXPECT_EQ(q.FindVariable(bad), nullptr) << bad;
    EXPECT_EQ(q.ErrorCode, 7) << bad;
  }
  q.ErrorCode = 0;
  EXPECT_EQ(q.FindVariable("b[1"), nullptr);
  EXPECT_EQ(q.ErrorCode, 1);
  // A DOUBLE is no valid subscript, and the type decides: the code is 14, not the 7 of a wrong
  // index.
  q.CreateVariable("d", T_DOUBLE, true);
  q.ErrorCode = 0;
  EXPECT_EQ(q.FindVariable("b[d]"), nullptr);
  EXPECT_EQ(q.ErrorCode, 14);
}

TEST_F(EngineTest, MissingVariableGivesCode10) {
  EXPECT_EQ(q.FindVariable("nobody"), nullptr);
  EXPECT_EQ(q.ErrorCode, 10);
}

TEST_F(EngineTest, BuiltinsAreFoundAndCannotBeDeleted) {
  Variable* prec = q.FindVariable("decimal_prec");
  // The built-in variables are members of the engine and not records of their own, so the lookup
  // gives the member's address. They must not be freed, and deletion refuses them with code 21.
  ASSERT_EQ(prec, &q.DecimalPrec);
  EXPECT_EQ(q.FindVariable("SYSTEM_STDOUT0"), &q.StdOut);
  EXPECT_EQ(q.DeleteVariable("SYSTEM_STDIN0"), nullptr);
  EXPECT_EQ(q.ErrorCode, 21);
}

TEST_F(EngineTest, DeleteUnlinksTheVariable) {
  Variable* a = q.CreateVariable("a", T_INT, true);
  Variable* b = q.CreateVariable("b", T_INT, true);
  q.CreateVariable("c", T_INT, true);
  // Deletion returns the record before the deleted one, so that code walking the chain has a place
  // to go on from.
  EXPECT_EQ(q.DeleteVariable("b"), a);
  EXPECT_EQ(q.FindVariable("b"), nullptr);
  ASSERT_NE(q.FindVariable("c"), nullptr);
  // The back link must skip the deleted record as well, or c would go on pointing at freed memory.
  EXPECT_EQ(q.FindVariable("c")->Prev, a);
  (void)b;
}

TEST_F(EngineTest, PointerDereference) {
  Variable* target = q.CreateVariable("n", T_INT, true);
  Variable* p = q.CreateVariable("p", T_POINTER, true);
  p->Target = target;
  // The # sign follows the pointer to its target; the plain name gives the pointer variable
  // itself.
  EXPECT_EQ(q.FindVariable("#p"), target);
  EXPECT_EQ(q.FindVariable("p"), p);
}

// A user type instance with a STRING member "name" and an INT member "age".
Variable* MakeInstance(Quarn& q) {
  // The empty record is only the head of the chain: passing it to CreateVariable puts the members
  // behind it and not among the engine's variables. The tests below rely on the order, with "name"
  // at head->Next and "age" after it.
  Variable* head = NewVariableRecord();
  q.CreateVariable("name", T_STRING, true, head);
  q.CreateVariable("age", T_INT, true, head);
  return head;
}

TEST_F(EngineTest, MembersOfUserTypeInstances) {
  Variable* people = q.CreateVariable("people[2]", USER_0, true);
  ASSERT_NE(people, nullptr);
  // An element of a user type is a four-byte cell with the address of its instance, so every
  // element needs an instance before a member can be looked up.
  for (int i = 0; i < 2; ++i) SetCellPointer(people->Base + i * 4, MakeInstance(q));
  Variable* age1 = q.FindVariable("people[1].age");
  ASSERT_NE(age1, nullptr);
  WriteCell(age1->Data, 41);
  Variable* age0 = q.FindVariable("people[0].AGE");
  ASSERT_NE(age0, nullptr);
  EXPECT_NE(age0, age1);
  // Writing to one element's member must leave the other's at 0, which shows that the path goes
  // through the subscript to separate chains.
  EXPECT_EQ(ReadCell(age0->Data), 0u);
  EXPECT_EQ(ReadCell(q.FindVariable("people[1].age")->Data), 41u);

  Variable* plain = q.CreateVariable("plain", T_INT, true);
  // On a variable that is no user type the part after the dot is ignored, and the lookup gives the
  // variable itself without an error.
  EXPECT_EQ(q.FindVariable("plain.x"), plain);
  EXPECT_NE(q.DeleteVariable(people), nullptr);
  EXPECT_EQ(q.FindVariable("people"), nullptr);
}

TEST_F(EngineTest, FlatLayoutRoundTrips) {
  Variable* a = MakeInstance(q);
  Variable* b = MakeInstance(q);
  // The flat form has no padding: 255 bytes for the name and four for the age directly behind it,
  // 259 in all.
  EXPECT_EQ(InstanceSize(a), 255u + 4u);
  std::strcpy(reinterpret_cast<char*>(a->Next->Data), "Ada");
  WriteCell(a->Next->Next->Data, 36);
  std::uint8_t bytes[259] = {};
  // Both directions return the address just after the last byte used, so that several instances
  // can be handled in a row.
  EXPECT_EQ(PackInstance(bytes, a), bytes + 259);
  EXPECT_STREQ(reinterpret_cast<char*>(bytes), "Ada");
  EXPECT_EQ(ReadCell(bytes + 255), 36u);
  EXPECT_EQ(UnpackInstance(bytes, b), bytes + 259);
  EXPECT_STREQ(reinterpret_cast<char*>(b->Next->Data), "Ada");
  EXPECT_EQ(ReadCell(b->Next->Next->Data), 36u);
  // These instances hang on no variable of the engine, so the test has to free them itself.
  q.FreeChain(a, false);
  q.FreeChain(b, false);
}

TEST_F(EngineTest, CopyInstanceNeedsEqualShapes) {
  Variable* a = MakeInstance(q);
  Variable* b = MakeInstance(q);
  std::strcpy(reinterpret_cast<char*>(a->Next->Data), "Bo");
  WriteCell(a->Next->Next->Data, 7);
  // The destination comes first, the source second.
  ASSERT_TRUE(q.CopyInstance(b, a));
  EXPECT_STREQ(reinterpret_cast<char*>(b->Next->Data), "Bo");
  EXPECT_EQ(ReadCell(b->Next->Next->Data), 7u);
  // This instance lacks the second member, so the shapes differ and the copy is refused with code
  // 11 instead of filling just the members that match.
  Variable* other = NewVariableRecord();
  q.CreateVariable("name", T_STRING, true, other);
  EXPECT_FALSE(q.CopyInstance(b, other));
  EXPECT_EQ(q.ErrorCode, 11);
  for (Variable* head : {a, b, other}) q.FreeChain(head, false);
}

TEST_F(EngineTest, GlobalsAreFoundFromInsideACall) {
  Variable* g = q.CreateVariable("g", T_INT, true);
  // Enter a call scope the way a subroutine call does: save the globals, start empty.
  q.ScopeStack.push_back(q.DecimalPrec.Next);
  // DecimalPrec.Next is where the chain of created variables starts. It has to be saved on the
  // stack before it is cleared, or the globals could no longer be reached.
  q.DecimalPrec.Next = nullptr;
  Variable* local = q.CreateVariable("local", T_INT, true);
  // The current chain no longer holds g, so it is found through the saved one on the scope stack.
  EXPECT_EQ(q.FindVariable("g"), g);
  EXPECT_EQ(q.FindVariable("local"), local);
  EXPECT_EQ(q.FindVariable("g", &q.StdOut), nullptr);  // an explicit chain has no fallback
  q.Cleanup();  // frees the locals and re-attaches the globals
  EXPECT_TRUE(q.ScopeStack.empty());
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

TEST_F(EngineTest, FileMembersAreNotCopied) {
  Variable* a = NewVariableRecord();
  Variable* b = NewVariableRecord();
  q.CreateVariable("log", T_FILE, true, a);
  q.CreateVariable("log", T_FILE, true, b);
  // The shapes are equal here, and the FILE member alone causes the refusal. Deleting a file
  // variable closes its stream, so two variables with the same stream would both close it.
  EXPECT_FALSE(q.CopyInstance(b, a));
  EXPECT_EQ(q.ErrorCode, 11);
  q.FreeChain(a, false);
  q.FreeChain(b, false);
}

TEST_F(EngineTest, DeletingAFileVariableClosesItsStream) {
  const char* path = "quarn_delete_test.tmp";
  ASSERT_TRUE(RunImage(Program({Cmd(21) + " f : FILE", Cmd(14) + " f, \"" + path + "\", \"W\""})));
  Variable* f = q.FindVariable("f");
  ASSERT_NE(f, nullptr);
  // Makes sure that the stream was really opened; otherwise the removal below would succeed
  // without showing anything about closing.
  ASSERT_NE(ReadCell(f->Data), 0u);
  q.DeleteVariable(f);
  // Only a closed file can be removed while the process runs.
  EXPECT_EQ(std::remove(path), 0);
}

TEST_F(EngineTest, ResultVariablesCannotBeDeleted) {
  // The variables that commands leave their results in are protected like the built-in ones, with
  // the same code 21.
  for (const char* name : {"SYSTEM_INT0", "SYSTEM_STRING0", "SYSTEM_POINTER0"}) {
    q.ErrorCode = 0;
    EXPECT_EQ(q.DeleteVariable(name), nullptr) << name;
    EXPECT_EQ(q.ErrorCode, 21) << name;
  }
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

// Cleanup in the middle of nested calls releases what every call's locals hold.
TEST_F(EngineTest, CleanupInsideNestedCallsClosesEveryCallsFiles) {
  const char* path = "quarn_nested_scope.tmp";
  ASSERT_TRUE(RunImage(Program({Cmd(22)})));
  q.ScopeStack.push_back(q.DecimalPrec.Next);  // first call: the globals wait
  // The start of the chain is empty from here, so the program below creates f as a local of the
  // first call.
  q.DecimalPrec.Next = nullptr;
  ASSERT_TRUE(RunImage(Program({Cmd(21) + " f : FILE", Cmd(14) + " f, \"" + path + "\", \"W\""})));
  q.ScopeStack.push_back(q.DecimalPrec.Next);  // second call: the first call's locals wait
  // Now f can be reached through the scope stack only. Cleanup has to go through every saved
  // chain, since freeing the current one would release "inner" and leave the file open.
  q.DecimalPrec.Next = nullptr;
  q.CreateVariable("inner", T_INT, true);
  q.Cleanup();
  // Windows does not remove a file that is still open, so success proves that the outer call's
  // stream was closed.
  EXPECT_EQ(std::remove(path), 0);
  EXPECT_TRUE(q.ScopeStack.empty());
}

}  // namespace
}  // namespace quarn

namespace quarn {
namespace {

TEST_F(EngineTest, UnpackingNeverWritesObjectCells) {
  Variable* head = NewVariableRecord();
  q.CreateVariable("n", T_INT, true, head);
  q.CreateVariable("log", T_FILE, true, head);
  q.CreateVariable("m", T_INT, true, head);
  // Three cells of four bytes: the FILE member takes up its place in the flat form although its
  // contents are not restored.
  ASSERT_EQ(InstanceSize(head), 12u);
  const std::uint8_t bytes[12] = {1, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE, 3, 0, 0, 0};
  // The four bytes of the FILE member are skipped but still counted. Otherwise "m" would be read
  // from offset 4 and not from offset 8.
  EXPECT_EQ(UnpackInstance(bytes, head), bytes + 12);
  EXPECT_EQ(ReadCell(head->Next->Data), 1u);
  EXPECT_EQ(ReadCell(head->Next->Next->Data), 0u);  // no stream made of raw bytes
  EXPECT_EQ(ReadCell(head->Next->Next->Next->Data), 3u);
  q.FreeChain(head, false);
}

}  // namespace
}  // namespace quarn
