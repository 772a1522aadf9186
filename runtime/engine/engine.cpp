// The engine object: construction, Load, Run, Cleanup and the fatal error box.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "compiled_expressions.h"
#include "compiled_lines.h"
#include "message_box.h"
#include "quarn/constant_names.h"
#include "quarn/engine_commands.h"
#include "quarn/fatal_box.h"
#include "quarn.h"
#include "text.h"
#include "typedefs.h"

namespace quarn {
namespace {

// Holds the interpreter's life cycle. The constructor sets up what lasts as long as the object,
// Load creates the per-program state, Run feeds each non-empty line to Dispatch until one ends the
// program, and Cleanup tears the state down so that Load can start again. Run refuses to start
// before a successful Load and without a program image. Three built-in variables are members of
// the engine and head the variable chain, with the program's variables following DecimalPrec.
// Commands hand back values through the system result variables, with the line's ResultType
// telling which one to read.
void NameBuiltin(Variable& v, const char* name, TypeCode type) {
  CopyCut(v.Name, name, sizeof v.Name);
  v.NameKey = NameKeyOf(v.Name, sizeof v.Name);
  v.Type = type;
  v.Static = true;
  v.Count = 1;
}

}  // namespace

Quarn::Quarn() {
  BuildBuiltins();
  // The layers above the engine register their handlers (RegisterAllCommands); until then
  // their codes stop the program.
  std::fill(CommandTable, CommandTable + kCommandCount, Unimplemented);
  // Must follow the fill, which would otherwise overwrite these handlers.
  RegisterEngineCommands(*this);
  FillConstantTable(ConstantTable);
}

Quarn::~Quarn() { Cleanup(); }

void Quarn::BuildBuiltins() {
  NameBuiltin(DecimalPrec, "DECIMAL_PREC", SYSTEM_0);
  // The variable has no storage of its own: it aliases DecimalPlaces, so the default that Load
  // assigns shows through it.
  DecimalPrec.Data = reinterpret_cast<std::uint8_t*>(&DecimalPlaces);
  NameBuiltin(StdIn, "SYSTEM_STDIN0", T_FILE);
  NameBuiltin(StdOut, "SYSTEM_STDOUT0", T_FILE);
  StdIn.Data = StdIn.Base = StdInCell;
  StdOut.Data = StdOut.Base = StdOutCell;
  SetCellPointer(StdInCell, stdin);
  SetCellPointer(StdOutCell, stdout);
  RelinkBuiltins();
}

// Restores the bare chain StdOut, StdIn, DecimalPrec. Whatever followed DecimalPrec is dropped
// without being freed, so Cleanup frees the chain first.
void Quarn::RelinkBuiltins() {
  ChainsChanged();
  StdOut.Prev = nullptr;
  StdOut.Next = &StdIn;
  StdIn.Prev = &StdOut;
  StdIn.Next = &DecimalPrec;
  DecimalPrec.Prev = &StdIn;
  DecimalPrec.Next = nullptr;
}

bool Quarn::CreateResultVariables() {
  SystemFloat = CreateVariable("SYSTEM_FLOAT0", T_FLOAT, true);
  SystemInt = CreateVariable("SYSTEM_INT0", T_INT, true);
  SystemInt64 = CreateVariable("SYSTEM_INT64", T_INT64, true);
  SystemDouble = CreateVariable("SYSTEM_DOUBLE0", T_DOUBLE, true);
  SystemString = CreateVariable("SYSTEM_STRING0[65535]", T_ISTRING, true);
  SystemPointer = CreateVariable("SYSTEM_POINTER0", T_POINTER, true);
  // The result setters write straight through these pointers, so Load gives up if one is missing.
  return SystemFloat && SystemInt && SystemInt64 && SystemDouble && SystemString &&
         SystemString->Data && SystemPointer;
}

bool Quarn::Load() {
  if (Loaded) {
    Cleanup();
    // Cleanup leaves this flag alone; clearing it here makes Run refuse if the rest of Load fails.
    Loaded = false;
  }
  PrintBuffer = std::make_unique<char[]>(kPrintBufferSize);
  DecimalPlaces = 2;
  MainLine = std::make_unique<ParsedLine>();
  Expressions = std::make_unique<ExpressionCache>();
  CompiledLines = std::make_unique<LineCache>();
  ScratchLine = std::make_unique<ParsedLine>();
  Stack.Allocate();
  ErrorCode = 0;
  StopRequested = false;
  ProgramEnded = false;
  if (!CreateResultVariables()) {
    Cleanup();
    return false;
  }
  RandomState = static_cast<std::uint32_t>(std::time(nullptr)) >> 1;
  NextRandom();
  SetCurrentWindow(nullptr);
  // Modules are told only once the result variables exist, while Loaded is still false.
  for (auto& module : Modules)
    if (module) module->AfterLoad(*this);
  Loaded = true;
  return true;
}

bool Quarn::Run() {
  ErrorCode = 0;
  ProgramEnded = false;
  if (!Loaded || !ProgramImage) return false;
  BeginRun();
  Appends.Reset();
  LineIndex = 0;
  LineCount = 0;
  // A false with ErrorCode still 0 counts as a successful run, and no error box appears on this
  // path.
  if (!BuildLineTable()) return ErrorCode == 0;
  Loaded = false;
  bool labelsOk = RegisterLabels();
  // Set back before the result is checked, so a label failure still leaves the engine loaded for
  // another Run.
  Loaded = true;
  if (!labelsOk) return false;
  // Compiled lines are looked up by line index, so the cache has to match the table just built.
  if (CompiledLines) CompiledLines->Reset(LineCount);
  for (LineIndex = 0; LineIndex < LineCount; ++LineIndex) {
    if (*LineTable[LineIndex] == 0) continue;
    if (!Dispatch(*MainLine) || ErrorCode != 0) {
      // The break skips the loop's own increment, and the error lookup expects LineIndex one past
      // the failed line: a failure at index 4 leaves 5, and SourceLineOf(5) reads SourceLines[4].
      ++LineIndex;
      break;
    }
  }
  ReportError();
  ConsoleOpen = false;
  ProgramEnded = false;  // the run is over; what its host does with the engine next may run
  return ErrorCode == 0;
}

bool Quarn::Dispatch(ParsedLine& line) {
  // After END no line runs, wherever the lines are: an event handler that ended the program
  // ends the loops it ran inside too.
  if (ProgramEnded) return false;
#if QUARN_FAST_PATHS
  // A line without a compiled form, or whose compiled form declines, falls through to the text
  // parser below.
  if (CompiledLine* compiled = CompiledLines ? CompiledLines->At(*this, LineIndex) : nullptr) {
    ErrorCode = 0;
    if (StopIfRequested()) return false;
    Outcome ran = compiled->Execute(*this, line);
    if (ran != Outcome::kDeclined) return ran == Outcome::kGoOn;
  }
#endif
  if (ParseLine(line, LineTable[LineIndex]) != 0) return false;
  // Cleared only after a successful parse, so a code left by a failed one survives for
  // ReportError.
  ErrorCode = 0;
  if (StopIfRequested()) return false;
  return RunCommand(line);
}

std::uint32_t Quarn::SourceLineOf(std::uint32_t lineIndex) const {
  if (lineIndex == 0 || SourceLines.empty()) return 1;
  return SourceLines[lineIndex - 1] + 1;
}

// An error in a line before the program start label is reported at the nearest calling line at or
// after it. With the label at index 100 and a failure at 40, a caller at 120 gives
// SourceLineOf(121). Without such a caller the failed line itself is reported.
std::uint32_t Quarn::ErrorSourceLine() {
  const std::size_t length = sizeof kProgramStartLabel - 1;
  const Variable* start = FindInChain(&StdOut, kProgramStartLabel, length);
  const std::uint32_t failed = LineIndex > 0 ? LineIndex - 1 : 0;  // LineIndex is one past it
  if (!start || start->Type != LABEL_0 || failed >= static_cast<std::uint32_t>(start->Capacity))
    return SourceLineOf(LineIndex);
  // A call leaves the calling line's index under its marker.
  for (std::size_t depth = 0; depth + 1 < Stack.Top(); ++depth) {
    if (Stack.Peek(depth) != kCallMarker) continue;
    const std::int32_t caller = Stack.Peek(depth + 1);
    if (caller >= start->Capacity && static_cast<std::uint32_t>(caller) < LineCount)
      return SourceLineOf(static_cast<std::uint32_t>(caller) + 1);
  }
  return SourceLineOf(LineIndex);
}

// Run calls this however the loop ended; a stop with ErrorCode 0 shows nothing.
void Quarn::ReportError() {
  if (ErrorCode == 0) return;
  // From the top layer down: windows go before the console.
  for (int slot = static_cast<int>(ModuleSlot::kCount) - 1; slot >= 0; --slot)
    if (Modules[slot]) Modules[slot]->BeforeErrorBox(*this);
  char text[160];
  std::snprintf(text, sizeof text, kFatalBoxFormat, static_cast<int>(ErrorSourceLine()),
                static_cast<unsigned>(ErrorCode));
  // A box the system never made still reports the error, where a script can see it.
  if (ShowMessageBoxRetrying(nullptr, text, kFatalBoxCaption, MB_OK | MB_ICONERROR) <= 0)
    WriteBoxToStandardError(text, kFatalBoxCaption);
}

void Quarn::Cleanup() {
  ChainsChanged();
  Appends.Reset();
  if (!ScopeStack.empty()) {
    // The innermost call's chain is current; the outer calls' chains wait on the stack
    // above the program's globals.
    FreeChain(DecimalPrec.Next, false);
    // Stops above index 0, which holds the globals. They are linked back behind DecimalPrec so
    // that the FreeChain from StdOut below reaches them.
    for (std::size_t i = ScopeStack.size() - 1; i > 0; --i) FreeChain(ScopeStack[i], false);
    DecimalPrec.Next = ScopeStack.front();
    if (DecimalPrec.Next) DecimalPrec.Next->Prev = &DecimalPrec;
    ScopeStack.clear();
  }
  BeginRun();
  MainLine.reset();
  Expressions.reset();
  CompiledLines.reset();
  ScratchLine.reset();
  PrintBuffer.reset();
  Stack.Release();
  LineTable.clear();
  SourceLines.clear();
  FreeChain(&StdOut, false);
  FreeAllocatedObjects();
  Blocks.ReleaseAll();
  RelinkBuiltins();
  // InterruptedState tests these pointers for null, so they must not outlive their variables.
  SystemString = SystemInt = SystemFloat = SystemDouble = SystemPointer = SystemInt64 = nullptr;
  TypeDefs.clear();
  NamedValues.clear();
  for (auto& module : Modules)
    if (module) module->Reset(*this);
}

void Quarn::InstallModule(ModuleSlot slot, std::unique_ptr<Module> module) {
  auto& place = Modules[static_cast<int>(slot)];
  // Windows is a second, non-owning pointer and must be taken before the move empties `module`.
  if (slot == ModuleSlot::kWindows) Windows = static_cast<WindowSystem*>(module.get());
  place = std::move(module);
}

// Modules are asked in slot order, and the first to return true ends the search.
void Quarn::ReleaseObject(int type, std::uint8_t* cell) {
  for (auto& module : Modules)
    if (module && module->ReleaseObject(*this, type, cell)) return;
}

CWnd* Quarn::CurrentWindow() const {
  // The table entry is a signed 32-bit number; the unsigned step keeps an address such as
  // 0x80001000 from being sign-extended.
  return reinterpret_cast<CWnd*>(
      static_cast<std::uintptr_t>(static_cast<std::uint32_t>(ConstantTable[CONST_CURRENTWINDOW])));
}

void Quarn::SetCurrentWindow(CWnd* window) {
  ConstantTable[CONST_CURRENTWINDOW] =
      static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(window));
}

