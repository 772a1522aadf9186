// Argument evaluation and expressions.
//
// An expression is evaluated by rewriting a working copy of its text: the innermost
// parenthesis group is evaluated flat, its results go into numbered slots, and two-byte
// slot markers replace the group, until no parenthesis is left. A name followed by slot
// markers is a call whose arguments are those slots.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtin_functions.h"
#include "compiled_expressions.h"
#include "conversions.h"
#include "evaluation.h"
#include "quarn.h"
#include "text.h"
#include "quarn/command_codes.h"
#include "quarn/constant_names.h"

namespace quarn {
namespace {

// ExpressionValue compares the first three bytes of an expression with this token and also looks
// up a variable under the same text, so the token serves both as a test and as a name.
constexpr TokenText kCurrentWindowToken = ConstantTokenText(CONST_CURRENTWINDOW);

// A name stays a kName operand until something needs its value. That lets a call receive the
// variable itself as an argument instead of a copy of what it holds.
enum OperandKind { kString = 0, kNumber = 14, kName = 23 };

// One value of a flat pass. `number` is filled for numbers of whatever form. For kWide it may be a
// rounded double, so code that needs the exact integer has to read `bits`, which means nothing for
// the other forms.
struct Operand {
  int kind = kNumber;
  double number = 0;
  std::string text;
  // Set by a minus sign before the operand is read and applied later: to numbers in FlatEvaluate,
  // to names in ResolveName. A name that stays unresolved carries it on as a "-" prefix in its
  // slot.
  bool negated = false;
  NumberForm form = NumberForm::kWhole;
  std::int64_t bits = 0;  // kWide: the exact value
};

// Sets the three fields together so that `number` and `bits` cannot drift apart. The double rounds
// beyond 53 bits: 9007199254740993 is kept exactly in `bits` but becomes 9007199254740992 in
// `number`.
void SetWide(Operand& o, std::int64_t bits) {
  o.form = NumberForm::kWide;
  o.bits = bits;
  o.number = static_cast<double>(bits);
}

// Applies a number operand's minus sign; a 64-bit integer wraps as two's complement does.
void Negate(Operand& o) {
  o.number = -o.number;
  // The subtraction is done unsigned because negating the smallest 64-bit integer overflows as a
  // signed operation. Here that value simply maps to itself.
  if (o.form == NumberForm::kWide)
    SetWide(o, static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(o.bits)));
  o.negated = false;
}

bool IsComparison(int op) { return Precedence(op) == 2; }

// Brings strcmp's result down to -1, 0 or 1, the same three-way form ApplyWide hands to Compare.
// Both texts are compared up to their first zero byte.
int CompareBytes(const std::string& a, const std::string& b) {
  int c = std::strcmp(a.c_str(), b.c_str());  // strcmp compares as unsigned bytes
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// One EvalExpression call: the working copy and its slots.
class Evaluator {
 public:
  // Makes the evaluator ready for one evaluation for `q`; evaluators are reused, so that
  // their slot texts keep the memory they had.
  void Reset(Quarn& q) {
    // The slot arrays are not cleared: a slot above the current count cannot be reached by a
    // marker, because ReadOperand and Call check the slot number against the counts reset here.
    q_ = &q;
    numberCount_ = stringCount_ = 0;
    lastNumber_ = 0;
    lastString_ = nullptr;
    stringResult_ = false;
    replay_ = nullptr;
    replayCount_ = replayNext_ = 0;
  }
  double Evaluate(const char* text);
  // Goes on from a text whose first groups were evaluated elsewhere: their results are in
  // the number and name slots given, their places in `text` marked as WriteBack marks them.
  double Resume(const char* text, std::size_t length, const double* numbers, int numberCount,
                const std::string* names, int nameCount);
  // The results of calls of the text that were made already, taken in their place.
  void Replay(const CallResult* calls, int count) {
    // Keeps the pointer without copying the results, so the array must outlive the evaluation. It
    // has to be called after Reset, which drops the list.
    replay_ = calls;
    replayCount_ = count;
  }

 private:
  double Passes();
  // ops[i] stands between operands[i] and operands[i + 1]. ReadOperands rejects a group whose
  // operators have no operand after the last one, so the later steps can rely on this pairing.
  struct Flat {
    Operand operands[kMaxOperands];
    int ops[kMaxOperators];
    int operandCount = 0;
    int opCount = 0;
    char* end = nullptr;  // the group's ')' or the end of the text
    // Operands are cleared one by one as the pass reaches them.
    void Clear() {
      operandCount = opCount = 0;
      end = nullptr;
      ClearOperand(0);
    }
    void ClearOperand(int i) {
      // ReadOperands clears the place after the operand it has just read, and after the last
      // possible operand that place lies one past the array.
      if (i >= kMaxOperands) return;
      operands[i].kind = kNumber;
      operands[i].number = 0;
      operands[i].text.clear();
      operands[i].negated = false;
      operands[i].form = NumberForm::kWhole;
    }
  };
  // A member instead of a local, so the operand texts keep their memory from pass to pass. A call
  // made during a pass may evaluate expressions too, but those run on another evaluator and leave
  // this one alone.
  Flat flat_;  // one pass's operands, reused by every pass

  bool FlatEvaluate(char* start, std::vector<Operand>& items, char*& groupEnd);
  bool ReadOperands(char* p, Flat& flat);
  char* ReadOperand(char* p, Operand& operand);
  char* ReadNameOrCall(char* p, Operand& operand);
  bool Call(const std::string& callee, const char* markers, std::size_t markerBytes,
            Operand& result);
  bool ResolveName(Operand& operand);
  bool ValueOfVariable(Variable* v, Operand& operand);
  bool EvaluateItem(Operand* operands, const int* ops, int count, Operand& item);
  bool NumericItem(Operand* operands, const int* ops, int count, Operand& item);
  bool FormedItem(Operand* operands, const int* ops, int count, Operand& item);
  bool StringItem(Operand* operands, const int* ops, int count, Operand& item);
  bool WriteBack(char* start, char* groupEnd, const std::vector<Operand>& items);
  double Finish(const std::vector<Operand>& items);

  Quarn* q_ = nullptr;
  // Two bytes beyond the text stay zero: an empty group at the very end writes a
  // two-byte marker over its '(' and the terminating zero.
  char work_[kWorkingCopy + 3];
  // Slots count from 1. Element 0 is not written and stays 0, which is what Finish reads when an
  // evaluation filled no number slot, as for a blank text.
  double numbers_[kNumericSlots + 1] = {};
  // Number slots that hold a 64-bit integer, with its exact value.
  bool wideSlots_[kNumericSlots + 1] = {};
  std::int64_t wideBits_[kNumericSlots + 1] = {};
  std::string strings_[kStringSlots + 1];
  int numberCount_ = 0;
  int stringCount_ = 0;
  double lastNumber_ = 0;
  const std::string* lastString_ = nullptr;
  bool stringResult_ = false;
  std::vector<Operand> passItems_;  // the results of one pass, reused by the next
  const CallResult* replay_ = nullptr;
  int replayCount_ = 0, replayNext_ = 0;
};

void TakeResult(const CallResult& result, Operand& operand) {
  operand.kind = result.isText ? kString : kNumber;
  operand.number = result.number;
  operand.form = result.form;
  operand.bits = result.bits;
  if (result.isText) operand.text = result.text;
}

// Copies the text because the passes overwrite it. The limit leaves room for the three zero bytes
// after the longest accepted text: one ends the text and two take the marker of an empty group at
// its end.
double Evaluator::Evaluate(const char* text) {
  std::size_t length = std::strlen(text);
  if (length > kWorkingCopy) {
    q_->Fail(ERR_MALFORMED);  // longer than the working copy
    return 0;
  }
  std::memcpy(work_, text, length);
  std::memset(work_ + length, 0, 3);
  return Passes();
}

// `text` needs no terminating zero, since its length is given. Length and counts must already fit
// the working copy and the slot arrays. numbers[0] becomes slot 1, so the markers in the text must
// count from 1 as those of WriteBack do.
double Evaluator::Resume(const char* text, std::size_t length, const double* numbers,
                         int numberCount, const std::string* names, int nameCount) {
  std::memcpy(work_, text, length);
  std::memset(work_ + length, 0, 3);
  for (int i = 0; i < numberCount; ++i) numbers_[i + 1] = numbers[i], wideSlots_[i + 1] = false;
  for (int i = 0; i < nameCount; ++i) strings_[i + 1] = names[i];
  numberCount_ = numberCount;
  stringCount_ = nameCount;
  return Passes();
}

// Each round removes one parenthesis group. For 2*(3+4), the first round evaluates (3+4), puts 7
// in number slot 1 and writes its marker over "(3" and blanks over "+4)". The second finds no
// parenthesis, multiplies 2 by slot 1 and finishes with 14.
double Evaluator::Passes() {
  for (;;) {
    char* group = InnermostGroup(work_);
    passItems_.clear();
    char* groupEnd = nullptr;
    if (!FlatEvaluate(group ? group : work_, passItems_, groupEnd)) return 0;
    // Set after the pass and not before it, because a call inside the pass can evaluate
    // expressions on the same engine and leave its own answer in StringResult.
    q_->StringResult = stringResult_;
    if (!group) return Finish(passItems_);
    if (!WriteBack(group, groupEnd, passItems_)) return 0;
  }
}

// Replaces a group by its results without moving the rest of the text. The markers fit: n items of
// one character with their commas and parentheses take 2n + 1 bytes, and the markers take 2n. Each
// item uses up a new slot, and slots are not given back during an evaluation.
bool Evaluator::WriteBack(char* start, char* groupEnd, const std::vector<Operand>& items) {
  char* out = start;
  if (items.empty()) {
    *out++ = kEmptyGroup;
    *out++ = 1;
  }
  for (const Operand& item : items) {
    if (item.kind == kNumber) {
      if (numberCount_ == kNumericSlots) return q_->Fail(ERR_TOO_MANY_GROUPS), false;
      numbers_[++numberCount_] = item.number;
      wideSlots_[numberCount_] = item.form == NumberForm::kWide;
      wideBits_[numberCount_] = item.bits;
      *out++ = kNumberSlot;
      *out++ = static_cast<char>(numberCount_);
      continue;
    }
    if (stringCount_ == kStringSlots) return q_->Fail(ERR_TOO_MANY_GROUPS), false;
    // A name has no value yet to negate, so its minus sign travels inside the slot text.
    // ReadOperand splits it off again, and CallFromExpression passes such an argument as an
    // expression.
    strings_[++stringCount_] = item.kind == kName && item.negated ? "-" + item.text : item.text;
    *out++ = item.kind == kName ? kNameSlot : kStringSlot;
    *out++ = static_cast<char>(stringCount_);
  }
  // A group without a closing parenthesis ends at the terminating zero. That byte must survive, so
  // blanking stops just before it.
  char* last = *groupEnd == ')' ? groupEnd : groupEnd - 1;
  for (char* p = out; p <= last; ++p) *p = ' ';
  return true;
}

// Turns the last pass's items into the engine's result: text goes to the system string, an exact
// 64-bit integer to WideBits, and the number is the return value.
double Evaluator::Finish(const std::vector<Operand>& items) {
  // A lone name such as x or (x) gets through FlatEvaluate unresolved, as no operator asked for
  // its value. It is resolved here, which also runs a subroutine named alone.
  if (items.size() == 1 && items[0].kind == kName) {
    Operand value = items[0];
    if (!ResolveName(value)) return 0;
    if (value.kind == kString) {
      q_->SetSystemString(value.text.c_str());
      q_->StringResult = true;
      return 0;
    }
    q_->StringResult = false;
    q_->WideResult = value.form == NumberForm::kWide;
    q_->WideBits = value.bits;
    return value.number;
  }
  // The newest slots are the starting point for a pass that yields no item of a kind. After that
  // the last item of each kind wins, so 1,2 gives 2.
  lastNumber_ = numbers_[numberCount_];
  bool wide = wideSlots_[numberCount_];
  std::int64_t bits = wideBits_[numberCount_];
  if (stringCount_ > 0) lastString_ = &strings_[stringCount_];
  for (const Operand& item : items) {
    if (item.kind == kNumber) {
      lastNumber_ = item.number;
      wide = item.form == NumberForm::kWide;
      bits = item.bits;
    } else {
      lastString_ = &item.text;
    }
  }
  if (q_->StringResult && lastString_) q_->SetSystemString(lastString_->c_str());
  // A text result must not be taken for an integer, so the flag is held back even when a number
  // slot happens to be wide.
  q_->WideResult = wide && !q_->StringResult;
  q_->WideBits = bits;
  return lastNumber_;
}

// Evaluates one group that has no parentheses left in it. It reads the operands and operators,
// resolves the names that take part in an operation, applies minus signs, then splits at the
// commas and gives one item per part. False means an error was recorded.
bool Evaluator::FlatEvaluate(char* start, std::vector<Operand>& items, char*& groupEnd) {
  Flat& flat = flat_;
  flat.Clear();
  if (!ReadOperands(*start == '(' ? start + 1 : start, flat)) return false;
  groupEnd = flat.end;
  // Names next to an operator other than ',' are resolved now; lone names stay names.
  for (int i = 0; i < flat.opCount; ++i) {
    if (flat.ops[i] == ',') continue;
    // An operand between two operators is visited twice, but resolving changes its kind. In 1+f+2
    // the subroutine f therefore runs once.
    for (int side : {i, i + 1})
      if (side < flat.operandCount && flat.operands[side].kind == kName &&
          !ResolveName(flat.operands[side]))
        return false;
  }
  for (int i = 0; i < flat.operandCount; ++i) {
    Operand& o = flat.operands[i];
    // Names resolved above had their sign applied by ResolveName, which clears the flag, so
    // nothing is negated twice. Names still unresolved keep the flag for WriteBack or Finish.
    if (o.kind == kNumber && o.negated) Negate(o);
  }
  Operand* first = flat.operands;
  // Decided from the first operand and the first operator: "a"+"b" yields text, while "a"="b"
  // yields a number.
  stringResult_ =
      flat.operandCount > 0 && first->kind == kString && (flat.opCount == 0 || flat.ops[0] == '+');
  int begin = 0;
  for (int i = 0; i <= flat.opCount && begin < flat.operandCount; ++i) {
    if (i < flat.opCount && flat.ops[i] != ',') continue;
    // Counts the operands from `begin` up to the comma or the end. For 1+2,3 the comma is operator
    // 1, so the first part has operands 0 and 1 (count 2), and the second starts at operand 2 with
    // count 1.
    int count = std::min(i, flat.operandCount - 1) - begin + 1;
    Operand item;
    if (!EvaluateItem(flat.operands + begin, flat.ops + begin, count, item)) return false;
    items.push_back(std::move(item));
    begin = i + 1;
  }
  return true;
}

// Alternates between wanting an operand and wanting an operator, which is how it tells the two
// uses of '-' apart. In 3 - -2 the first one is read as an operator and the second sets the sign
// of the next operand, giving 5.
bool Evaluator::ReadOperands(char* p, Flat& flat) {
  bool wantOperand = true;
  for (;;) {
    p = SkipBlanks(p);
    if (*p == 0 || *p == ')') break;
    if (wantOperand) {
      if (*p == '-') {
        flat.operands[flat.operandCount].negated = true;
        ++p;
        continue;
      }
      Operand& operand = flat.operands[flat.operandCount];
      char* next = ReadOperand(p, operand);
      if (!next) return false;
      if (next == p) {  // not an operand: skip it
        ++p;
        continue;
      }
      // The next operand has to be cleared before reading goes on, since a minus sign sets its
      // flag before the operand itself is seen.
      flat.ClearOperand(++flat.operandCount);
      wantOperand = false;
      p = next;
      continue;
    }
    if (!IsOperatorChar(*p)) {
      ++p;
      continue;
    }
    if (flat.opCount == kMaxOperators) return q_->Fail(ERR_TOO_MANY_OPERATORS), false;
    // ReadOperator moves a const pointer by one or two characters. The distance is then added to
    // `p`, which must stay writable for ReadOperand.
    const char* at = p;
    flat.ops[flat.opCount++] = ReadOperator(at);
    p += at - p;
    wantOperand = true;
  }
  flat.end = p;
  // n operators need n + 1 operands, so 1+ is rejected here. A blank group has neither and passes,
  // giving no items.
  if (flat.opCount >= flat.operandCount && flat.opCount > 0) return q_->Fail(ERR_MALFORMED), false;
  return true;
}

// Reads one operand at p; returns the position after it, p itself when nothing there
// is an operand, or nullptr on an error.
char* Evaluator::ReadOperand(char* p, Operand& operand) {
  // Compared as unsigned, because marker and token bytes above 0x7F would be negative where char
  // is signed.
  unsigned char c = static_cast<unsigned char>(*p);
  if (c == '"') {
    // A string ends at the very next quote, so a literal cannot hold a quote character.
    char* close = std::strchr(p + 1, '"');
    if (!close) return q_->Fail(ERR_MALFORMED), nullptr;
    operand.kind = kString;
    operand.text.assign(p + 1, close);
    std::memset(p, ' ', static_cast<std::size_t>(close - p) + 1);
    return close + 1;
  }
  if (c == kConstantByte) {
    // A constant token is three bytes long. Testing the two after the first keeps `p + 3` from
    // stepping over the terminating zero.
    if (p[1] == 0 || p[2] == 0) return q_->Fail(ERR_MALFORMED), nullptr;
    int index = ConstantNumber(static_cast<unsigned char>(p[1]), static_cast<unsigned char>(p[2]));
    if (index < 0 || index >= kConstantCount) return q_->Fail(ERR_MALFORMED), nullptr;
    // Constants count as unsigned: an entry with its 32 bits set is 4294967295 and not -1.
    operand.number = static_cast<std::uint32_t>(q_->ConstantTable[index]);
    return p + 3;
  }
  if (c == '@') {
    // The name is looked up in upper case, so @Foo and @FOO find the same entry. Bytes from 0x80
    // up belong to the name and are meant to pass through beside the ASCII letters.
    char* q = p + 1;
    std::string name;
    while (*q &&
           (IsLetter(*q) || IsDigit(*q) || *q == '_' || static_cast<unsigned char>(*q) >= 0x80))
      name += UpperAscii(*q++);
    auto found = q_->NamedValues.find(name);
    if (found == q_->NamedValues.end()) return q_->Fail(ERR_NAMED_VALUE_UNDEFINED), nullptr;
    operand.number = found->second;
    return q;
  }
  if (c == kNumberSlot || c == kStringSlot || c == kNameSlot) {
    int slot = static_cast<unsigned char>(p[1]);
    if (slot < 1 || slot > (c == kNumberSlot ? numberCount_ : stringCount_))
      return q_->Fail(ERR_MALFORMED), nullptr;  // a stray marker byte in the text
    if (c == kNumberSlot) {
      operand.number = numbers_[slot];
      // A group's result counts as whole when its double is exact: compiled groups, which
      // never compute 64-bit integers, leave nothing else to go by.
      operand.form = IsExactWhole(operand.number) ? NumberForm::kWhole : NumberForm::kReal;
      // Restores the exact integer that the double may have rounded, overriding the form guessed
      // from the double.
      if (wideSlots_[slot]) SetWide(operand, wideBits_[slot]);
    } else {
      operand.kind = c == kStringSlot ? kString : kName;
      operand.text = strings_[slot];
      // Undoes the "-" prefix that WriteBack put before a negated name.
      if (c == kNameSlot && !operand.text.empty() && operand.text[0] == '-') {
        operand.negated = true;
        operand.text.erase(0, 1);
      }
    }
    return p + 2;
  }
  // An empty group used as an operand leaves the operand as it was cleared, which makes it the
  // number 0. The second byte is passed over when there is one, so reading cannot run beyond the
  // end of the text.
  if (c == kEmptyGroup) return p[1] ? p + 2 : p + 1;
  if (IsDigit(*p) || *p == '.' || *p == '&')
    return ReadNumberLiteral(p, operand.number, operand.form, operand.bits);
  if (IsLetter(*p) || c == kCommandByte || *p == '#') return ReadNameOrCall(p, operand);
  return p;
}

// Groups are evaluated before the text around them, so by now the arguments of a call are markers
// right behind its name. Without markers the name may be a variable or a subroutine; that is
// settled later, by ResolveName or by the callee that receives it.
char* Evaluator::ReadNameOrCall(char* p, Operand& operand) {
  char* q = NameEnd(p);
  if (!IsSlotMarker(*q)) {
    operand.kind = kName;
    operand.text.assign(p, q);
    return q;
  }
  std::string name(p, q);
  char* markers = q;
  while (IsSlotMarker(*q) && q[1]) q += 2;
  // Results are matched by position and not by name, so the list must follow the order in which
  // the passes reach the calls. Taking a result keeps a finished call from running again; once the
  // list is used up, calls run as usual.
  if (replayNext_ < replayCount_) {
    TakeResult(replay_[replayNext_++], operand);  // made already, in this order
    return q;
  }
  if (!Call(name, markers, static_cast<std::size_t>(q - markers), operand)) return nullptr;
  return q;
}

// Turns the markers into arguments and runs the call. A marker with a slot number out of range is
// passed on as not valid, and CallFromExpression reports it. Texts are passed as pointers into
// this evaluator's slots, which stay put during the call because nested expressions use other
// evaluators.
bool Evaluator::Call(const std::string& callee, const char* markers, std::size_t markerBytes,
                     Operand& result) {
  // Empty groups add nothing; a call takes at most kMaxArgs arguments.
  CallArgument args[kMaxArgs];
  int count = 0;
  for (std::size_t i = 0; i + 1 < markerBytes && count < kMaxArgs; i += 2) {
    if (markers[i] == kEmptyGroup) continue;
    int slot = static_cast<unsigned char>(markers[i + 1]);
    bool number = markers[i] == kNumberSlot;
    bool valid = slot >= 1 && slot <= (number ? numberCount_ : stringCount_);
    args[count++] = {markers[i],
                     valid,
                     valid && number ? numbers_[slot] : 0,
                     valid && !number ? &strings_[slot] : nullptr,
                     valid && number && wideSlots_[slot],
                     valid && number ? wideBits_[slot] : 0,
                     nullptr};
  }
  CallResult value;
  if (!q_->CallFromExpression(callee, args, count, value)) return false;
  result.kind = value.isText ? kString : kNumber;
  result.number = value.number;
  result.form = value.form;
  result.bits = value.bits;
  if (value.isText) result.text = std::move(value.text);
  return true;
}

// The value a call left in the result variables.
void ReadCallResult(const Quarn& q, int resultType, CallResult& result) {
  result.isText = false;
  result.number = 0;  // a command that leaves no value counts as 0
  result.form = NumberForm::kWhole;
  switch (resultType) {
    case T_STRING:
      result.isText = true;
      // The text is copied, since the system string is shared and a later call in the same
      // expression can overwrite it.
      result.text = reinterpret_cast<const char*>(q.SystemString->Base);
      break;
    case T_DOUBLE:
      result.number = ReadDouble(q.SystemDouble->Data);
      result.form = NumberForm::kReal;
      break;
    case T_FLOAT:
      result.number = ReadFloat(q.SystemFloat->Data);
      result.form = NumberForm::kReal;
      break;
    case T_INT:
    case T_UINT:
      // INT and UINT results are both read as signed 32-bit numbers, so a cell with its 32 bits
      // set counts as -1.
      result.number = static_cast<std::int32_t>(ReadCell(q.SystemInt->Data));
      break;
    case T_POINTER:
      result.number = ReadCell(q.SystemPointer->Data);
      break;
    case T_INT64:
    case T_UINT64:
      result.bits = ReadInt64(q.SystemInt64->Data);
      result.number = static_cast<double>(result.bits);
      result.form = NumberForm::kWide;
      break;
    default:
      break;
  }
}

// Passed as an expression and not as a literal: evaluating it again lets FillExpressionValue hand
// over the exact integer along with the double.
void SetWideArgText(ParsedLine& line, int index, std::int64_t bits) {
  SetArgText(line, index, WideArgumentText(bits).c_str(), kExpression);
}

void SetNumberArgText(ParsedLine& line, int index, double d) {
  char text[kNumberArgumentRoom];
  WriteNumberArgument(d, text);
  SetArgText(line, index, text, kNumberLiteral);
}

// Replaces a name by its value, running it if it names a subroutine or an external function. On
// success the operand is a string or a number and its sign has been applied.
bool Evaluator::ResolveName(Operand& operand) {
  Variable* v = q_->FindVariable(operand.text.c_str(), nullptr, true);
  if (!v) {
    // A lookup that already recorded an error keeps it; the general error is for a name that was
    // merely not found.
    if (!q_->Failed()) q_->Fail(ERR_MALFORMED);
    return false;
  }
  if (v->Type == LABEL_0) {
    // A subroutine or external function named alone is called without arguments.
    Operand called;
    if (!Call(operand.text, "", 0, called)) return false;
    // The call's result overwrites the whole operand, so the minus sign that stood before the name
    // is carried over first.
    called.negated = operand.negated;
    operand = called;
  } else if (!ValueOfVariable(v, operand)) {
    return false;
  }
  if (operand.kind == kNumber && operand.negated) Negate(operand);
  operand.negated = false;
  return true;
}

bool Evaluator::ValueOfVariable(Variable* v, Operand& operand) {
  operand.kind = kNumber;
  if (v->Type == T_STRING) {
    // A string parameter that got no argument has no storage: its text is empty.
    operand.kind = kString;
    const char* text = reinterpret_cast<const char*>(v->Data);
    // The capacity bounds the search for the end of the text, so a string that fills its storage
    // with no zero byte is not read beyond it. A negative capacity counts as 0.
    std::size_t room = static_cast<std::size_t>(v->Capacity > 0 ? v->Capacity : 0);
    operand.text.assign(text ? text : "", text ? BoundedLength(text, room) : 0);
    return true;
  }
  operand.number = v->Data ? NumberOfElement(v->Type, v->Data) : 0;
  operand.form = v->Type == T_FLOAT || v->Type == T_DOUBLE ? NumberForm::kReal : NumberForm::kWhole;
  // A 64-bit variable is wide even when it holds a small value such as 5, so arithmetic with it
  // takes the exact integer path.
  if (v->Data && (v->Type == T_INT64 || v->Type == T_UINT64)) SetWide(operand, ReadInt64(v->Data));
  return true;
}

// The first operand decides how the part is evaluated. A name can be first when it stands alone
// between commas, because names beside other operators have been resolved already; it is passed on
// as it is.
bool Evaluator::EvaluateItem(Operand* operands, const int* ops, int count, Operand& item) {
  switch (operands[0].kind) {
    case kName:
      item = operands[0];
      return true;
    case kString:
      return StringItem(operands, ops, count, item);
    default:
      return NumericItem(operands, ops, count, item);
  }
}

// Works strictly from left to right, without precedence. '+' appends and a comparison turns the
// item into 1 or 0: for "b">"a", CompareBytes gives 1 and the item becomes the number 1. A number
// among the operands is an error.
bool Evaluator::StringItem(Operand* operands, const int* ops, int count, Operand& item) {
  item = operands[0];
  for (int i = 1; i < count; ++i) {
    const Operand& right = operands[i];
    if (right.kind != kString) return q_->Fail(ERR_MALFORMED), false;
    int op = ops[i - 1];
    // After a comparison the item is a number. Later operands are still checked for being strings
    // but are no longer combined.
    if (item.kind != kString) continue;
    if (op == '+') {
      item.text += right.text;
    } else if (IsComparison(op)) {
      item.number = Compare(op, CompareBytes(item.text, right.text)) ? 1 : 0;
      item.kind = kNumber;
      item.text.clear();
    }
  }
  return true;
}

// Uses plain doubles unless an operand is a 64-bit integer; a single wide one sends the whole part
// through FormedItem. The values are copied because CombineNumbers works in place.
bool Evaluator::NumericItem(Operand* operands, const int* ops, int count, Operand& item) {
  double values[kMaxOperands];
  bool wide = false;
  for (int i = 0; i < count; ++i) {
    if (operands[i].kind != kNumber) return q_->Fail(ERR_MALFORMED), false;
    values[i] = operands[i].number;
    wide = wide || operands[i].form == NumberForm::kWide;
  }
  item.kind = kNumber;
  // Later steps ask of this result just whether it is kWide. A slot read back judges from the
  // double itself whether the number is whole.
  item.form = NumberForm::kReal;
  if (wide) return FormedItem(operands, ops, count, item);
  if (ErrorNumber error = CombineNumbers(values, ops, count, item.number))
    return q_->Fail(error), false;
  return true;
}

bool Evaluator::FormedItem(Operand* operands, const int* ops, int count, Operand& item) {
  FormedNumber values[kMaxOperands], result;
  for (int i = 0; i < count; ++i)
    values[i] = {operands[i].number, operands[i].form, operands[i].bits};
  if (ErrorNumber error = CombineFormed(values, ops, count, result)) return q_->Fail(error), false;
  item.number = result.number;
  item.form = result.form;
  item.bits = result.bits;
  return true;
}

}  // namespace

// The comma belongs to the set, so ReadOperands stores it like an operator and FlatEvaluate can
// split the items at it.
bool IsOperatorChar(char c) {
  static constexpr CharSet kOperators("+-*/%^&|=<>~,");
  return kOperators.Has(c);
}

// `p` must be at an operator character. The second character is tested so that <=, <>, >= and ||
// become one code each, and `p` ends up behind what was used.
int ReadOperator(const char*& p) {
  int op = *p++;
  if (op == '<' && *p == '=')
    op = kLessEqual, ++p;
  else if (op == '<' && *p == '>')
    op = kNotEqual, ++p;
  else if (op == '>' && *p == '=')
    op = kGreaterEqual, ++p;
  else if (op == '|' && *p == '|')
    op = kXor, ++p;
  return op;
}

// Whatever is not listed falls through to '&', so other operators have to be dealt with before
// this is called. False reports a division by zero, with `r` left unset.
bool ApplyIntegerOrDivision(int op, double a, double b, double& r) {
  switch (op) {
    case '^':
      r = std::pow(a, b);
      return true;
    case '/':
      if (b == 0) return false;
      r = a / b;
      return true;
    case '%': {
      // Both sides lose their fractions first, so 7.9 % 2.5 is 7 % 2 = 1. The zero test comes
      // after that: a divisor of 0.5 truncates to 0 and counts as a division by zero.
      std::int64_t x = TruncateToInt64(a), d = TruncateToInt64(b);
      if (d == 0) return false;
      // A remainder by -1 is 0. It is answered without dividing because the smallest 64-bit
      // integer divided by -1 overflows.
      if (d == -1)
        r = 0.0;
      else if (x == static_cast<std::int32_t>(x) && d == static_cast<std::int32_t>(d))
        r = static_cast<std::int32_t>(x) % static_cast<std::int32_t>(d);  // no 64-bit division
      else
        r = static_cast<double>(x % d);
      return true;
    }
    case kXor:
      r = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(TruncateToInt64(a) ^ TruncateToInt64(b)));
      return true;
    case '|':
      r = static_cast<double>(TruncateToInt64(a) | TruncateToInt64(b));
      return true;
    default:
      r = static_cast<double>(TruncateToInt64(a) & TruncateToInt64(b));
      return true;
  }
}

