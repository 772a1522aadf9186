// The font command (33): a font of a face, a size in points, a weight and style flags, for a
// window's text or for one of its controls.
#include <cstring>
#include <map>
#include <string>

#include "arguments.h"
#include "drawing_context.h"
#include "quarn/drawing_commands.h"
#include "quarn_dlg.h"
#include "window_commands.h"

namespace quarn {
namespace {

constexpr std::int32_t kItalic = 0x1, kUnderline = 0x10, kStrikeOut = 0x20;
constexpr int kPointsPerInch = 72;

// The font a SETFONT line describes, its height in the target window's screen pixels.
LOGFONTA DescribeFont(HWND target, const std::string& face, std::int32_t size, std::int32_t weight,
                      std::int32_t flags) {
  LOGFONTA font = {};
  int pixelsPerInch = 96;
  {
    CClientDC screen(target);
    if (screen.Get()) pixelsPerInch = GetDeviceCaps(screen.Get(), LOGPIXELSY);
  }
  font.lfHeight = -MulDiv(size, pixelsPerInch, kPointsPerInch);
  font.lfWeight = weight & 0xFFFF;
  font.lfItalic = (flags & kItalic) != 0;
  font.lfUnderline = (flags & kUnderline) != 0;
  font.lfStrikeOut = (flags & kStrikeOut) != 0;
  font.lfCharSet = static_cast<BYTE>((flags >> 16) & 0xFF);
  font.lfQuality = DRAFT_QUALITY;
  std::strncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  return font;
}

// The fonts that an owner keeps for its children without a wrapper, by control id.
std::map<int, CFont>* ChildFontsOf(CWnd* owner) {
  if (owner->IsKindOf(&CQuarnWnd::kRuntimeClass))
    return &static_cast<CQuarnWnd*>(owner)->ChildFonts;
  if (owner->IsKindOf(&CQuarnDlg::kRuntimeClass))
    return &static_cast<CQuarnDlg*>(owner)->ChildFonts;
  return nullptr;
}

// The control keeps the font: its wrapper when it has one, else its owner for it.
void GiveControlFont(CWnd* owner, HWND control, CFont font) {
  SendMessageA(control, WM_SETFONT, 0, FALSE);
  HFONT handle = font.Get();
  CWnd* wrapper = CWnd::FromHandlePermanent(control);
  if (!wrapper || !wrapper->TakeFont(font)) {
    std::map<int, CFont>* fonts = ChildFontsOf(owner);
    if (!fonts) return;  // no owner can keep it: the control keeps the font it had
    (*fonts)[GetDlgCtrlID(control)] = std::move(font);
  }
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
}

// SETFONT with a control id: the control of a window or of a shown dialog.
bool SetControlFont(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  std::string face;
  std::int32_t numbers[3] = {0, 0, 0};  // size, weight, flags
  if (!OwnerArgument(q, line, 0, owner) || !TextArgument(q, line, 1, face) ||
      !NumberArguments(q, line, 2, 3, numbers))
    return false;
  HWND control = ControlOf(q, owner, line, 5);
  if (!control) return false;
  LOGFONTA font = DescribeFont(owner->GetSafeHwnd(), face, numbers[0], numbers[1], numbers[2]);
  GiveControlFont(owner, control, CFont(font));
  return true;
}

}  // namespace

bool SetFont(Quarn& q, ParsedLine& line) {
  if (line.Count == 6) return SetControlFont(q, line);
  CQuarnWnd* window = nullptr;
  std::string face;
  std::int32_t numbers[3] = {0, 0, 0};  // size, weight, flags
  if (!WindowArgument(q, line, 0, window) || !TextArgument(q, line, 1, face) ||
      !NumberArguments(q, line, 2, line.Count > 4 ? 3 : 2, numbers))
    return false;
  LOGFONTA font = DescribeFont(window->GetSafeHwnd(), face, numbers[0], numbers[1], numbers[2]);
  DrawingContext context(*window, true);
  if (context) context.LeaveSelected(CFont(font));
  return true;
}

}  // namespace quarn
