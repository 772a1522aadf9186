// The engine: one object holds everything a running program has.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blocks.h"
#include "call_records.h"
#include "control_stack.h"
#include "module.h"
#include "parsed_line.h"
#include "quarn/command_info.h"
#include "quarn/error_codes.h"
#include "quarn/image_format.h"
#include "text_appends.h"
#include "types.h"
#include "variable.h"

class CWnd;

namespace quarn {

class Quarn;
struct CallArgument;
struct CallResult;
class ExpressionCache;
class LineCache;
class ModalLoop;
struct TypeDef;

// The values of a window or dialog event, as the program's handler sees them.
struct EventValues {
  std::int32_t Message = 0, Param1 = 0, Param2 = 0, X = 0, Y = 0;
  std::int32_t Notify = 0, MenuId = 0, ControlId = 0, Window = 0;
};

// Whether the command table lets a line's count of arguments through to its handler.
inline bool CountAccepted(const ParsedLine& line) {
  const CommandInfo& info = kCommandInfo[line.Code];
  return line.Count >= info.Least && line.Count <= info.Most;
}

// Every command handler has this shape: true to go on with the next line, false to stop.
using Handler = bool (*)(Quarn&, ParsedLine&);

constexpr std::size_t kPrintBufferSize = 65535;
// The ErrorCode of a run stopped by its host (RequestStop); no program line sets it.
constexpr ErrorNumber kStoppedByHost = ERR_STOPPED_BY_HOST;

class Quarn {
 public:
  Quarn();
  virtual ~Quarn();
  Quarn(const Quarn&) = delete;
  Quarn& operator=(const Quarn&) = delete;

  virtual void ReportError();
  virtual void BeginRun() {}

  bool Load();
  bool Run();
  void Cleanup();

  // Program image (engine/lines.cpp).
  bool BuildLineTable();
  bool RegisterLabels();
  // Returns 0 on success, 1 on failure with ErrorCode set.
  int ParseLine(ParsedLine& line, char* text);
  // Parses and runs the handler; false when the line failed or asked to stop.
  bool Dispatch(ParsedLine& line);
  // Runs the handler of a parsed line, the one way every caller does: a count of arguments
  // outside the command's range (kCommandInfo) stops with the command's count ErrorCode
  // before the handler runs. False when the line failed or asked to stop.
  bool RunCommand(ParsedLine& line) {
    if (!CountAccepted(line)) return Fail(kCommandInfo[line.Code].CountError), false;
    if (LeavesStringsAlone(line.Code)) return CommandTable[line.Code](*this, line);
    // Before and after: the command may write into strings, or run what does.
    StringsMayChange();
    bool goOn = CommandTable[line.Code](*this, line);
    StringsMayChange();
    return goOn;
  }
  // Appends to the end of a string (text_appends.h): what every step that may write into
  // strings, or read SYSTEM_STRING0 as a variable, calls first.
  TextAppends Appends;
  void StringsMayChange() { Appends.MayChange(SystemString ? SystemString->Base : nullptr); }
  void PayStringResult() {
    if (SystemString) Appends.Pay(SystemString->Base);
  }
  // The characters of a STRING value's text, at most `most`, from the length the last
  // append left where it is that text's, else read as TextLength reads them.
  std::size_t KnownTextLength(const Value& value, std::size_t most) const;
  std::uint32_t SourceLineOf(std::uint32_t lineIndex) const;
  // The source line that the fatal error box names: the failing line's, or for a line of the
  // compiler's helpers (before kProgramStartLabel) that of the innermost call from the program.
  std::uint32_t ErrorSourceLine();
  // Defines a label at LineIndex unless a label of that name exists.
  bool DefineLabelNamed(const char* name, std::size_t length);

  // The command code of a stored line, or -1 for a line without a command token.
  int LineCode(std::uint32_t index) const;

