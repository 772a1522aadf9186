// The system's font (212) and colour (51) dialogs, which let the user pick a font or a colour.
#include "font_and_colour_dialogs.h"

#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>

#include "arguments.h"
#include "quarn/controls_commands.h"
#include "system_dialogs.h"
#include "window_commands.h"

namespace quarn {
namespace {

// Runs the common font and colour dialogs and converts between their structures and the plain
// integers of a command line. ChooseFontFace and ChooseColour read the arguments; AskFont and
// AskColour then fill the dialog structure, run the dialog modally and copy the choice back on
// success. RequestedFont and FontFlagsOf use the same flag layout, so flags that one call returns
// can be given to the next.
constexpr DWORD kFontDialogFlags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
constexpr DWORD kColourDialogFlags = CC_RGBINIT | CC_ANYCOLOR;
constexpr char kDefaultFace[] = "MS Sans Serif";

// The points of a font size in pixels of the owner's screen.
LONG FontHeight(HWND owner, std::int32_t points) {
  HDC screen = GetDC(owner);
  int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(owner, screen);
  // Negative asks for character height rather than cell height: 12 points at 96 pixels per inch
  // give -(12 * 96 / 72) = -16.
  return -MulDiv(points, pixelsPerInch, 72);
}

LOGFONTA RequestedFont(HWND owner, const FontChoice& choice, const std::string& face) {
  LOGFONTA font = {};
  font.lfHeight = FontHeight(owner, choice.size);
  font.lfWeight = choice.weight;
  font.lfItalic = (choice.flags & kFontItalic) != 0;
  font.lfUnderline = (choice.flags & kFontUnderline) != 0;
  font.lfStrikeOut = (choice.flags & kFontStrikeOut) != 0;
  font.lfCharSet = static_cast<BYTE>(choice.flags >> 16);
  // The structure starts zeroed, so copying at most 31 characters leaves a terminator; a longer
  // face name is cut.
  std::strncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return font;
}

// Packs what RequestedFont unpacks: italic with character set 2 gives 0x20000 | 0x01 = 0x20001.
std::int32_t FontFlagsOf(const LOGFONTA& font) {
  return (font.lfItalic ? kFontItalic : 0) | (font.lfUnderline ? kFontUnderline : 0) |
         (font.lfStrikeOut ? kFontStrikeOut : 0) |
         (static_cast<std::int32_t>(font.lfCharSet) << 16);
}

std::int32_t VariableValue(const Variable& v) {
  return static_cast<std::int32_t>(ReadCell(v.Data));
}

}  // namespace

COLORREF* CustomColours() {
  // The dialog needs exactly 16 entries and writes the user's changes back into them, so the
  // storage must outlive the call.
  static COLORREF table[16] = {};
  return table;
}

bool AskFont(Quarn& q, HWND owner, const std::string& face, FontChoice& choice,
             std::string& chosenFace) {
  LOGFONTA font = RequestedFont(owner, choice, face);
  CHOOSEFONTA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpLogFont = &font;
  dialog.Flags = kFontDialogFlags;
  dialog.rgbColors = static_cast<COLORREF>(choice.colour);
  q.StartWindowSystem();
  SystemDialogLoop loop(q);
  if (!ChooseFontA(&dialog)) return false;
  // Results are copied only after success, which keeps the caller's values intact on a cancel.
  chosenFace = font.lfFaceName;
  // iPointSize is in tenths of a point: 120 gives 12, and 105 gives 10 because the fraction is
  // dropped.
  choice.size = dialog.iPointSize / 10;
  choice.weight = font.lfWeight;
  choice.flags = FontFlagsOf(font);
  choice.colour = static_cast<std::int32_t>(dialog.rgbColors);
  return true;
}

bool AskColour(Quarn& q, HWND owner, COLORREF& colour) {
  CHOOSECOLORA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.rgbResult = colour;
  dialog.lpCustColors = CustomColours();
  dialog.Flags = kColourDialogFlags;
  q.StartWindowSystem();
  SystemDialogLoop loop(q);
  if (!ChooseColorA(&dialog)) return false;
  colour = dialog.rgbResult;
  return true;
}

// Arguments 1 to 4 are INT variables, all checked before the dialog opens.
bool ChooseFontFace(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  if (!OwnerArgument(q, line, 0, owner)) return false;
  Variable* outputs[4] = {};
  for (int i = 0; i < 4; ++i)
    if (!(outputs[i] = OutputVariable(q, line, i + 1))) return false;
  std::string face = kDefaultFace;
  if (line.Count > 5 && !TextArgument(q, line, 5, face)) return false;
  // The four output variables also carry the initial choice: their values on entry preset the
  // dialog.
  FontChoice choice{VariableValue(*outputs[0]), VariableValue(*outputs[1]),
                    VariableValue(*outputs[2]), VariableValue(*outputs[3])};
  std::string chosenFace;
  // A cancelled dialog returns an empty text and leaves the four variables unwritten.
  if (!AskFont(q, owner->GetSafeHwnd(), face, choice, chosenFace)) return ReturnText(q, line, "");
  const std::int32_t values[] = {choice.size, choice.weight, choice.flags, choice.colour};
  for (int i = 0; i < 4; ++i) WriteCell(outputs[i]->Data, static_cast<std::uint32_t>(values[i]));
  return ReturnText(q, line, chosenFace);
}

bool ChooseColour(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  Value initial;
  if (!OwnerArgument(q, line, 0, owner)) return false;
  if (line.Count > 1 && !NumberArgument(q, line, 1, initial)) return false;
  auto colour = static_cast<COLORREF>(line.Count > 1 ? initial.Int : 0);
  // A colour from the dialog lies between 0 (black) and 0xFFFFFF, so -1 cannot be mistaken for
  // one.
  if (!AskColour(q, owner->GetSafeHwnd(), colour)) return ReturnInt(q, line, -1);
  return ReturnInt(q, line, static_cast<std::int32_t>(colour));
}

}  // namespace quarn
