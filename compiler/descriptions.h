// Descriptions written as one string literal (the control descriptions of ADDCONTROLS, the
// menu descriptions of SETMENU, INSERTMENU and POPUPMENU):
// comma-separated fields whose later fields are numbers, which the run-time evaluates as
// expressions. Such a literal is compiled here: those fields become expressions in the
// image's form, so that constants and operators in them mean what they mean in source.
#pragma once
#include <string>
#include <vector>

#include "expressions.h"
#include "lexer.h"

namespace quarn {

// One field of a description literal and the source column of its first character.
struct DescriptionField {
  std::string text;
  int column = 0;
};

// The fields of a string literal token, split at every comma.
std::vector<DescriptionField> SplitDescription(const Token& literal);

// Compiles the fields from `first` on as expressions, each replaced by its image text.
// False after reporting an error at the field's place.
bool CompileDescriptionFields(std::vector<DescriptionField>& fields, std::size_t first,
                              const CompileContext& context);

// The fields joined again into a string literal of the image.
std::string JoinDescription(const std::vector<DescriptionField>& fields);

// A control description literal ("B,OK,10,10,80,24,0,1"): checks its kind letter, its second
// comma, its six numbers and a literal id of 0, and gives its image text. False after
// reporting.
bool CompileControlDescription(const Token& literal, const CompileContext& context,
                               std::string& text);

// A menu description literal ("T,&File,0,0", "^I,E&xit,MF_GRAYED,2"): checks its kind (T, S
// or I after an optional ^), the comma after its title and the id after its flags, and
// compiles the flags and the id where they are expressions. False after reporting.
bool CompileMenuDescription(const Token& literal, const CompileContext& context, std::string& text);

}  // namespace quarn