// Finds the end of a name including its index. Inside brackets, operators and parentheses belong
// to the name, so a[i+1] is one name and its index is left to whoever looks it up. Outside them a
// ')' or a name-ending character stops it.
char* NameEnd(char* p) {
  int brackets = 0;
  for (; *p && !(*p == ')' && brackets <= 0); ++p) {
    if (*p == '[')
      ++brackets;
    else if (*p == ']')
      --brackets;
    else if (brackets <= 0 && EndsName(*p))
      break;
    // The two bytes after a command byte are a code and may equal a delimiter, so they are stepped
    // over unseen.
    if (static_cast<unsigned char>(*p) == kCommandByte && p[1] && p[2]) p += 2;
  }
  return p;
}

// The last '(' outside quotes and brackets has no other such '(' behind it, so its group holds no
// further group. In (1+2)*(3+4) it is the right-hand group, which is therefore evaluated first.
// Null means no group is left.
char* InnermostGroup(char* text) {
  char* group = nullptr;
  bool inQuote = false;
  int brackets = 0;
  for (char* p = text; *p; ++p) {
    if (*p == '"') inQuote = !inQuote;
    if (inQuote) continue;
    if (*p == '[')
      ++brackets;
    else if (*p == ']')
      --brackets;
    else if (*p == '(' && brackets <= 0)
      group = p;
  }
  return group;
}

