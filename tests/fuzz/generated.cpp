// Generated programs: well-formed images that go to the engine's limits and past them.
// Every template takes its sizes from the edges of a limit, so that a run meets the limit
// itself, one below and one above.
#include <string>
#include <vector>

#include "sources.h"

namespace quarnfuzz {
namespace {

// An image under construction: one statement per line, CR LF endings.
class Program {
 public:
  // Writes the token of a command code, a space and the arguments; the space is left out when
  // there are none. Returning the object lets several statements be chained in program order.
  Program& Line(int code, const std::string& arguments = "") {
    text_ += CommandToken(code);
    if (!arguments.empty()) text_ += " " + arguments;
    text_ += "\r\n";
    return *this;
  }
  // For statements that do not begin with a command token, such as "n = 0", or that already
  // contain theirs.
  Program& Raw(const std::string& line) {
    text_ += line + "\r\n";
    return *this;
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The form used inside expressions: token, opening bracket, arguments, closing bracket, with no
// space between. The result can itself be an argument of another Call.
std::string Call(int code, const std::string& arguments) {
  return CommandToken(code) + "(" + arguments + ")";
}

// Does not treat quotes inside the text, so callers pass text without any.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A value within two of the edge. A negative offset becomes a huge unsigned number, but the
// addition wraps round: 25 and -2 give 23. The edge must be at least 2, or the result itself would
// wrap.
std::size_t Near(Random& random, std::size_t edge) {
  return edge + static_cast<std::size_t>(random.Between(-2, 2));
}

// A type added here reaches FileContents, ConsoleInput, ExtremeArrays and MemoryBlocks, which all
// pick from this table. UnfilledParameters has a list of its own.
const char* const kTypes[] = {"STRING",  "CHAR", "INT",    "FLOAT",   "MEMORY", "FILE",   "BFILE",
                              "ISTRING", "WORD", "DOUBLE", "POINTER", "INT64",  "UINT64", "UINT"};

// Subroutine recursion around the 2048 active calls that the control stack holds.
std::string DeepRecursion(Random& random) {
  Program p;
  p.Line(83, "deep(n:INT)").Line(13, "skip").Line(23, "deep");
  p.Line(6, "n=0 " + CommandToken(218) + " " + CommandToken(45) + " 0");
  p.Line(45, "deep(n-1)+1").Line(23, "skip");
  // deep(n) calls itself with n-1 down to 0, so deep(2047) has 2048 calls active at its deepest
  // and deep(2048) has one more.
  p.Line(0, "deep(" + std::to_string(random.Pick({2046, 2047, 2048, 2049, 5000})) + ")");
  return p.Text();
}

// Blocks nested or left open around the 4096 entries of the control stack.
std::string DeepBlocks(Random& random) {
  Program p;
  std::size_t depth = Near(random, random.Pick({2048, 4096}));
  // One kind of block is used for the whole program, so that the closing loop below can write the
  // matching command.
  int kind = static_cast<int>(random.Below(4));
  for (std::size_t i = 0; i < depth; ++i) {
    // The names repeat after i49, so depth grows without thousands of different variables.
    if (kind == 0)
      p.Line(2, "i" + std::to_string(i % 50) + ",1,1,1");
    else if (kind == 1)
      p.Line(4, "1");
    else if (kind == 2)
      p.Line(78);
    else
      p.Line(41, "1").Line(42, "1");
  }
  // Half of the programs close every block they opened, one closing line per level; the others
  // reach the end of the program with all of them open.
  bool close = random.OneIn(2);
  for (std::size_t i = 0; close && i < depth; ++i) {
    if (kind == 0)
      p.Line(3);
    else if (kind == 1)
      p.Line(22);
    else if (kind == 2)
      p.Line(79, "1");
    else
      p.Line(43);
  }
  return p.Text();
}

// A loop that leaves its block by a jump every time: the markers pile up.
std::string LeakingLoop(Random& random) {
  Program p;
  p.Raw("n = 0").Line(23, "again").Raw("n = n + 1");
  // The test stands before the opening command, so a bound of 4095 ends the loop on pass 4096 with
  // 4095 blocks left open.
  p.Line(6, "n>" + std::to_string(random.Pick({4095, 4096, 4097, 100000})) + " " +
                CommandToken(218) + " " + CommandToken(22));
  // The command and its argument are drawn separately, so either command appears both with and
  // without one.
  p.Line(random.OneIn(2) ? 4 : 78, random.OneIn(2) ? "1" : "").Line(13, "again");
  return p.Text();
}

// Arguments around 25 slots of 255 characters.
std::string WideArguments(Random& random) {
  std::size_t count = Near(random, 25), length = random.Pick({253, 254, 255, 256, 300});
  // The two quotes count towards the length: 255 means 253 letters between them.
  std::string text = Quoted(std::string(length - 2, 'a'));
  std::string list;
  for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + text;
  Program p;
  int code = random.Pick({0, 64, 215, 20, 21, 123, 17});
  // Some codes need a statement of their own form around the list: an assignment, a file variable
  // as first argument or a declaration. The others take the list as it is.
  if (code == 20)
    p.Raw("s = " + list);
  else if (code == 17)
    p.Line(21, "f:FILE").Line(14, "f,\"w.txt\",\"W\"").Line(17, "f," + list);
  else if (code == 21)
    p.Line(21, "v" + list.substr(0, 200) + ":INT");
  else
    p.Line(code, list);
  // Whatever code was picked, the same list also goes through two function calls, so every program
  // of this template tests argument lists inside brackets.
  p.Line(0, Call(64, list)).Line(0, Call(215, list));
  return p.Text();
}

// Expressions around 14 operators per level, 28 and 29 slots and 1023 characters.
std::string ExtremeExpression(Random& random) {
  std::string e;
  switch (random.Below(4)) {
    // A chain of n ones has n-1 operators, so aiming at 15 terms puts the operators around 14.
    case 0:
      for (std::size_t i = 0, n = Near(random, 15); i < n; ++i)
        e += (i ? "+" : "") + std::string("1");
      break;
    // Each bracketed group is followed by an operator, and the operand added after the loop
    // completes the last one; without it the expression would break off.
    case 1:
      for (std::size_t i = 0, n = Near(random, 29); i < n; ++i) e += "(\"s\")+";
      e += "\"e\"";
      break;
    case 2:
      for (std::size_t i = 0, n = Near(random, 29); i < n; ++i) e += "(" + std::to_string(i) + ")*";
      e += "1";
      break;
    default:
      // The loop draws a new bound on every pass. As the length starts at 1 and grows by 2, it
      // ends at 1021, 1023 or 1025 characters.
      e = "1";
      while (e.size() < Near(random, 1023)) e += "+1";
  }
  Program p;
  // The same expression is used as an assigned value, as a command's argument and as a condition,
  // because each place may evaluate it differently.
  p.Raw("x = " + e).Line(0, e).Line(6, e + " " + CommandToken(218) + " " + CommandToken(0) + " 1");
  return p.Text();
}

// Strings of every capacity filled past their end, fixed-size strings, and the functions
// that write into SYSTEM_STRING0 and the join buffer.
std::string StringCapacities(Random& random) {
  // Capacity and count are drawn independently, so a text can be far shorter than its target, fit
  // it exactly or go far past it.
  std::size_t capacity = random.Pick({1, 2, 3, 254, 255, 256, 32767, 65535, 65536});
  std::size_t count = random.Pick({0, 1, 254, 255, 256, 32766, 32767, 32768, 65534, 65535, 65536});
  Program p;
  p.Line(21, "s[" + std::to_string(capacity) + "]:STRING");
  p.Line(21, "t:STRING").Line(21, "fixed[" + std::to_string(capacity) + "]:ISTRING");
  p.Raw("s = " + Call(81, std::to_string(count) + ",\"x\""));
  p.Raw("t = " + Call(82, std::to_string(count)));
  p.Raw("fixed = s");
  // The target is also a source here and in the next line, so the engine must not overwrite s
  // while it still reads from it.
  p.Raw("s = s + s + t");
  p.Raw("s = " + Call(64, "s,s,s,t,s,s,s,s,s"));
  p.Raw("t = " + Call(61, "s," + std::to_string(count) + "," + std::to_string(count)));
  p.Raw("t = " + Call(62, "s,-1")).Raw("t = " + Call(63, "s," + std::to_string(count)));
  p.Line(204, "s,1," + std::to_string(count) + ",t");
  p.Line(204, "fixed," + std::to_string(count) + ",3,\"abc\"");
  p.Raw("t = " + Call(215, "s,1,2,3")).Raw("t = " + Call(87, "1,s,t"));
  p.Line(0, Call(65, "s") + ",").Line(0, Call(65, "fixed")).Line(0, "s,s,s,t,fixed");
  return p.Text();
}

// Print lines whose text goes past the 65,535-byte print buffer.
std::string LongPrint(Random& random) {
  Program p;
  // With pieces of 32767 characters, two make 65534 and just stay within the buffer, while a third
  // goes past it. Pieces of 255 stay below it even when 24 are joined.
  std::string piece = Call(81, std::to_string(random.Pick({255, 32767, 65535})) + ",\"p\"");
  std::string list;
  for (std::size_t i = 0, n = random.Between(1, 24); i < n; ++i) list += (i ? "," : "") + piece;
  p.Line(0, list).Line(0, "SYSTEM_STRING0,SYSTEM_STRING0,1.5,SYSTEM_STRING0");
  // The same list also goes to a file, as that output may be put together in another way than a
  // print line.
  p.Line(21, "f:FILE").Line(14, "f,\"p.txt\",\"W\"").Line(17, "f," + list).Line(15, "f");
  return p.Text();
}

// Files of any content read back into targets of every type and size.
std::string FileContents(Random& random) {
  Program p;
  std::string type = random.Pick(kTypes);
  // Empty half of the time, which declares v without a size; otherwise it reads like "[255]".
  std::string size =
      random.OneIn(2) ? "" : "[" + std::to_string(random.Pick({1, 2, 3, 255, 256})) + "]";
  p.Line(21, "f:FILE").Line(21, "b:BFILE").Line(21, "v" + size + ":" + type);
  p.Line(14, "f,\"in.txt\",\"W\"");
  // The lengths lie around 255 and, with 70000, past 65535. The inner call takes a number from 0
  // to 255, so the repeated text is not limited to printable characters.
  p.Line(17, "f," + Call(81, std::to_string(random.Pick({1, 254, 255, 256, 5000, 70000})) + "," +
                                 Call(69, std::to_string(random.Below(256)))));
  p.Line(15, "f").Line(14, "f,\"in.txt\",\"R\"");
  // Reads into v again and again until SYSTEM_INT0 is no longer 0, so a long file fills the same
  // target many times.
  p.Line(4, "1").Line(16, "f,v").Line(
      6, "SYSTEM_INT0<>0 " + CommandToken(218) + " " + CommandToken(22));
  p.Line(5);
  // Opens the same file a second time through the BFILE variable, and so hands v the same bytes by
  // another path. The numbers passed after it start below zero and go well past what a short file
  // holds.
  p.Line(14, "b,\"in.txt\",\"R\"")
      .Line(16, "b,v")
      .Line(118, "b," + std::to_string(random.Between(-1, 4)) + ",v");
  p.Line(119, "b," + std::to_string(random.Between(-1, 70000)) + ",v")
      .Line(117, "b," + std::to_string(random.Between(-5, 100000)));
  return p.Text();
}

// Console input of any content, into targets of every type.
std::string ConsoleInput(Random& random) {
  Program p;
  std::string type = random.Pick(kTypes);
  std::string size =
      random.OneIn(2) ? "" : "[" + std::to_string(random.Pick({1, 2, 255, 256})) + "]";
  p.Line(21, "v" + size + ":" + type);
  // The program only asks for input; what it gets is the standard input that comes with the
  // sample. Eight requests let a short input run out on the way.
  for (int i = 0; i < 8; ++i) p.Line(1, random.OneIn(2) ? "v" : "\"?\",v").Line(0, "v");
  return p.Text();
}

// Arrays with extents and subscripts at the edges of 32 bits and of 1 GiB.
std::string ExtremeArrays(Random& random) {
  Program p;
  // Draws anew at each call, so the dimensions of one array differ.
  auto extent = [&] {
    // With elements of four bytes, 268435456 of them are exactly 1 GiB and one more goes past it.
    // Two extents of 65536 multiply to 4294967296, which no longer fits in 32 bits.
    return std::to_string(random.Pick({1, 2, 65536, 268435456, 268435457, 1073741824, 2147483647}));
  };
  std::string dims = extent();
  for (int d = static_cast<int>(random.Below(3)); d > 0; --d) dims += "," + extent();
  p.Line(21, "a[" + dims + "]:" + random.Pick(kTypes));
  // One subscript serves for writing, for reading and twice in the form with two dimensions, which
  // need not match the declared number of dimensions.
  std::string sub = std::to_string(random.Pick({-1, 0, 1, 2, 65535, 65536, 2147483647}));
  p.Raw("a[" + sub + "] = 1").Line(0, "a[" + sub + "]").Line(0, "a[" + sub + "," + sub + "]");
  p.Line(25, "a");
  return p.Text();
}

// Memory blocks of extreme sizes and element numbers.
std::string MemoryBlocks(Random& random) {
  Program p;
  // Drawn separately for each place. A pair such as 65536 and 65536 multiplies to 2 to the power
  // of 32, which leaves 0 in 32 bits.
  auto number = [&] {
    return std::to_string(random.Pick({-1, 0, 1, 2, 65536, 1073741824, 2147483647}));
  };
  p.Line(21, "m:MEMORY").Line(21, std::string("v:") + random.Pick(kTypes));
  p.Line(142, "m," + number() + "," + number());
  p.Line(145, "m," + number() + ",v," + number()).Line(144, "m," + number() + ",v");
  // Repeats 142 on the m that was used before, and uses m once more after 143, so the engine also
  // meets a variable whose state has changed in between.
  p.Line(142, "m," + number() + "," + number()).Line(143, "m").Line(144, "m,1,v");
  return p.Text();
}

// User types nested deeply, instances and their copies.
std::string NestedTypes(Random& random) {
  Program p;
  std::size_t depth = random.Between(1, 40);
  p.Line(74, "T0").Line(21, "x:INT").Line(21, "s:STRING").Line(75);
  // Each type holds one to three of the type before, so the parts multiply: three levels of three
  // make 27 T0 in a single variable, and depths near 40 go far beyond any memory.
  for (std::size_t i = 1; i <= depth; ++i)
    p.Line(74, "T" + std::to_string(i))
        .Line(21, "m[" + std::to_string(random.Between(1, 3)) + "]:T" + std::to_string(i - 1))
        .Line(75);
  std::string top = "T" + std::to_string(depth);
  // The path in the last statement fits a depth of 2, where a.m[0] is a T1 and a.m[0].m[1] a T0.
  // At other depths it names a member that is not there.
  p.Line(21, "a,b:" + top).Raw("a = b").Line(0, "a.m[0].m[1].x");
  p.Line(21, "p:POINTER")
      .Raw("p = " + Call(216, top + "," + std::to_string(random.Pick({1, 2, 100000, 2147483647}))));
  // The second time p has already been through the same command.
  p.Line(217, "p").Line(217, "p");
  return p.Text();
}

// Labels, jumps and selections with names at the edges of the 30-character limit.
std::string Names(Random& random) {
  Program p;
  std::string name(random.Pick({29, 30, 31, 200, 255}), 'n');
  // Uses one name as label, variable and part of a longer name. From 30 characters on, name and
  // name + "x" would become the same if they were cut after 30.
  p.Line(23, name).Raw(name + " = 1").Line(21, name + "x:INT").Line(41, name);
  p.Line(42, "1," + name).Line(0, name).Line(52).Line(43);
  p.Line(155, Quoted(name) + ",1").Line(0, "@" + name + "+1").Line(25, name);
  return p.Text();
}

// The wait command with a condition that does not become true by itself.
std::string Waits(Random&) {
  Program p;
  // Nothing in the program changes n after this, so the run lasts until it is stopped from
  // outside, as by the time limit.
  p.Raw("n = 0").Line(187, "n>0");
  return p.Text();
}

// Subroutines called with fewer arguments than parameters: a parameter without an argument
// has no storage, and every command that reads or writes it must notice.
std::string UnfilledParameters(Random& random) {
  // "P" is the user type that the program declares in its first lines; the others are built in.
  static const char* const kParamTypes[] = {"STRING",  "INT",   "DOUBLE", "MEMORY", "FILE", "BFILE",
                                            "POINTER", "INT64", "WORD",   "P",      "UINT"};
  std::string type = random.Pick(kParamTypes);
  // Gives a statement as text without its line end, so that it can stand in the table and be
  // written with Raw.
  auto c = [](int code, const std::string& arguments) {
    return CommandToken(code) + " " + arguments;
  };
  // Each entry uses the parameter u in one way, whatever its type is, so many pairs do not fit and
  // must be refused by the engine. The other names, x, f, b, m and t, are those the rest of the
  // program declares, so u is the only operand without storage.
  const std::vector<std::string> uses = {c(0, "u"),
                                         c(0, "u + u"),
                                         c(0, "u = u"),
                                         "x = u",
                                         "u = x",
                                         "u = \"text\"",
                                         c(1, "u"),
                                         c(0, Call(65, "u")),
                                         c(0, Call(61, "u, 1, 2")),
                                         c(204, "u, 1, 3, \"abc\""),
                                         c(16, "f, u"),
                                         c(17, "f, u"),
                                         c(16, "b, u"),
                                         c(17, "b, u"),
                                         c(118, "b, 1, u"),
                                         c(119, "b, 1, u"),
                                         c(145, "m, 1, u"),
                                         c(144, "m, 1, u"),
                                         c(142, "u, 4, 4"),
                                         c(143, "u"),
                                         c(16, "u, x"),
                                         c(17, "u, x"),
                                         c(14, "u, \"fz.txt\", \"R\""),
                                         c(15, "u"),
                                         c(217, "u"),
                                         c(213, "u"),
                                         c(0, "#u"),
                                         c(44, "t, u"),
                                         c(0, "u.x"),
                                         "u.x = 1",
                                         c(0, "u[1]"),
                                         "u[2] = 1",
                                         c(25, "u"),
                                         c(240, "u, \"RCDATA\", u"),
                                         c(0, Call(214, "u")),
                                         c(0, Call(87, "1, u, u"))};
  Program p;
  p.Line(74, "P").Line(21, "x:INT").Line(75);
  p.Line(83, "t(u : " + type + ", v : INT)").Line(13, "main").Line(23, "t");
  // Several uses in one body matter, because an earlier statement may change what a later one
  // finds in u.
  for (int i = static_cast<int>(random.Between(1, 5)); i > 0; --i) p.Raw(random.Pick(uses));
  p.Line(45).Line(23, "main");
  // These lines run before t is called, so that the files are open and m is set up when the body
  // uses them.
  p.Line(21, "x:INT").Line(21, "f:FILE").Line(21, "b:BFILE").Line(21, "m:MEMORY");
  p.Line(14, "f,\"fz.txt\",\"W\"").Line(17, "f,\"line\"").Line(15, "f");
  p.Line(14, "f,\"fz.txt\",\"R\"").Line(14, "b,\"fz.txt\",\"R\"").Line(142, "m,4,4");
  // Names t without arguments, which leaves both u and v unfilled. The text after it shows in the
  // output whether the program went on past the call.
  p.Line(44, "t").Line(0, "\"after\"");
  return p.Text();
}

// Nested calls of the string, conversion and math functions with arguments at the edges:
// texts of every length up to SYSTEM_STRING0's, counts and positions of every sign.
class CallSoup {
 public:
  // Keeps a reference, so the random state must outlive the object and advances with every choice
  // made here.
  explicit CallSoup(Random& random) : random_(random) {}

  // Text and Number call each other, each time with a depth one lower, and at 0 they return a
  // leaf. That bounds the nesting; a leaf is also chosen at random before that, so the branches
  // have different lengths.
  std::string Text(int depth) {
    if (depth <= 0 || random_.OneIn(3)) return TextLeaf();
    switch (random_.Below(12)) {
      case 0:
        return Call(61, Text(depth - 1) + "," + Number(depth - 1) + "," + Number(depth - 1));
      case 1:
        return Call(random_.OneIn(2) ? 62 : 63, Text(depth - 1) + "," + Number(depth - 1));
      case 2:
        return Call(64, Text(depth - 1) + "," + Text(depth - 1) + "," + Text(depth - 1));
      case 3:
        return Call(random_.Pick({84, 85, 121, 122}), Text(depth - 1));
      case 4:
        return Call(81, Number(depth - 1) + "," + Text(depth - 1));
      case 5:
        return Call(82, Number(depth - 1));
      case 6:
        return Call(random_.Pick({53, 69, 80}), Number(depth - 1));
      case 7:
        return Call(215, Text(depth - 1) + "," + Number(depth - 1) + "," + Text(depth - 1));
      case 8:
        return Call(70, Text(depth - 1));
      case 9:
        // Written without brackets, so how the parts group is left to the engine when this stands
        // inside a longer expression.
        return Text(depth - 1) + "+" + Text(depth - 1);
      case 10:
        return "(" + Text(depth - 1) + ")";
      default:
        return CommandToken(random_.Pick({71, 171}));
    }
  }

  std::string Number(int depth) {
    if (depth <= 0 || random_.OneIn(3)) return NumberLeaf();
    switch (random_.Below(8)) {
      case 0:
        return Call(random_.Pick({65, 68, 73}), Text(depth - 1));
      case 1:
        return Call(87, Number(depth - 1) + "," + Text(depth - 1) + "," + Text(depth - 1));
      case 2:
        // Draws from a whole range of codes, so a change to the numbering in that range changes
        // which functions are tested here.
        return Call(static_cast<int>(random_.Between(95, 113)), Number(depth - 1));
      case 3:
        return Call(random_.Pick({154, 106}), Number(depth - 1));
      case 4:
        return Call(89, Number(depth - 1) + "," + Number(depth - 1) + "," + Number(depth - 1));
      case 5:
        return Number(depth - 1) +
               random_.Pick({"+", "-", "*", "/", "%", "^", "&", "|", "||", "<>"}) +
               Number(depth - 1);
      case 6:
        return "(" + Number(depth - 1) + ")";
      default:
        // The operand may begin with a minus sign itself, which gives texts like "--1".
        return "-" + Number(depth - 1);
    }
  }

 private:
  std::string TextLeaf() {
    // The values 3 and 4 both lead to the default case, so a quoted text is twice as likely as
    // each of the others. Its length can be 0, which gives an empty pair of quotes.
    switch (random_.Below(5)) {
      case 0:
        return "s";
      case 1:
        return "SYSTEM_STRING0";
      case 2:
        return Call(81, std::to_string(random_.Pick({254, 255, 256, 32767, 65534, 65535, 65536})) +
                            ",\"w\"");
      default:
        return Quoted(std::string(random_.Pick({0, 1, 2, 30, 200}), random_.OneIn(2) ? '#' : 'y'));
    }
  }
  std::string NumberLeaf() {
    // Edges of 8, 16 and 32 bits, signed and unsigned, a value far beyond any integer type, a
    // fraction, and the variable n that FunctionSoup declares.
    static const char* const kNumbers[] = {
        "0",     "1",          "-1",          "2",          "255",   "256", "65535",
        "65536", "2147483647", "-2147483648", "4294967295", "1e300", "0.5", "n"};
    return random_.Pick(kNumbers);
  }
  Random& random_;
};

std::string FunctionSoup(Random& random) {
  CallSoup soup(random);
  Program p;
  // The names s and n are fixed by the leaves of CallSoup; renaming them here would leave the
  // expressions with undeclared variables.
  p.Line(21, "s[" + std::to_string(random.Pick({1, 2, 255, 256, 65535})) + "]:STRING");
  p.Line(21, "n:" + std::string(random.Pick({"INT", "DOUBLE", "INT64", "CHAR", "WORD"})));
  p.Line(37, std::to_string(random.Pick({-1, 0, 2, 17, 100, 1000, 65535, 2147483647})));
  // The statements share s and n, so a later one works on what an earlier one stored, such as a
  // string already filled to its capacity.
  for (int i = static_cast<int>(random.Between(1, 6)); i > 0; --i) {
    switch (random.Below(4)) {
      case 0:
        p.Line(0, soup.Text(4) + "," + soup.Number(3));
        break;
      case 1:
        p.Raw("s = " + soup.Text(4));
        break;
      case 2:
        p.Raw("n = " + soup.Number(4));
        break;
      default:
        p.Line(204, "s," + soup.Number(2) + "," + soup.Number(2) + "," + soup.Text(2));
    }
  }
  return p.Text();
}

}  // namespace

// The single entry point of these templates: picks one and lets it draw the rest from the same
// random state, so an equal state gives an equal program.
std::string GeneratedProgram(Random& random) {
  using Template = std::string (*)(Random&);
  // Repeated entries give weight: three of the 20 places go to FunctionSoup and three to
  // UnfilledParameters, one to each other template. Adding or moving an entry changes which
  // program a known random start leads to.
  static const Template kTemplates[] = {DeepRecursion,
                                        DeepBlocks,
                                        LeakingLoop,
                                        WideArguments,
                                        ExtremeExpression,
                                        StringCapacities,
                                        LongPrint,
                                        FileContents,
                                        ConsoleInput,
                                        ExtremeArrays,
                                        MemoryBlocks,
                                        NestedTypes,
                                        Names,
                                        Waits,
                                        FunctionSoup,
                                        FunctionSoup,
                                        FunctionSoup,
                                        UnfilledParameters,
                                        UnfilledParameters,
                                        UnfilledParameters};
  return random.Pick(kTemplates)(random);
}

}  // namespace quarnfuzz
