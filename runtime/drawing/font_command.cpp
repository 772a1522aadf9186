// The font command (33): a font of a face, a size in points, a weight and style flags, for a
// window's text or for one of its controls.
#include <cstring>
#include <string>

#include "arguments.h"
#include "drawing_context.h"
#include "quarn/drawing_commands.h"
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

// The control keeps the font: its wrapper when it has one, else the window for it.
void GiveControlFont(CQuarnWnd& window, HWND control, CFont font) {
  SendMessageA(control, WM_SETFONT, 0, FALSE);
  HFONT handle = font.Get();
  CWnd* wrapper = CWnd::FromHandlePermanent(control);
  if (!wrapper || !wrapper->TakeFont(font))
    window.ChildFonts[GetDlgCtrlID(control)] = std::move(font);
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
}

}  // namespace

bool SetFont(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  std::string face;
  std::int32_t numbers[3] = {0, 0, 0};  // size, weight, flags
  if (!WindowArgument(q, line, 0, window) || !TextArgument(q, line, 1, face) ||
      !NumberArguments(q, line, 2, line.Count > 4 ? 3 : 2, numbers))
    return false;
  LOGFONTA font = DescribeFont(window->GetSafeHwnd(), face, numbers[0], numbers[1], numbers[2]);
  if (line.Count == 6) {
    HWND control = ControlOf(q, window, line, 5);
    if (control) GiveControlFont(*window, control, CFont(font));
    return control != nullptr;
  }
  DrawingContext context(*window, true);
  if (context) context.LeaveSelected(CFont(font));
  return true;
}

}  // namespace quarn