char* ReadNumberLiteral(char* p, double& number, NumberForm& form, std::int64_t& bits) {
  char* end = p;
  form = NumberForm::kWhole;
  bits = 0;
  if (*p == '&') {
    // One character after the '&' is skipped before the hexadecimal digits: &HFF reads FF and
    // gives 255. With nothing after the '&' the read starts at the terminating zero and gives 0.
    unsigned long v = std::strtoul(p[1] ? p + 2 : p + 1, &end, 16);
    number = static_cast<std::uint32_t>(v);
    return end == p ? p + 1 : end;
  }
  std::size_t digits = std::strspn(p, "0123456789");
  if (p[digits] == '.') {
    number = std::strtod(p, &end);
    form = NumberForm::kReal;
  } else if (p[1] == 'x' || p[1] == 'X') {
    // Base 0 lets strtoul take the 0x prefix itself. The result is an unsigned whole number, so
    // 0xFFFFFFFF is 4294967295 and not a wide value.
    number = static_cast<std::uint32_t>(std::strtoul(p, &end, 0));
  } else {
    std::int64_t value = ParseDecimal(p, &end);
    number = static_cast<double>(value);
    // A decimal outside the signed 32-bit range becomes wide: 2147483647 stays whole, 2147483648
    // does not.
    if (value != static_cast<std::int32_t>(value)) form = NumberForm::kWide, bits = value;
  }
  // A lone '.' parses as nothing. Moving on by one makes it the number 0, since returning `p`
  // itself would tell ReadOperands that no operand was there.
  return end == p ? p + 1 : end;
}

