// The drawing state commands: background mode (26), current position (28, 246), drawing
// colour (30), text background (31), raster operation (32), pen style (141), text measure
// (211), the held context (146, 147), the background colour (225), the print target (29)
// and the colour constructor (89).
#include <string>

#include "arguments.h"
#include "console.h"
#include "drawing_context.h"
#include "quarn/drawing_commands.h"
#include "window_commands.h"
#include "windows_module.h"

namespace quarn {
namespace {

// A window and `count` numbers after it.
bool WindowAndNumbers(Quarn& q, ParsedLine& line, CQuarnWnd*& window, int count,
                      std::int32_t* numbers) {
  // Reads the window first: if that fails, the && skips the numbers, and `numbers` keeps whatever
  // the caller put there.
  return WindowArgument(q, line, 0, window) && NumberArguments(q, line, 1, count, numbers);
}

// A command that sets one value of the context: EndDrawing stores it into the window.
template <class Setter>
bool SetContextValue(Quarn& q, ParsedLine& line, Setter set) {
  CQuarnWnd* window = nullptr;
  std::int32_t value = 0;
  if (!WindowAndNumbers(q, line, window, 1, &value)) return false;
  DrawingContext context(*window, false);
  // Having no context is not an error: the setter is skipped and the command still succeeds. False
  // comes back only for bad arguments.
  if (context) set(context.Get(), value);
  return true;
}

}  // namespace

bool SetBackMode(Quarn& q, ParsedLine& line) {
  return SetContextValue(q, line, [](HDC dc, std::int32_t mode) { SetBkMode(dc, mode); });
}

bool SetTextBackColor(Quarn& q, ParsedLine& line) {
  // A COLORREF keeps red in its low byte, so 255 is pure red and 0xFF0000 is pure blue.
  return SetContextValue(
      q, line, [](HDC dc, std::int32_t colour) { SetBkColor(dc, static_cast<COLORREF>(colour)); });
}

bool SetRasterOp(Quarn& q, ParsedLine& line) {
  return SetContextValue(q, line, [](HDC dc, std::int32_t op) { SetROP2(dc, op); });
}

bool MoveTo(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  std::int32_t point[2];
  if (!WindowAndNumbers(q, line, window, 2, point)) return false;
  DrawingContext context(*window, false, Changes::kPosition);
  if (context) MoveToEx(context.Get(), point[0], point[1], nullptr);
  return true;
}

bool ReadPosition(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  if (!WindowArgument(q, line, 0, window)) return false;
  // The window's recorded position is the fallback when no context can be had, so both outputs are
  // stored either way.
  POINT position = window->CurrentPos;
  {
    // The inner block ends the context before StoreOutputs writes to the program's variables.
    DrawingContext context(*window, false, Changes::kNothing);
    if (context) GetCurrentPositionEx(context.Get(), &position);
  }
  const std::int32_t values[] = {position.x, position.y};
  return StoreOutputs(q, line, 1, values, 2);
}

bool SetDrawColor(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  std::int32_t colour = 0;
  if (!WindowAndNumbers(q, line, window, 1, &colour)) return false;
  DrawingContext context(*window, false);
  if (!context) return true;
  // One colour serves lines and text: a new pen made for this window, then the text colour on the
  // same context.
  context.LeaveSelected(DrawingPen(*window, static_cast<COLORREF>(colour)));
  SetTextColor(context.Get(), static_cast<COLORREF>(colour));
  return true;
}

bool SetPenStyle(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  std::int32_t style[2];
  if (!WindowAndNumbers(q, line, window, 2, style)) return false;
  // Only the window's fields change here. A pen already selected stays as it is, and SetDrawColor
  // passes the window to DrawingPen when it next makes one.
  window->PenStyle = style[0];
  window->PenWidth = style[1];
  return true;
}

bool MeasureText(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  std::string text;
  if (!WindowArgument(q, line, 0, window) || !TextArgument(q, line, 1, text)) return false;
  // Stays 0 by 0 if there is no context to measure with.
  SIZE extent = {0, 0};
  {
    DrawingContext context(*window, true, Changes::kNothing);
    if (context)
      GetTextExtentPoint32A(context.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
  }
  const std::int32_t values[] = {extent.cx, extent.cy};
  return StoreOutputs(q, line, 2, values, 2, true);
}

bool HoldContext(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  if (!WindowArgument(q, line, 0, window)) return false;
  HDC dc = BeginDrawing(*window);
  // The state is saved only while the hold count is 1. Saving again in a nested hold would
  // overwrite the level in ProgramHold that leads back to the state before the first hold.
  Canvas& canvas = CanvasOf(*window);
  // The kept context goes on after the hold: what the program changes on it is undone then.
  if (dc && canvas.Kept && dc == canvas.Kept->Get() && window->HoldCount == 1)
    canvas.ProgramHold = SaveDC(dc);
  // Windows handles carry 32 significant bits, so the number can be turned back into the handle by
  // ReleaseContext. A null context gives 0.
  return ReturnInt(q, line, static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(dc)));
}

bool ReleaseContext(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  std::int32_t handle = 0;
  if (!WindowAndNumbers(q, line, window, 1, &handle)) return false;
  // Only a held context is given back: a release without a hold has nothing to end.
  if (!window->DxScreen && window->HoldCount == 0) return true;
  // The window's own held context wins over the number the program passed, which counts only when
  // HeldDC is null.
  HDC dc =
      window->HeldDC ? window->HeldDC : reinterpret_cast<HDC>(static_cast<std::uintptr_t>(handle));
  std::vector<CGdiObject> none;
  EndDrawing(*window, dc, true, none);
  return true;
}

bool SetBackColor(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  std::int32_t colour = 0;
  if (!WindowAndNumbers(q, line, window, 1, &colour)) return false;
  // Stored before the branch because both ways use it: InvalidateRect with TRUE asks for an erase,
  // and EraseBackground fills with this colour.
  window->BackColor = static_cast<COLORREF>(colour);
  if (!window->Buffered) {
    InvalidateRect(window->GetSafeHwnd(), nullptr, TRUE);
    return true;
  }
  // A buffered window is filled at once, over everything drawn so far. The area is the screen's,
  // the size WindowCreated gives the back buffer, not the client area's.
  DrawingContext context(*window, true, Changes::kNothing);
  if (context) FillArea(context.Get(), ScreenArea(), window->BackColor);
  return true;
}

bool ChoosePrintTarget(Quarn& q, ParsedLine& line) {
  // A reference to the module's pointer, so the assignments below change the target itself.
  CWnd*& target = q.ModuleOf<ConsoleModule>().PrintTarget;
  if (line.Count == 0) {
    target = nullptr;
    return true;
  }
  Value value;
  if (!q.EvalArg(value, line, 0, kWindowOrDialog)) return false;
  if (value.Object == 0) {
    target = nullptr;
    return true;
  }
  // A failed lookup returns before the assignment, so the earlier print target stays in force.
  CQuarnWnd* window = q.ModuleOf<WindowsModule>().LiveWindow(value.Object);
  if (!window) return q.Fail(ERR_WINDOW_NOT_OPEN), false;
  target = window;
  return true;
}

bool MakeColor(Quarn& q, ParsedLine& line) {
  std::int32_t part[3];
  if (!NumberArguments(q, line, 0, 3, part)) return false;
  // Each part keeps its low byte: 256 becomes 0 and -1 becomes 255. Parts 255, 128, 0 give 255 +
  // 128 * 256 = 33023.
  return ReturnInt(q, line, RGB(part[0] & 0xFF, part[1] & 0xFF, part[2] & 0xFF));
}

}  // namespace quarn