  // Subroutines (engine/subroutines.cpp).
  // A label by name, or by the name held in a string variable for "$name".
  Variable* FindLabel(const char* argument);
  // Runs the subroutine named by argument 0 of `line` with the arguments that follow.
  bool CallSub(ParsedLine& line);
  // A call of subroutine `sub` from an expression, with the values of its argument slots
  // instead of a call line; `resultType` as the call line's ResultType would be after it.
  // False when it failed, with ErrorCode set.
  bool CallWithValues(Variable* sub, const CallArgument* args, int count, std::int32_t& resultType);
  // The first step of every call: its entry on the ControlStack (ErrorCode 34 when full).
  bool EnterCall();
  // The rest of a call: the subroutine's scope with its parameters filled from `args`, its
  // lines run, the scope left again.
  bool RunCall(Variable* sub, CallArguments& args, std::int32_t& resultType);
  CallFrames Frames;  // parameter records of finished calls, kept for reuse
  // The event gate (engine/events.cpp): every window, dialog and timer event enters the
  // interpreter here. Refused once an error is pending. The command the event interrupts
  // finds its state as it left it: the event entries of the constant table (all but the
  // menu id, which stays set after a menu event), the result registers, the string result,
  // the arrays' current elements and, on success, LineIndex. On success `result` is the INT
  // the subroutine returned, else 0; on failure the error stays, LineIndex names the failing
  // line, and the innermost modal loop is ended so that the program can stop.
  bool RunEventSubroutine(const char* name, const EventValues& event, std::int32_t& result);
  int EventDepth = 0;                  // events being handled, nested
  std::vector<ModalLoop*> ModalLoops;  // innermost last (events.h)

  // Creates the parameter templates of a subroutine or external function from the text
  // between `open` and `close`, its parentheses.
  bool DeclareParameterList(Variable* label, const char* open, const char* close);

  // Variables (engine/variables.cpp).
  Variable* CreateVariable(const char* declaration, int type, bool allocate,
                           Variable* head = nullptr);
  Variable* FindVariable(const char* reference, Variable* start = nullptr,
                         bool callFallback = false);
  Variable* DeleteVariable(const char* name);
  Variable* DeleteVariable(Variable* v);
  void FreeChain(Variable* record, bool keepParams);
  Variable* GlobalsChain() const;  // first record of the program's globals scope
  // A name as plain references find it: the current chain, then the globals in a call.
  Variable* LookUpName(const char* name, std::size_t length);
  // The same with the name's NameKeyOf known.
  Variable* LookUpName(const char* name, std::size_t length, std::uint32_t key);
  // Steps of array subscripts, shared with compiled expressions: the value of an index
  // variable (ErrorCode 14 unless INT or UINT), the range check of one subscript and the
  // selection of the element (ErrorCode 7 outside the storage).
  bool SubscriptIndex(const Variable* index, std::int64_t& out) {
    if (index->Type != T_INT && index->Type != T_UINT) return Fail(ERR_WRONG_TYPE), false;
    out = index->Type == T_INT ? static_cast<std::int32_t>(ReadCell(index->Data))
                               : static_cast<std::int64_t>(ReadCell(index->Data));
    return true;
  }
  bool SubscriptInRange(const Variable* v, int dimension, std::int64_t index) {
    bool outside = v->Dims[dimension] > 0 ? (index < 0 || index >= v->Dims[dimension]) : index != 0;
    // Further subscripts of a single string only mean "the rest".
    if (v->Type == T_STRING && v->Limit == 1 && dimension > 0) outside = false;
    return outside ? (Fail(ERR_OUT_OF_RANGE), false) : true;
  }
  // `index` holds `count` subscripts that passed SubscriptInRange (the others 0), so the
  // element's number is below the array's 2^30 elements.
  Variable* SelectElement(Variable* v, const std::int64_t index[3], int count) {
    if (count == 1 && v->Type != T_STRING) {
      // The most common case: the element's bytes are within the storage exactly when its
      // number is below Count.
      auto element = static_cast<std::uint32_t>(index[0]);
      if (!v->Base || element >= v->Count) return Fail(ERR_OUT_OF_RANGE), nullptr;
      v->Data = v->Base + static_cast<std::size_t>(element) * kTypeSize[v->Type];
      return v;
    }
    bool singleString = v->Type == T_STRING && v->Limit == 1;
    // One subscript leaves the others 0, and selects by itself.
    std::uint32_t element = static_cast<std::uint32_t>(
        singleString || count == 1 ? index[0]
                                   : index[0] + (index[2] * v->Dims[1] + index[1]) * v->Dims[0]);
    std::uint32_t stride =
        static_cast<std::uint32_t>(v->Type == T_STRING ? v->Limit : kTypeSize[v->Type]);
    std::uint64_t bytes =
        static_cast<std::uint64_t>(v->Count) * static_cast<std::uint32_t>(kTypeSize[v->Type]);
    if (!v->Base || static_cast<std::uint64_t>(element + 1) * stride > bytes) {
      Fail(ERR_OUT_OF_RANGE);
      return nullptr;
    }
    v->Data = v->Base + static_cast<std::uint64_t>(element) * stride;
    if (singleString)
      v->Capacity = count == 1 ? 1 : v->Dims[0] - static_cast<std::int32_t>(index[0]);
    return v;
  }
  // Counts every change to the chains' links, so that a variable found earlier can be
  // reused as long as the count is the same.
  void ChainsChanged() {
    ChainEpoch = ++EpochsIssued;
    ++GlobalsEpoch;
  }
  std::uint64_t ChainEpoch = 1;
  // Every ChainEpoch given out so far: a new epoch is never one seen before, so that a call
  // may give its caller's epoch back when the caller's scope is the one it had then.
  std::uint64_t EpochsIssued = 1;
  // A change that leaves the program's globals as they were: a call's scope entered or
  // left, its parameters and locals made or freed. GlobalsEpoch counts the others.
  void ScopeChanged() { ChainEpoch = ++EpochsIssued; }
  std::uint64_t GlobalsEpoch = 1;
  // The subroutine or function a plain name finds, as FindVariable finds it, with the label
  // of the globals it found kept in `cache`: while the globals stay as they were, and no
  // name of the current call's scope is the same, the name finds that label again.
  struct CalleeCache {
    Variable* label = nullptr;
    std::uint64_t epoch = 0;
    std::uint64_t scope = 0;  // the ChainEpoch it was found in
    std::size_t plain = 0;    // the name's length, and its NameKeyOf
    std::uint32_t key = 0;
  };
  Variable* FindCallee(const std::string& name, CalleeCache& cache);
  // Copies a user-type instance member by member; ErrorCode 11 when the shapes differ.
  bool CopyInstance(Variable* destination, const Variable* source);