// Plans the steps without touching values, from level 5 down to 1. For 2+3*4 the first step
// multiplies values 1 and 2 into place 1, the second adds places 0 and 1. The place in `i` is
// examined again after a step, so equal levels group from the left: 8-3-2 is (8-3)-2 = 3.
void PlanCombination(const int* ops, int n, CombineStep* steps) {
  std::uint8_t slot[kMaxOperands];  // where each value still in play is
  int pending[kMaxOperators];
  for (int i = 0; i < n; ++i) slot[i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i + 1 < n; ++i) pending[i] = ops[i];
  for (int level = 5; level >= 1; --level) {
    for (int i = 0; i + 1 < n;) {
      if (Precedence(pending[i]) != level) {
        ++i;
        continue;
      }
      *steps++ = {pending[i], slot[i], slot[i + 1]};
      for (int j = i + 1; j + 1 < n; ++j) slot[j] = slot[j + 1];
      for (int j = i; j + 2 < n; ++j) pending[j] = pending[j + 1];
      --n;
    }
  }
}

// Overwrites `values` as it goes. A step's result lands in its left place, and place 0 is not
// shifted out of the plan, so the final result is in values[0]. A single value needs no step and
// is returned as it is.
ErrorNumber CombineNumbers(double* values, const int* ops, int n, double& result) {
  CombineStep steps[kMaxOperators];
  PlanCombination(ops, n, steps);
  for (int s = 0; s + 1 < n; ++s)
    if (!ApplyOperator(steps[s].op, values[steps[s].left], values[steps[s].right],
                       values[steps[s].left]))
      return ERR_DIVISION_BY_ZERO;
  result = values[0];
  return ERR_NONE;
}

