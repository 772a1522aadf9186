// Declarations of the command handlers, grouped by the file that defines them.
#pragma once
#include "quarn.h"

namespace quarn {

// engine/command_table.cpp
bool Unimplemented(Quarn& q, ParsedLine& line);
// This takes no machine and no line, so it does not have a handler's signature and cannot stand
// among the commands.
bool CommandTableIsOrdered();

// engine/flow.cpp
bool NoOp(Quarn& q, ParsedLine& line);
// Handlers share one signature and work on a line that ParseLine has split: Count arguments, their
// texts in Args, their kinds in Kinds and the unsplit text in Rest. A command with nothing after
// its token has Count 0, and ParseCodedLine then leaves Args and Kinds untouched, so Count has to
// be tested before an argument is read.
bool End(Quarn& q, ParsedLine& line);
// RegisterLabels enters labels in a pass over the whole line table, which lets a jump name a label
// further down. DefineLabelNamed accepts a label that exists already and keeps its first line.
bool DefineLabel(Quarn& q, ParsedLine& line);
// Start, end and step reach StartCountedLoop as 32-bit integers.
bool CountedLoopStart(Quarn& q, ParsedLine& line);
bool CountedLoopEnd(Quarn& q, ParsedLine& line);
// EnterConditionLoop needs the index of the loop's end line, and FindBlockEnd gives -1 when there
// is none.
bool WhileStart(Quarn& q, ParsedLine& line);
bool WhileEnd(Quarn& q, ParsedLine& line);
// ParseCodedLine keeps the outer parentheses of a CMD_IF line, so the condition arrives as it was
// written. For a false one, FindConditionalEnd gives the else or end line, or -1.
bool Conditional(Quarn& q, ParsedLine& line);
bool Else(Quarn& q, ParsedLine& line);
bool SelectionStart(Quarn& q, ParsedLine& line);
// CMD_CASE lines also keep their outer parentheses in Rest.
bool CaseReached(Quarn& q, ParsedLine& line);
bool SelectionEnd(Quarn& q, ParsedLine& line);
bool RepeatStart(Quarn& q, ParsedLine& line);
bool RepeatEnd(Quarn& q, ParsedLine& line);
// JumpToLine does not take back the entries of a selection it leaves, and PushBlock fails with
// ErrorCode 34 once the stack is full.
bool Jump(Quarn& q, ParsedLine& line);

// engine/subroutines.cpp
bool CallSubroutine(Quarn& q, ParsedLine& line);
// ReturnFromCall accepts nullptr for a return without a value, so that case needs no placeholder
// value.
bool Return(Quarn& q, ParsedLine& line);
bool DeclareParameters(Quarn& q, ParsedLine& line);

// engine/declarations.cpp
bool DeclareVariables(Quarn& q, ParsedLine& line);
bool DefineType(Quarn& q, ParsedLine& line);
bool DeclareConstants(Quarn& q, ParsedLine& line);
bool AllocateObject(Quarn& q, ParsedLine& line);
bool FreeObject(Quarn& q, ParsedLine& line);
bool DeleteVariables(Quarn& q, ParsedLine& line);

// engine/assignment.cpp
bool Assignment(Quarn& q, ParsedLine& line);

// engine/external.cpp
// Command 83 with a library: declares a function of a dynamic-link library.
bool DeclareExternalFunction(Quarn& q, ParsedLine& line);
// Lines that start with a plain name arrive here too: ParseCallLine puts the external call token
// before the name when its label is marked IsExternal.
bool CallExternal(Quarn& q, ParsedLine& line);
bool ReleaseLibrary(Quarn& q, ParsedLine& line);

// library/console.cpp
bool Print(Quarn& q, ParsedLine& line);
bool ReadLine(Quarn& q, ParsedLine& line);
bool SetConsoleCursor(Quarn& q, ParsedLine& line);
bool SetDecimalPrecision(Quarn& q, ParsedLine& line);
bool ReadKey(Quarn& q, ParsedLine& line);
bool OpenConsole(Quarn& q, ParsedLine& line);
// Freeing the console clears the standard handles, which is why message_box.cpp takes its standard
// error handle at program start.
bool CloseConsole(Quarn& q, ParsedLine& line);
bool ClearConsole(Quarn& q, ParsedLine& line);
bool SetConsoleColors(Quarn& q, ParsedLine& line);

// library/strings.cpp
bool HexText(Quarn& q, ParsedLine& line);
bool Substring(Quarn& q, ParsedLine& line);
bool LeftPart(Quarn& q, ParsedLine& line);
bool RightPart(Quarn& q, ParsedLine& line);
bool Join(Quarn& q, ParsedLine& line);
bool LengthOf(Quarn& q, ParsedLine& line);
bool CharacterCode(Quarn& q, ParsedLine& line);
bool CharacterFromCode(Quarn& q, ParsedLine& line);
bool NumberFromText(Quarn& q, ParsedLine& line);
bool TextFromNumber(Quarn& q, ParsedLine& line);
bool RepeatedCharacter(Quarn& q, ParsedLine& line);
bool Spaces(Quarn& q, ParsedLine& line);
bool TrimLeading(Quarn& q, ParsedLine& line);
bool TrimTrailing(Quarn& q, ParsedLine& line);
bool Position(Quarn& q, ParsedLine& line);
bool UpperCase(Quarn& q, ParsedLine& line);
bool LowerCase(Quarn& q, ParsedLine& line);
bool Overwrite(Quarn& q, ParsedLine& line);
bool FormatByPicture(Quarn& q, ParsedLine& line);

// library/math.cpp
bool Sine(Quarn& q, ParsedLine& line);
bool Cosine(Quarn& q, ParsedLine& line);
bool Tangent(Quarn& q, ParsedLine& line);
bool ArcSine(Quarn& q, ParsedLine& line);
bool ArcCosine(Quarn& q, ParsedLine& line);
bool ArcTangent(Quarn& q, ParsedLine& line);
bool AbsoluteValue(Quarn& q, ParsedLine& line);
bool Ceiling(Quarn& q, ParsedLine& line);
bool Floor(Quarn& q, ParsedLine& line);
bool SquareRoot(Quarn& q, ParsedLine& line);
bool Exponential(Quarn& q, ParsedLine& line);
bool RandomNumber(Quarn& q, ParsedLine& line);
bool IntegerPartOf(Quarn& q, ParsedLine& line);
bool HyperbolicSine(Quarn& q, ParsedLine& line);
bool HyperbolicCosine(Quarn& q, ParsedLine& line);
bool HyperbolicTangent(Quarn& q, ParsedLine& line);
bool NaturalLogarithm(Quarn& q, ParsedLine& line);
bool CommonLogarithm(Quarn& q, ParsedLine& line);
bool SignOf(Quarn& q, ParsedLine& line);
bool Complement(Quarn& q, ParsedLine& line);

// library/system.cpp
bool CurrentDate(Quarn& q, ParsedLine& line);
bool CurrentTime(Quarn& q, ParsedLine& line);
bool SecondsInDay(Quarn& q, ParsedLine& line);
bool OpenDocument(Quarn& q, ParsedLine& line);
bool PlaySoundEffect(Quarn& q, ParsedLine& line);
bool KeyState(Quarn& q, ParsedLine& line);
// ShowMessageBoxRetrying may hold its thread for a while: six tries with pauses of 100, 200, 400,
// 800 and 1600 ms make 3.1 s.
bool ShowMessageBox(Quarn& q, ParsedLine& line);
bool ProgramDirectory(Quarn& q, ParsedLine& line);
bool WaitUntilTrue(Quarn& q, ParsedLine& line);
bool DefineNamedValue(Quarn& q, ParsedLine& line);
bool SetAutoDeclare(Quarn& q, ParsedLine& line);
bool PointerTargetType(Quarn& q, ParsedLine& line);
bool IsArrayVariable(Quarn& q, ParsedLine& line);

// library/files.cpp
bool OpenFileVariable(Quarn& q, ParsedLine& line);
bool CloseFileVariable(Quarn& q, ParsedLine& line);
bool ReadFromFile(Quarn& q, ParsedLine& line);
bool WriteToFile(Quarn& q, ParsedLine& line);
bool EndOfFileTest(Quarn& q, ParsedLine& line);
bool FilePosition(Quarn& q, ParsedLine& line);
bool ReadRecord(Quarn& q, ParsedLine& line);
// WriteInstance and ReadInstance fix the byte order of an instance in a file: members in order,
// without padding or lengths. Changing a type's members therefore changes what older files mean.
bool WriteRecord(Quarn& q, ParsedLine& line);

// library/directories.cpp
bool CopyNamedFile(Quarn& q, ParsedLine& line);
bool DeleteNamedFile(Quarn& q, ParsedLine& line);
bool MakeDirectory(Quarn& q, ParsedLine& line);
bool RemoveNamedDirectory(Quarn& q, ParsedLine& line);
bool StartDirectorySearch(Quarn& q, ParsedLine& line);
bool NextSearchName(Quarn& q, ParsedLine& line);
bool EndDirectorySearch(Quarn& q, ParsedLine& line);

// library/file_dialog.cpp
bool FileDialog(Quarn& q, ParsedLine& line);

// library/memory.cpp
bool AllocateMemory(Quarn& q, ParsedLine& line);
bool FreeMemory(Quarn& q, ParsedLine& line);
bool ReadElement(Quarn& q, ParsedLine& line);
bool WriteElement(Quarn& q, ParsedLine& line);

// library/resources.cpp
bool LoadProgramResource(Quarn& q, ParsedLine& line);

}  // namespace quarn