  // Arguments and expressions (engine/expressions.cpp).
  Value* EvalArg(Value& value, ParsedLine& line, int index, int expectedType);
  double EvalExpression(const char* text);
  // EvalExpression from a point where the first groups of the text are evaluated already
  // (see Evaluator::Resume); compiled expressions hand over their calls this way. With
  // `calls`, the first `callCount` calls of the text were made already and gave these
  // results, which the text evaluator takes in their place.
  double ResumeExpression(const char* text, std::size_t length, const double* numbers,
                          int numberCount, const std::string* names, int nameCount,
                          const CallResult* calls = nullptr, int callCount = 0);
  // A call of a command or subroutine named `callee` inside an expression: the arguments
  // become argument texts of a call line, as the text evaluator writes its slots. False
  // with ErrorCode set when the callee is none or the call failed.
  // With `cache`, a subroutine is found through FindCallee.
  bool CallFromExpression(const std::string& callee, const CallArgument* args, int count,
                          CallResult& result, CalleeCache* cache = nullptr);

  // Declarations and assignment (engine/declarations.cpp, engine/assignment.cpp).
  // A user type by name (case ignored; type names keep 16 characters), or nullptr.
  TypeDef* FindTypeDef(const char* name);
  // Runs an assignment line (command 20): values 1.. go into the target named by
  // argument 0 and the elements after it. A missing plain name is created when
  // `createMissing` is set. Returns the target, or nullptr with ErrorCode set.
  Variable* Assign(ParsedLine& line, bool createMissing);
  // Stores an evaluated value into one element of `target`, converted to its type;
  // `capacity` is the usable bytes at `element` when the target is a STRING. A value with
  // `Var` set follows the conversions of variable sources; other values are results (a
  // text, or a number; a number stored into a POINTER takes SYSTEM_POINTER0). ErrorCode 11
  // when the value cannot be stored there.
  bool StoreValue(Variable* target, std::uint8_t* element, std::int32_t capacity,
                  const Value& value);
  // The steps of an assignment between finding its target and storing its values: the
  // checks of the target (ErrorCode 58 read-only, 1 several values into one element), and
  // the element value k goes to (65 beyond the storage, 11 without storage).
  struct AssignmentShape {
    std::uint8_t* first = nullptr;
    std::int32_t capacity = 0;
    std::size_t stride = 0, offset = 0, end = 0;
  };
  bool BeginAssignment(Variable* target, int values, AssignmentShape& shape) {
    if (target->ReadOnly) return Fail(ERR_ASSIGN_TO_CONSTANT), false;
    if (values > 1 && !target->IsArray) return Fail(ERR_MALFORMED), false;
    // Evaluating a value may move the target's current element (a[1] = a[0]): keep it.
    shape.first = target->Data;
    shape.capacity = target->Capacity;
    shape.stride = target->Type == T_STRING ? static_cast<std::size_t>(shape.capacity)
                                            : static_cast<std::size_t>(kTypeSize[target->Type]);
    shape.offset =
        shape.first && target->Base ? static_cast<std::size_t>(shape.first - target->Base) : 0;
    shape.end = static_cast<std::size_t>(target->Count) * kTypeSize[target->Type];
    return true;
  }
  std::uint8_t* AssignmentElement(const Variable* target, const AssignmentShape& shape, int k) {
    std::size_t at = shape.offset + static_cast<std::size_t>(k) * shape.stride;
    if (target->IsArray && target->Base && at >= shape.end)
      return Fail(ERR_BEYOND_ARRAY_END), nullptr;
    if (!shape.first) return Fail(ERR_CANNOT_ASSIGN), nullptr;  // a variable without storage
    return shape.first + static_cast<std::size_t>(k) * shape.stride;
  }
  // Stores a number an expression gave into an element of a numeric type, as StoreValue
  // stores such a result.
  void StoreNumberResult(int type, std::uint8_t* element, double number);
  // Stores a numeric variable's element into an element of numeric `type` as StoreValue
  // stores the variable's value; false, with nothing done, for the sources it leaves to
  // StoreValue (other types, missing storage, or a type the target does not accept).
  bool StoreNumberOfVariable(int type, std::uint8_t* element, const Variable* source);
  // Stores a number literal's text as its target's type reads it.
  bool StoreNumberText(Variable* target, std::uint8_t* element, const char* text);
  // Frees the objects of command 216 that command 217 has not freed.
  void FreeAllocatedObjects();