// The caller passes the type because RunEventSubroutine, for one, takes the value only when it is
// T_INT.
void Quarn::SetIntResult(ParsedLine& line, std::int32_t value, int type) {
  WriteCell(SystemInt->Data, static_cast<std::uint32_t>(value));
  line.ResultType = type;
}

void Quarn::SetStringResult(ParsedLine& line, const char* text) {
  SetSystemString(text);
  line.ResultType = T_STRING;
}

void Quarn::SetDoubleResult(ParsedLine& line, double value) {
  std::memcpy(SystemDouble->Data, &value, sizeof value);
  line.ResultType = T_DOUBLE;
}

void Quarn::SetFloatResult(ParsedLine& line, float value) {
  std::memcpy(SystemFloat->Data, &value, sizeof value);
  line.ResultType = T_FLOAT;
}

void Quarn::SetInt64Result(ParsedLine& line, std::int64_t value, int type) {
  std::memcpy(SystemInt64->Data, &value, sizeof value);
  line.ResultType = type;
}

void Quarn::SetPointerResult(ParsedLine& line, std::uint32_t address, Variable* target) {
  WriteCell(SystemPointer->Data, address);
  // The target travels with the address; InterruptedState saves and restores both.
  SystemPointer->Target = target;
  line.ResultType = T_POINTER;
}

