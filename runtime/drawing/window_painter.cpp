// The drawing layer's handling of run-time windows: the back buffer and first state made at
// creation, the paint and erase handlers with their events, the end of a window's contexts,
// and print output drawn into a window.
#include "window_painter.h"

#include "deliver_event.h"
#include "windows_module.h"

namespace quarn {
namespace {

constexpr UINT kPaintEvent = WM_PAINT;
constexpr UINT kEraseEvent = 0x800F;

// A fresh memory context's state becomes the window's first state: copies of its pen and
// font, its position, modes and colours.
void RecordFirstState(CQuarnWnd& window, HDC memory) {
  GetCurrentPositionEx(memory, &window.CurrentPos);
  window.DrawPen = CPen::CopyOf(static_cast<HPEN>(GetCurrentObject(memory, OBJ_PEN)));
  window.DrawFont = CFont::CopyOf(static_cast<HFONT>(GetCurrentObject(memory, OBJ_FONT)));
  window.BackMode = GetBkMode(memory);
  window.TextBackColor = GetBkColor(memory);
  window.RasterOp = GetROP2(memory);
}

// The back buffer's part of the update rectangle, and while a context is held what was drawn
// on it: from the kept context, the held one, or a memory context made for the copy.
void CopyBackBuffer(CQuarnWnd& window, HDC paintDC, const RECT& update) {
  Canvas& canvas = CanvasOf(window);
  HDC source = canvas.Kept ? canvas.Kept->Get() : window.HeldDC;
  if (source) {
    RECT bounds;
    if (!canvas.Kept && TakeBounds(source, bounds)) CopyArea(paintDC, source, bounds);
    CopyArea(paintDC, source, update);
    return;
  }
  CMemoryDC memory(paintDC);
  CSelection selected(memory.Get(), window.BackBuffer.Get());
  CopyArea(paintDC, memory.Get(), update);
}

}  // namespace

void DeliverDrawingEvent(CQuarnWnd& window, UINT message) {
  MSG record = {};
  record.hwnd = window.GetSafeHwnd();
  record.message = message;
  DeliverEvent(&window, record);
}

void WindowPainter::WindowCreated(CQuarnWnd& window) {
  RECT screen = ScreenArea();
  CClientDC client(window.GetSafeHwnd());
  auto memory = std::make_unique<CMemoryDC>(client.Get());
  if (window.Buffered) window.BackBuffer = CBitmap(client.Get(), screen.right, screen.bottom);
  {
    CSelection selected(memory->Get(), window.BackBuffer.Get());
    window.BackColor = GetSysColor(COLOR_WINDOW);
    FillArea(memory->Get(), screen, window.BackColor);
    RecordFirstState(window, memory->Get());
  }
  // Unless the build draws step by step, the memory context stays with the back buffer and
  // the state selected, for the commands of the window's life.
  Canvas& canvas = CanvasOf(window);
  if (kLiteralDrawing || !window.Buffered || !window.BackBuffer) return;
  SelectObject(memory->Get(), window.BackBuffer.Get());
  SelectDrawingState(window, memory->Get());
  SetBoundsRect(memory->Get(), nullptr, DCB_ENABLE | DCB_RESET | DCB_ACCUMULATE);
  canvas.Kept = std::move(memory);
}

void WindowPainter::Paint(CQuarnWnd& window) {
  HWND self = window.GetSafeHwnd();
  RECT update = {};
  GetUpdateRect(self, &update, FALSE);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(self, &paint);
  // A screen shows its last frame again (a buffered window's back buffer is stale then).
  bool screen = (window.DxScreen || window.Scene3D) && Screens;
  if (screen) Screens->HandlePaint(window, dc);
  if (window.Buffered && !screen) {
    ExcludeVisibleControls(window, dc);
    CopyBackBuffer(window, dc, update);
  } else if (!window.Buffered) {
    DeliverDrawingEvent(window, kPaintEvent);
  }
  if (IsWindow(self)) EndPaint(self, &paint);
}

LRESULT WindowPainter::EraseBackground(CQuarnWnd& window, HDC dc) {
  if (window.DxScreen && Screens && Screens->IsFullScreen(window)) return 1;
  RECT clip;
  GetClipBox(dc, &clip);
  FillArea(dc, clip, window.BackColor);
  int saved = SaveDC(dc);
  HDC outer = window.EventDC;
  window.EventDC = dc;
  DeliverDrawingEvent(window, kEraseEvent);
  // The handler may have closed the window; its object lives until the message is done.
  window.EventDC = outer;
  RestoreDC(dc, saved);
  if (!outer) CanvasOf(window).EventObjects.clear();  // deselected now
  return 1;
}

void WindowPainter::WindowDestroyed(CQuarnWnd& window) {
  if (Screens) Screens->WindowDestroyed(window);
  Canvas& canvas = CanvasOf(window);
  if (window.HeldDC && window.HoldCount) {
    std::vector<CGdiObject> none;
    window.HoldCount = 1;
    EndDrawing(window, window.HeldDC, false, none);
  }
  window.HoldCount = 0;
  window.HeldDC = nullptr;
  canvas.HeldObjects.clear();
}

void WindowPainter::PrintText(CQuarnWnd& window, const char* text, std::size_t length) {
  DrawingContext context(window, true, Changes::kPosition);
  if (context) TextOutA(context.Get(), 0, 0, text, static_cast<int>(length));
}

void InstallDrawing(Quarn& q) {
  q.ModuleOf<WindowsModule>().Drawing = std::make_unique<WindowPainter>();
}

}  // namespace quarn