namespace {

// a op b of two integers one of which is 64-bit, with the wrap-around of two's complement;
// false for what is not exact here (a division that leaves a remainder, a power), which
// the double operation computes, and for a division by zero (`byZero` set).
bool ApplyWide(int op, std::int64_t x, std::int64_t y, FormedNumber& r, bool& byZero) {
  // The arithmetic runs on unsigned copies because signed overflow is undefined in C++, while
  // unsigned overflow wraps.
  std::uint64_t ux = static_cast<std::uint64_t>(x), uy = static_cast<std::uint64_t>(y);
  r.form = NumberForm::kWide;
  switch (op) {
    case '+':
      r.bits = static_cast<std::int64_t>(ux + uy);
      break;
    case '-':
      r.bits = static_cast<std::int64_t>(ux - uy);
      break;
    case '*':
      r.bits = static_cast<std::int64_t>(ux * uy);
      break;
    case '/':
    case '%':
      if (y == 0) return byZero = true, false;
      // Dividing the smallest 64-bit integer by -1 overflows and can trap, so the quotient is
      // formed by a wrapping negation and the remainder is simply 0.
      if (y == -1)
        r.bits = op == '/' ? static_cast<std::int64_t>(0 - ux) : 0;
      else if (op == '%')
        r.bits = x % y;
      else if (x % y == 0)
        r.bits = x / y;
      else
        return false;
      break;
    case '|':
      r.bits = x | y;
      break;
    case '&':
      r.bits = x & y;
      break;
    case '^':
      return false;
    case kXor:  // a 32-bit result, as for any operands
      r.form = NumberForm::kWhole;
      r.number = static_cast<std::int32_t>(static_cast<std::uint32_t>(ux ^ uy));
      return true;
    default:
      r.form = NumberForm::kWhole;
      r.number = Compare(op, x < y ? -1 : (x > y ? 1 : 0)) ? 1 : 0;
      return true;
  }
  r.number = static_cast<double>(r.bits);
  return true;
}

// `n` must be kWide or kWhole. A whole number is exact in its double, so the conversion loses
// nothing.
std::int64_t IntegerOf(const FormedNumber& n) {
  return n.form == NumberForm::kWide ? n.bits : static_cast<std::int64_t>(n.number);
}

}  // namespace

