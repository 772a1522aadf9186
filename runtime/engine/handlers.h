// Declarations of the command handlers, grouped by the file that defines them.
#pragma once
#include "quarn.h"

namespace quarn {

// engine/command_table.cpp
bool Unimplemented(Quarn& q, ParsedLine& line);
bool CommandTableIsOrdered();

// engine/flow.cpp
bool NoOp(Quarn& q, ParsedLine& line);
bool End(Quarn& q, ParsedLine& line);
bool DefineLabel(Quarn& q, ParsedLine& line);
bool CountedLoopStart(Quarn& q, ParsedLine& line);
bool CountedLoopEnd(Quarn& q, ParsedLine& line);
bool WhileStart(Quarn& q, ParsedLine& line);
bool WhileEnd(Quarn& q, ParsedLine& line);
bool Conditional(Quarn& q, ParsedLine& line);
bool Else(Quarn& q, ParsedLine& line);
bool SelectionStart(Quarn& q, ParsedLine& line);
bool CaseReached(Quarn& q, ParsedLine& line);
bool SelectionEnd(Quarn& q, ParsedLine& line);
bool RepeatStart(Quarn& q, ParsedLine& line);
bool RepeatEnd(Quarn& q, ParsedLine& line);
bool Jump(Quarn& q, ParsedLine& line);

// engine/subroutines.cpp
bool CallSubroutine(Quarn& q, ParsedLine& line);
bool Return(Quarn& q, ParsedLine& line);
bool DeclareParameters(Quarn& q, ParsedLine& line);

// library/console.cpp
bool Print(Quarn& q, ParsedLine& line);
bool ReadLine(Quarn& q, ParsedLine& line);
bool SetConsoleCursor(Quarn& q, ParsedLine& line);
bool SetDecimalPrecision(Quarn& q, ParsedLine& line);
bool ReadKey(Quarn& q, ParsedLine& line);
bool OpenConsole(Quarn& q, ParsedLine& line);
bool CloseConsole(Quarn& q, ParsedLine& line);
bool ClearConsole(Quarn& q, ParsedLine& line);
bool SetConsoleColors(Quarn& q, ParsedLine& line);

}  // namespace quarn