void Quarn::SetSystemString(const char* text) {
  char* result = reinterpret_cast<char*>(SystemString->Base);
  // One byte is kept for the terminator: a Dims[0] of 65535 allows 65534 characters, and longer
  // text is cut.
  std::size_t n = BoundedLength(text, static_cast<std::size_t>(SystemString->Dims[0]) - 1);
  // memmove allows `text` to lie inside the result buffer itself.
  std::memmove(result, text, n);
  result[n] = 0;
  Appends.ResultWritten(n);
}

// Uses the length remembered by Appends to avoid a scan, but only when it is below the variable's
// capacity. With capacity 10, a remembered 12 is ignored and the stored text is measured. A
// negative capacity counts as 0, so it cannot turn into a huge unsigned limit.
std::size_t Quarn::KnownTextLength(const Value& value, std::size_t most) const {
  std::size_t known;
  if (value.Var && value.Var->Type == T_STRING && value.Str &&
      Appends.KnownLength(value.Str, known) &&
      known < static_cast<std::size_t>(std::max(value.Var->Capacity, 0)))
    return std::min(known, most);
  return StoredTextLength(value, most);
}

// Text that fills its variable may have no terminator, so the scan is limited by the variable's
// size too: with `most` 1023 and a capacity of 20 it stops at 20. A size of 0 or less leaves
// `most` as the only limit, and a null text has length 0.
std::size_t StoredTextLength(const Value& value, std::size_t most) {
  if (!value.Str) return 0;
  const Variable* v = value.Var;
  if (v && v->Type == T_STRING && v->Capacity > 0)
    most = std::min(most, static_cast<std::size_t>(v->Capacity));
  else if (v && v->Type == T_MEMORY && v->Extra > 0)
    most = std::min(most, static_cast<std::size_t>(v->Extra));
  return BoundedLength(value.Str, most);
}

}  // namespace quarn