// Like CombineNumbers, but it tracks the form of each value. An INT64 of 9007199254740993 plus 1
// gives 9007199254740994 here, where doubles would first round the operand down.
ErrorNumber CombineFormed(FormedNumber* values, const int* ops, int n, FormedNumber& result) {
  CombineStep steps[kMaxOperators];
  PlanCombination(ops, n, steps);
  for (int s = 0; s + 1 < n; ++s) {
    FormedNumber& a = values[steps[s].left];
    const FormedNumber& b = values[steps[s].right];
    int op = steps[s].op;
    bool integers = a.form != NumberForm::kReal && b.form != NumberForm::kReal;
    // Two whole operands are left to the double operation. The integer path needs one wide operand
    // and no real one; a real operand makes the operation a double one.
    if (integers && (a.form == NumberForm::kWide || b.form == NumberForm::kWide)) {
      FormedNumber exact;
      bool byZero = false;
      if (ApplyWide(op, IntegerOf(a), IntegerOf(b), exact, byZero)) {
        a = exact;
        continue;
      }
      if (byZero) return ERR_DIVISION_BY_ZERO;
    }
    double r;
    // Also reached when ApplyWide declines: a wide 7 divided by 2 leaves a remainder, so it is
    // computed again as 3.5.
    if (!ApplyOperator(op, a.number, b.number, r)) return ERR_DIVISION_BY_ZERO;
    a.number = r;
    // An exact result of two integers, such as 6/3, stays whole and can still join a later wide
    // operand exactly. A result like 3.5 is real from here on.
    a.form = integers && IsExactWhole(r) ? NumberForm::kWhole : NumberForm::kReal;
  }
  result = values[0];
  return ERR_NONE;
}

void SetArgText(ParsedLine& line, int index, const char* text, int kind) {
  std::size_t length = std::strlen(text);
  // Strictly less than the slot size, because the terminating zero is copied too.
  if (length < kArgSlot) {
    line.Args[index] = line.Buffer.get() + index * kArgSlot;
  } else {
    // Results of expressions can be longer than a slot; such a text gets its own buffer.
    line.Overflow.push_back(std::make_unique<char[]>(length + 1));
    // The list owns the buffer through a pointer, so the text stays where it is when further
    // overflow texts are added.
    line.Args[index] = line.Overflow.back().get();
  }
  std::memcpy(line.Args[index], text, length + 1);
  line.Kinds[index] = kind;
}

