// The operations of command 222 on a rich edit ("RichEdit"): undo, clipboard, search, lines,
// selection, character and paragraph formats, layout, streams and printing.
#include <windows.h>

#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "control_operations.h"
#include "font_and_colour_dialogs.h"
#include "rich_edit_print.h"
#include "rich_edit_streams.h"

namespace quarn {
namespace {

// Carries out rich edit operations by filling the control's own structures (CHARRANGE,
// CHARFORMATA, PARAFORMAT) and sending EM_ messages. kRichEdit maps an operation number to a plain
// message or to a function. The functions defined here read their arguments before they send
// anything, so a bad argument changes nothing. Character formats share SetFont and SetColour,
// whose `where` picks the default format or the selection, and the mask in the structure names the
// attributes to change.
constexpr DWORD kFormatMask =
    CFM_SIZE | CFM_FACE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
// Character heights are in twips, 1440 to the inch and so 20 to the point: 12 points are 240.
constexpr int kTwipsPerPoint = 20;

bool Find(OperationCall& call) {
  std::string text;
  std::int32_t start = 0, ignoreCase = 0;
  if (!call.Text(3, text) || !call.Number(4, start) || !call.Number(5, ignoreCase)) return false;
  FINDTEXTEXA find = {};
  find.chrg.cpMin = start;
  // -1 as the end searches to the end of the text. The message returns the position where the
  // match starts, or -1 when there is none.
  find.chrg.cpMax = -1;
  find.lpstrText = text.c_str();
  // The argument's sense is inverted here: 0 asks for an exact match of case, any other value
  // ignores case.
  WPARAM flags = ignoreCase == 0 ? FR_MATCHCASE : 0;
  return call.ReturnInt(call.Send(EM_FINDTEXTEX, flags, reinterpret_cast<LPARAM>(&find)));
}

// The control copies a line's paragraph mark too: it is dropped, so that a line reads as an
// edit control's does.
bool ReadLine(OperationCall& call) { return ReturnControlLine(call, true); }

bool SetSelection(OperationCall& call) {
  CHARRANGE range = {};
  std::int32_t start = 0, end = 0;
  if (!call.Number(3, start) || !call.Number(4, end)) return false;
  range.cpMin = start;
  range.cpMax = end;
  // A start of 0 with an end of -1 selects the whole text. No EM_SCROLLCARET follows, unlike in
  // the edit control's Select.
  call.Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  return true;
}

bool ReadSelection(OperationCall& call) {
  Variable* start = call.IntVariableOrNone(3);
  Variable* end = call.IntVariableOrNone(4);
  // Both variables are needed: with one missing, neither is written and the command still
  // succeeds.
  if (!start || !end) return true;
  CHARRANGE range = {};
  call.Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  WriteCell(start->Data, static_cast<std::uint32_t>(range.cpMin));
  WriteCell(end->Data, static_cast<std::uint32_t>(range.cpMax));
  return true;
}

// The selection's length is asked first, so that a selection of any length has room; a line
// break may take two bytes for its one character.
bool SelectedText(OperationCall& call) {
  CHARRANGE range = {};
  call.Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  std::size_t length =
      range.cpMax > range.cpMin ? static_cast<std::size_t>(range.cpMax - range.cpMin) : 0;
  // Ten selected characters get 2 * 10 + 2 = 22 bytes. An empty selection still gets 2, so the
  // terminator has a place.
  std::vector<char> text(2 * length + 2, '\0');
  call.Send(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(text.data()));
  text.back() = '\0';
  return call.ReturnText(text.data());
}

// Face, size in points, bold and font flags (ops 25 and 27).
bool SetFont(OperationCall& call, WPARAM where) {
  std::string face;
  std::int32_t points = 0, bold = 0, flags = 0;
  if (!call.Text(3, face) || !call.Number(4, points) || !call.Number(5, bold) ||
      !call.Number(6, flags))
    return false;
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  // All seven attributes are in the mask, so a flag that is off clears its effect: bold 0 turns
  // bold text back to normal weight.
  format.dwMask = kFormatMask;
  format.dwEffects = (bold ? CFE_BOLD : 0) | (flags & kFontItalic ? CFE_ITALIC : 0) |
                     (flags & kFontUnderline ? CFE_UNDERLINE : 0) |
                     (flags & kFontStrikeOut ? CFE_STRIKEOUT : 0);
  format.yHeight = points * kTwipsPerPoint;
  // Bits 16 to 23 hold the character set and the cast drops what lies above them: flags 0x20001
  // give set 2, with italic from the low bit.
  format.bCharSet = static_cast<BYTE>(flags >> 16);
  // Copies at most 31 characters into a zeroed field, so a terminator remains and a longer name is
  // cut.
  std::strncpy(format.szFaceName, face.c_str(), LF_FACESIZE - 1);
  call.Send(EM_SETCHARFORMAT, where, reinterpret_cast<LPARAM>(&format));
  return true;
}
bool SetDefaultFont(OperationCall& call) { return SetFont(call, SCF_DEFAULT); }
bool SetSelectionFont(OperationCall& call) { return SetFont(call, SCF_SELECTION); }

// A colour with no effects, so that it is used rather than the automatic colour (ops 26, 28).
bool SetColour(OperationCall& call, WPARAM where) {
  std::int32_t colour = 0;
  if (!call.Number(3, colour)) return false;
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  // With the colour alone in the mask, face, size and bold stay as they are.
  format.dwMask = CFM_COLOR;
  format.crTextColor = static_cast<COLORREF>(colour);
  call.Send(EM_SETCHARFORMAT, where, reinterpret_cast<LPARAM>(&format));
  return true;
}
bool SetDefaultColour(OperationCall& call) { return SetColour(call, SCF_DEFAULT); }
bool SetSelectionColour(OperationCall& call) { return SetColour(call, SCF_SELECTION); }

bool SetMargins(OperationCall& call) {
  std::int32_t left = 0, right = 0;
  if (!call.Number(3, left) || !call.Number(4, right)) return false;
  // MAKELONG puts left in the low word and right in the high word, and each message uses the half
  // that its flag names: 5 and 10 make 0x000A0005.
  call.Send(EM_SETMARGINS, EC_LEFTMARGIN, MAKELONG(left, right));
  call.Send(EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(left, right));
  return true;
}

bool SetFormattingRectangle(OperationCall& call) {
  std::int32_t width = 0, height = 0;
  if (!call.Number(3, width) || !call.Number(4, height)) return false;
  RECT r = {};
  call.Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  // The top left corner stays where the control has it: a rectangle starting at x = 4 with width
  // 300 ends at 304.
  r.right = r.left + width;
  r.bottom = r.top + height;
  call.Send(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
  return true;
}

// 0 wraps at the window's edge, 1 not at all; any other value is a line width in twips on
// the owner's screen.
bool SetTargetDevice(OperationCall& call) {
  std::int32_t target = 0;
  if (!call.Number(3, target)) return false;
  if (target == 0 || target == 1) {
    // Without a device, the value acts as a switch rather than a width, so a line width of 1 twip
    // cannot be asked for.
    call.Send(EM_SETTARGETDEVICE, 0, target);
    return true;
  }
  HWND owner = call.ownerWindow;
  HDC screen = GetDC(owner);
  // The value is the line width here: 1440 twips are one inch, so 5760 breaks lines at four
  // inches.
  call.Send(EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(screen), target);
  ReleaseDC(owner, screen);
  return true;
}

// The clipboard's first format, when the control takes it; a clipboard that another program
// holds pastes nothing.
bool PasteSpecial(OperationCall& call) {
  if (!OpenClipboard(nullptr)) return true;
  UINT format = EnumClipboardFormats(0);
  // The clipboard is closed before the control is asked to paste, because the control has to open
  // it for itself.
  CloseClipboard();
  // Format 0 means that the clipboard is empty. The control is asked first, so a format it cannot
  // take is skipped without an error.
  if (format == 0 || !call.Send(EM_CANPASTE, format)) return true;
  REPASTESPECIAL special = {};
  call.Send(EM_PASTESPECIAL, format, reinterpret_cast<LPARAM>(&special));
  return true;
}

bool SetAlignment(OperationCall& call) {
  std::int32_t alignment = 0;
  if (!call.Number(3, alignment)) return false;
  PARAFORMAT format = {};
  format.cbSize = sizeof format;
  format.dwMask = PFM_ALIGNMENT;
  // The number is a PFA_ value as the control defines it: 1 left, 2 right, 3 centred. The mask
  // confines the change to alignment, so indents and tabs stay.
  format.wAlignment = static_cast<WORD>(alignment);
  call.Send(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
  return true;
}

bool SetBaselineOffset(OperationCall& call) {
  std::int32_t offset = 0;
  if (!call.Number(3, offset)) return false;
  CHARFORMATA format = {};
  format.cbSize = sizeof format;
  format.dwMask = CFM_OFFSET;
  // The offset is in twips from the baseline: 60 raises the selected text by 3 points, -60 lowers
  // it by as much, and 0 puts it back on the line.
  format.yOffset = offset;
  call.Send(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  return true;
}

// A row's index is its operation number, and the numbers differ from the edit control's table:
// undo is 32 here and 19 there. The Pass value has to follow the message, as with EM_EXLIMITTEXT
// and EM_EXLINEFROMCHAR, which take their number in lParam. Row 21 expects a character index, not
// a line number.
const Operation kRichEdit[] = {
    Result(EM_CANUNDO),                        // 0
    Plain(WM_CLEAR),                           // 1
    Plain(WM_COPY),                            // 2
    Plain(WM_CUT),                             // 3
    Plain(EM_EMPTYUNDOBUFFER),                 // 4
    Own(Find),                                 // 5
    Result(EM_GETEVENTMASK),                   // 6
    Plain(EM_SETEVENTMASK, Pass::kLParam),     // 7
    Result(EM_GETFIRSTVISIBLELINE),            // 8
    Plain(EM_EXLIMITTEXT, Pass::kLParam),      // 9
    Result(EM_GETLIMITTEXT),                   // 10
    Own(ReadLine),                             // 11
    Result(EM_GETLINECOUNT),                   // 12
    Result(EM_GETMODIFY),                      // 13
    Plain(EM_SETMODIFY, Pass::kWParam),        // 14
    Own(SetSelection),                         // 15
    Own(ReadSelection),                        // 16
    Own(SelectedText),                         // 17
    Result(WM_GETTEXTLENGTH),                  // 18
    Plain(EM_HIDESELECTION, Pass::kWParam),    // 19
    Result(EM_EXLINEFROMCHAR, Pass::kLParam),  // 20
    Result(EM_LINELENGTH, Pass::kWParam),      // 21
    Plain(EM_LINESCROLL, Pass::kSwapped),      // 22: lines, characters
    Plain(WM_PASTE),                           // 23
    Own(ReplaceSelection),                     // 24
    Own(SetDefaultFont),                       // 25
    Own(SetDefaultColour),                     // 26
    Own(SetSelectionFont),                     // 27
    Own(SetSelectionColour),                   // 28
    Own(SetMargins),                           // 29
    Own(SetFormattingRectangle),               // 30
    Own(SetTargetDevice),                      // 31
    Plain(EM_UNDO),                            // 32
    Own(StreamOut),                            // 33
    Own(StreamIn),                             // 34
    Own(PasteSpecial),                         // 35
    Own(SetAlignment),                         // 36
    Own(SetBaselineOffset),                    // 37
    Own(PrintRichText),                        // 38
};

}  // namespace

// The count comes from the array's size, so a row added at the end can be reached without another
// change.
OperationTable RichEditOperations() { return TableOf(kRichEdit); }

}  // namespace quarn