  // Result variables: store a command's result and set the line's ResultType.
  void SetIntResult(ParsedLine& line, std::int32_t value, int type = T_INT);
  void SetStringResult(ParsedLine& line, const char* text);
  void SetDoubleResult(ParsedLine& line, double value);
  void SetFloatResult(ParsedLine& line, float value);
  void SetInt64Result(ParsedLine& line, std::int64_t value, int type = T_INT64);
  // An address into SYSTEM_POINTER0, with the variable it points into (or nullptr).
  void SetPointerResult(ParsedLine& line, std::uint32_t address, Variable* target);
  // Puts a text into SYSTEM_STRING0, cut to its capacity.
  void SetSystemString(const char* text);
  // Fills a value from a variable's current element, as a variable argument does.
  void FillValueFromVariable(Variable* v, Value& value);
  // ErrorCode 14, 19 or 20 when a value does not have the expected type.
  bool CheckExpectedType(const Value& value, int expectedType);
  // The value an expression argument gets from EvalExpression's result.
  void FillExpressionValue(double result, Value& value);
  // The value of a number literal argument.
  static bool NumberLiteralValue(const char* text, Value& value);

  void Fail(ErrorNumber code) { ErrorCode = code; }
  bool Failed() const { return ErrorCode != 0; }

  // Asks the running program to stop; safe to call from any thread. Every line started
  // after the request fails with kStoppedByHost, so loops, calls and waits unwind and Run
  // returns. The request stays until the next Load.
  void RequestStop() { StopRequested.store(true, std::memory_order_relaxed); }
  // Sets kStoppedByHost when a stop was requested; true then. For the run loops and waits.
  bool StopIfRequested() {
    if (!StopRequested.load(std::memory_order_relaxed)) return false;
    ErrorCode = kStoppedByHost;
    return true;
  }

  // The random generator: a 32-bit linear congruential state.
  int NextRandom() {
    RandomState = RandomState * 214013u + 2531011u;
    return static_cast<int>((RandomState >> 16) & 32767);
  }

  CWnd* CurrentWindow() const;
  void SetCurrentWindow(CWnd* window);
  // Starts the window system before the first thing that may rely on it: creating a window
  // or dialog, a common dialog, loading or calling a library of the program's. A program
  // that does none of these never loads it (startup/system_imports.py).
  void StartWindowSystem() {
    if (Windows) Windows->Start(*this);
  }
  // The system window of a window or dialog object, when the windows layer is present.
  HWND WindowHandleOf(CWnd* object) {
    return Windows && object ? Windows->HandleOf(object) : nullptr;
  }

  // Modules of the subsystems above the engine (module.h). Installing one in a slot replaces
  // what was there; the windows module also becomes `Windows`.
  void InstallModule(ModuleSlot slot, std::unique_ptr<Module> module);
  template <class T>
  T& ModuleOf() {
    return static_cast<T&>(*Modules[static_cast<int>(T::kSlot)]);
  }
  bool HasModule(ModuleSlot slot) const { return Modules[static_cast<int>(slot)] != nullptr; }
  // Lets the module that owns objects of `type` release the one an element holds.
  void ReleaseObject(int type, std::uint8_t* cell);