namespace {

// Runs `evaluate` with an evaluator of its own and gives its result as EvalExpression does.
// Expressions nest through calls inside them: one evaluator per depth, kept for reuse. The
// pool holds only scratch state between evaluations, nothing of a program, so every engine
// of the process may share it.
template <class Evaluate>
double WithEvaluator(Quarn& q, Evaluate evaluate) {
  // The evaluators are held by pointer because a nested evaluation may grow the vector while outer
  // ones are still using theirs. Statics of a template belong to one instantiation, so
  // EvalExpression and ResumeExpression have separate pools and depths.
  static std::vector<std::unique_ptr<Evaluator>> evaluators;
  static std::size_t depth = 0;
  if (depth == evaluators.size()) evaluators.push_back(std::make_unique<Evaluator>());
  Evaluator& evaluator = *evaluators[depth++];
  // Gives the depth back on every way out, including an exception; otherwise the evaluator would
  // stay marked as in use.
  struct Leave {
    ~Leave() { --depth; }
  } leave;
  evaluator.Reset(q);
  double result = evaluate(evaluator);
  // After a failure the flags may hold an inner call's answer, so they are cleared and the result
  // is 0.
  if (q.Failed()) {
    q.StringResult = q.WideResult = false;
    return 0;
  }
  return result;
}

}  // namespace

double Quarn::EvalExpression(const char* text) {
  StringResult = WideResult = false;
#if QUARN_FAST_PATHS
  if (ErrorCode == 0 && Expressions) {
    double result;
    // The shared pointer keeps the compiled form alive while it runs, even if calls inside it
    // change the cache. When it declines, the text is evaluated from the start below.
    std::shared_ptr<CompiledExpression> compiled = Expressions->Find(text);
    if (compiled && compiled->Evaluate(*this, result) != Evaluated::kDeclined) return result;
  }
#endif
  return WithEvaluator(*this, [text](Evaluator& e) { return e.Evaluate(text); });
}

// Replay comes before Resume because the passes consult the list as soon as they meet a call.
double Quarn::ResumeExpression(const char* text, std::size_t length, const double* numbers,
                               int numberCount, const std::string* names, int nameCount,
                               const CallResult* calls, int callCount) {
  return WithEvaluator(*this, [&](Evaluator& e) {
    e.Replay(calls, callCount);
    return e.Resume(text, length, numbers, numberCount, names, nameCount);
  });
}

// Runs a command, subroutine or external function on evaluated arguments. A name starting with the
// command byte is decoded to a command code, others must be a label. Apart from the direct route
// for subroutines, a command line is built as if it had been parsed, then run, and its result is
// read from the result variables.
bool Quarn::CallFromExpression(const std::string& callee, const CallArgument* args, int count,
                               CallResult& result, CalleeCache* cache) {
  Variable* sub = nullptr;
  if (static_cast<unsigned char>(callee[0]) != kCommandByte) {
    sub = cache ? FindCallee(callee, *cache) : FindVariable(callee.c_str());
    if (!sub || sub->Type != LABEL_0) return Fail(ERR_MALFORMED), false;
#if QUARN_FAST_PATHS
    if (!sub->IsExternal) {
      std::int32_t resultType = kNoResult;
      if (!CallWithValues(sub, args, count, resultType)) return false;
      ReadCallResult(*this, resultType, result);
      return true;
    }
#endif
  }
  auto lease = Lines.Take();
  ParsedLine& line = *lease;
  int arg = 0;
  if (!sub) {
    if (callee.size() < 3) return Fail(ERR_MALFORMED), false;
    int code =
        CommandNumber(static_cast<unsigned char>(callee[1]), static_cast<unsigned char>(callee[2]));
    if (code < 0 || code >= kCommandCount) return Fail(ERR_MALFORMED), false;
    line.Code = static_cast<std::uint16_t>(code);
  } else {
    // For a call by name, the name itself is the first argument, which leaves one place less for
    // the values that follow.
    line.Code = sub->IsExternal ? CMD_CALLDLL : CMD_CALL;
    if (!sub->IsExternal) line.Callee = sub;
    SetArgText(line, arg++, callee.c_str(), kVariableRef);
  }
  for (int i = 0; i < count && arg < kMaxArgs; ++i) {
    const CallArgument& a = args[i];
    if (!a.valid) return Fail(ERR_MALFORMED), false;  // a stray marker byte in the text
#if QUARN_FAST_PATHS
    if (arg < kMostValueArgs && ArgumentAsValue(*this, line.Code, a, line.ArgValues[arg])) {
      line.Args[arg][0] = 0;  // the slot of a reset record, as SetArgText would leave it
      line.Kinds[arg++] = kValueArg;
      continue;
    }
#endif
    if (a.slot == kNumberSlot) {
      // An integer that fits 32 bits can travel as an ordinary number without loss; larger ones
      // need the exact text.
      if (a.wide && a.bits != static_cast<std::int32_t>(a.bits))
        SetWideArgText(line, arg++, a.bits);
      else
        SetNumberArgText(line, arg++, a.number);
    } else if (a.slot == kStringSlot) {
      // Quotes are put back because StringLiteralValue looks for them. It takes the first and the
      // last one, so quotes inside the text survive.
      SetArgText(line, arg++, ("\"" + *a.text + "\"").c_str(), kStringLiteral);
    } else {
      const std::string& name = *a.text;
      // A plain name is passed as a variable reference, so the callee gets the variable itself. A
      // negated one has to be computed and goes as an expression.
      SetArgText(line, arg++, name.c_str(),
                 !name.empty() && name[0] == '-' ? kExpression : kVariableRef);
    }
  }
  line.Count = static_cast<std::uint16_t>(arg);
  // Taken after the arguments are in place, since a long first argument has its own buffer and not
  // the slot.
  line.Rest = line.Args[0];
  line.ResultType = kNoResult;
  // A false return alone is not an error here. What ends the evaluation is a recorded failure, and
  // that is tested after either return.
  if (!RunCommand(line) && Failed()) return false;
  if (Failed()) return false;
  ReadCallResult(*this, line.ResultType, result);
  return true;
}

// Evaluates one argument by the kind it was stored with, then checks it against the expected type.
// It returns `value` itself, or null with an error recorded. Texts are pointed to and not copied,
// so the value depends on the line or the variable behind it.
Value* Quarn::EvalArg(Value& value, ParsedLine& line, int index, int expectedType) {
  value = Value{};
  if (index < 0 || index >= line.Count) return Fail(ERR_WRONG_COUNT), nullptr;
  char* text = line.Args[index];
  bool filled = false;
  switch (line.Kinds[index]) {
    case kNumberLiteral:
      filled = NumberLiteralValue(text, value);
      break;
    case kStringLiteral:
      filled = StringLiteralValue(text, value);
      break;
    case kVariableRef:
      filled = VariableValue(text, value);
      break;
    case kExpression:
      filled = ExpressionValue(text, value);
      break;
    case kValueArg:
      value = line.ArgValues[index];
      filled = true;
      break;
    default:
      Fail(ERR_MALFORMED);
      break;
  }
  if (!filled) return nullptr;
  if (expectedType == kWindowOrDialog || expectedType == T_WINDOW) {
    // A bare number is accepted as a window handle when it is a literal. A computed number keeps
    // its numeric type and fails the type check.
    if (line.Kinds[index] == kNumberLiteral) {
      value.Type = T_WINDOW;
      value.Object = static_cast<std::uint32_t>(value.Int);
    }
  }
  if (expectedType == T_STRING && value.Type == T_MEMORY) {
    // A block read as text. An address from outside the run-time (a number stored into the
    // variable, a DLL's pointer) must hold a zero byte inside readable memory, or reading
    // the text would run off it.
    if (value.Str && !Blocks.Contains(value.Str) && !Blocks.HoldsText(value.Str))
      return Fail(ERR_OUT_OF_RANGE), nullptr;
    value.Type = T_STRING;
  }
  return CheckExpectedType(value, expectedType) ? &value : nullptr;
}

// UINT is accepted where INT is expected, but INT64 is not: the literal 3000000000 arrives as
// T_INT64 and gives ERR_INTEGER_EXPECTED. Types without a case of their own must match exactly.
bool Quarn::CheckExpectedType(const Value& value, int expectedType) {
  switch (expectedType) {
    case kAnyType:
      return true;
    case kAnyNumber:
      if (IsNumericType(value.Type)) return true;
      return Fail(ERR_NUMBER_EXPECTED), false;
    case T_INT:
      if (value.Type == T_INT || value.Type == T_UINT) return true;
      return Fail(ERR_INTEGER_EXPECTED), false;
    case kWindowOrDialog:
      if (value.Type == T_WINDOW || value.Type == T_DIALOG) return true;
      return Fail(ERR_WRONG_TYPE), false;
    default:
      if (value.Type == expectedType) return true;
      return Fail(ERR_WRONG_TYPE), false;
  }
}

bool Quarn::NumberLiteralValue(const char* text, Value& value) {
  text = SkipBlanks(text);
  if (std::strchr(text, '.')) {
    SetNumberForms(value, std::strtod(text, nullptr));
    value.Type = T_FLOAT;
    return true;
  }
  if (std::strchr(text, 'x') || std::strchr(text, 'X')) {
    std::uint32_t u = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 0));
    // The same 32 bits are kept in two readings: 0xFFFFFFFF gives -1 in Int and 4294967295 in
    // Int64.
    value.Int = static_cast<std::int32_t>(u);
    value.Int64 = u;
    value.Type = T_INT;
  } else {
    value.Int64 = ParseDecimal(text, nullptr);
    value.Int = static_cast<std::int32_t>(static_cast<std::uint32_t>(value.Int64));
    // The literal is an INT if the 32-bit form still equals the full value, otherwise an INT64
    // whose Int holds the low 32 bits.
    value.Type = value.Int64 == value.Int ? T_INT : T_INT64;
  }
  value.Float = static_cast<float>(value.Int);
  value.Double = value.Int;
  return true;
}

// Ends the string in place by writing a zero over the closing quote, so the value points into the
// argument's own text. This uses the text up: it can be read this way once, and the buffer must
// outlive the value.
bool Quarn::StringLiteralValue(char* text, Value& value) {
  char* open = std::strchr(text, '"');
  char* close = open ? std::strrchr(open + 1, '"') : nullptr;
  if (!close) return Fail(ERR_MALFORMED), false;
  *close = 0;
  value.Str = open + 1;
  value.Type = T_STRING;
  return true;
}

bool Quarn::VariableValue(const char* text, Value& value) {
  Variable* v = FindVariable(text, nullptr, true);
  if (!v) {
    if (!Failed()) Fail(ERR_MALFORMED);
    return false;
  }
  // A label has no value to refer to. Unlike in an expression, a subroutine named as a plain
  // argument is not called.
  if (v->Type == LABEL_0) return Fail(ERR_MALFORMED), false;
  FillValueFromVariable(v, value);
  return true;
}

void Quarn::FillValueFromVariable(Variable* v, Value& value) {
  // Has to come before v->Data is read, so that the lines below see the system string as this call
  // leaves it.
  if (v == SystemString) PayStringResult();
  value.Type = v->Type;
  value.DataPtr = v->Data;
  value.Var = v;
  const std::uint8_t* p = v->Data;
  // A variable without storage keeps its type and reference while the value forms stay as the
  // caller cleared them.
  if (!p) return;
  switch (v->Type) {
    case T_STRING:
      value.Str = reinterpret_cast<char*>(v->Data);
      return;
    case T_CHAR:
      value.Char = static_cast<char>(*p);
      // The numeric forms come from the unsigned byte, so 0xE9 is 233 even where char is signed.
      value.Int = *p;
      value.Int64 = *p;
      value.Float = value.Double = *p;
      return;
    case T_INT:
    case T_FLOAT:
    case T_WORD:
    case T_DOUBLE:
    case T_UINT:
      SetNumberForms(value, NumberOfElement(v->Type, p));
      return;
    case T_INT64:
    case T_UINT64:
      value.Int64 = ReadInt64(p);
      // Keeps the low 32 bits, so 4294967298 gives 2; callers that need the full value read Int64.
      value.Int = static_cast<std::int32_t>(static_cast<std::uint32_t>(value.Int64));
      value.Float = static_cast<float>(value.Int);
      value.Double = static_cast<double>(value.Int64);
      return;
    case T_MEMORY:
      // The variable holds an address, and Str is that address itself, so the value refers to the
      // block and not to the variable's storage.
      value.Str = CellPointer<char>(p);
      value.Object = ReadCell(p);
      return;
    default:
      value.Object = ReadCell(p);
      return;
  }
}

// Reads the flags that the latest evaluation left in the engine, so no other expression may be
// evaluated in between. Text is pointed to in the system string and changes with it.
void Quarn::FillExpressionValue(double result, Value& value) {
  if (StringResult) {
    value.Str = reinterpret_cast<char*>(SystemString->Base);
    value.Type = T_STRING;
  } else {
    SetNumberForms(value, result);
    value.Type = T_DOUBLE;
    if (WideResult) {
      // A DOUBLE still, but its integer forms are the exact ones.
      value.WideInteger = true;
      value.Int64 = WideBits;
      // Replaces the form SetNumberForms made from the rounded double with the low 32 bits of the
      // exact integer.
      value.Int = static_cast<std::int32_t>(static_cast<std::uint32_t>(WideBits));
    }
  }
}

bool Quarn::ExpressionValue(const char* text, Value& value) {
  double d = EvalExpression(text);
  if (Failed()) return false;
  FillExpressionValue(d, value);
  // The result counts as a window because of how the text begins, whatever type the evaluation
  // gave. The handle is then taken from the variable and not from the computed number.
  if (std::strncmp(SkipBlanks(text), kCurrentWindowToken.text, 3) == 0) {
    Variable* w = FindVariable(kCurrentWindowToken.text);
    value.Type = T_WINDOW;
    if (w) {
      value.Object = ReadCell(w->Data);
      value.DataPtr = w->Data;
      value.Var = w;
    } else {
      // A missing variable is no error here: what the lookup recorded is cleared, and the number
      // just computed serves as the handle.
      ErrorCode = 0;
      value.Object = static_cast<std::uint32_t>(value.Int);
    }
  }
  return true;
}

}  // namespace quarn