  std::string ModuleDirectory;
  std::int32_t ConstantTable[kConstantCount] = {};
  bool Loaded = false;
  bool StringResult = false;
  // Set with EvalExpression's number when it is a 64-bit integer: its exact value is
  // WideBits, and the double returned the nearest one.
  bool WideResult = false;
  std::int64_t WideBits = 0;
  bool ConsoleOpen = false;
  bool AutoDeclare = true;
  std::int32_t DecimalPlaces = 2;
  std::uint32_t RandomState = 1;

  Variable* SystemString = nullptr;
  Variable* SystemInt = nullptr;
  Variable* SystemFloat = nullptr;
  Variable* SystemDouble = nullptr;
  Variable* SystemPointer = nullptr;
  Variable* SystemInt64 = nullptr;
  // One of the result variables above: ordinary records, but the engine's own, and
  // overwritten by the next command that gives a result.
  bool IsResultVariable(const Variable* v) const {
    return v == SystemString || v == SystemInt || v == SystemFloat || v == SystemDouble ||
           v == SystemPointer || v == SystemInt64;
  }
  Variable StdOut, StdIn, DecimalPrec;  // head of the main chain, in this order
  // Head record of the objects allocated by command 216: they belong to no scope and live
  // until command 217 frees them or Cleanup does.
  Variable AllocatedObjects;

  std::vector<std::unique_ptr<TypeDef>> TypeDefs;
  std::unique_ptr<char[]> PrintBuffer;
  std::vector<Variable*> ScopeStack;  // saved scope chains of active calls
  std::map<std::string, std::uint32_t> NamedValues;

  std::uint8_t* ProgramImage = nullptr;
  std::vector<char*> LineTable;
  std::vector<std::uint32_t> SourceLines;
  std::uint32_t LineCount = 0;
  std::uint32_t LineIndex = 0;
  std::uint8_t ErrorCode = 0;
  std::atomic<bool> StopRequested{false};
  bool ProgramEnded = false;  // END ran: no further line runs and no event enters

  LinePool Lines;                                // records for calls and expressions, reused
  std::unique_ptr<ExpressionCache> Expressions;  // compiled expressions by text
  std::unique_ptr<LineCache> CompiledLines;      // compiled lines by line index
  std::unique_ptr<ParsedLine> MainLine;
  std::unique_ptr<ParsedLine> ScratchLine;
  ControlStack Stack;
  BlockRegistry Blocks;  // the blocks of MEMORY variables
  Handler CommandTable[kCommandCount + 1] = {};
  // The cells of SYSTEM_STDIN0 and SYSTEM_STDOUT0.
  std::uint8_t StdInCell[4] = {}, StdOutCell[4] = {};

  std::unique_ptr<Module> Modules[static_cast<int>(ModuleSlot::kCount)];
  WindowSystem* Windows = nullptr;  // the windows module, when installed

 private:
  friend class CallArguments;  // evaluates argument slots as EvalArg evaluates texts
  void BuildBuiltins();
  bool CreateResultVariables();
  void RelinkBuiltins();
  bool ParseCodedLine(ParsedLine& line, char* text);
  bool ParseCallLine(ParsedLine& line, const char* text, const char* wordEnd);

  Variable* FindInChain(Variable* start, const char* name, std::size_t length) const;
  Variable* FindInChain(Variable* start, const char* name, std::size_t length,
                        std::uint32_t key) const;
  void ParseAssignment(ParsedLine& line, const char* text, const char* equals);
  Variable* ResolveElement(Variable* v, const char* subscripts, Variable* chain);
  Variable* RunFallbackCall(const char* text);
  bool RunSubroutineLines(std::uint32_t first, std::int32_t& resultType);
  bool StringLiteralValue(char* text, Value& value);
  bool VariableValue(const char* text, Value& value);
  bool ExpressionValue(const char* text, Value& value);
};

// How a subscript text is evaluated: an integer literal (its value in `literal`), an
// expression, or an index variable.
enum class SubscriptForm { kLiteral, kExpression, kVariable };
SubscriptForm ClassifySubscript(const char* text, std::int64_t& literal);
// Splits the subscripts after an array name's '[' ("a,b,c]", up to the last ']') into up
// to three texts; returns how many, or -1 without ']'.
int SplitSubscripts(const char* text, char out[3][kArgSlot]);

// The handler of the codes that no layer of this build registers: ErrorCode 1.
bool Unimplemented(Quarn& q, ParsedLine& line);
// The operation of a command code, for messages and tools.
const char* CommandName(int code);
// Fills the constant table with its initial values (engine/constants.cpp).
void FillConstantTable(std::int32_t table[kConstantCount]);

}  // namespace quarn
