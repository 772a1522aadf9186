// BeginDrawing and EndDrawing: the window's drawing state selected into a context and stored
// back from it, the held context, and the refresh of the screen.
#include "drawing_context.h"

#include <algorithm>

#include "window_painter.h"

namespace quarn {
namespace {

constexpr UINT kAccumulateBounds = DCB_ENABLE | DCB_RESET | DCB_ACCUMULATE;

// The state a context holds after a command, read before the context is restored.
struct ContextState {
  POINT position;
  int backMode, rasterOp;
  COLORREF textBackColor;
  HGDIOBJ pen, font;
};

ContextState ReadState(HDC dc) {
  ContextState s = {};
  GetCurrentPositionEx(dc, &s.position);
  s.backMode = GetBkMode(dc);
  s.textBackColor = GetBkColor(dc);
  s.rasterOp = GetROP2(dc);
  s.pen = GetCurrentObject(dc, OBJ_PEN);
  s.font = GetCurrentObject(dc, OBJ_FONT);
  return s;
}

// The window's buffered drawing goes to its kept context.
bool UsesKeptContext(CQuarnWnd& window, Canvas& canvas) {
  return !kLiteralDrawing && window.Buffered && !window.DxScreen && canvas.Kept;
}

// Literal steps: the target context, a memory context on it when buffered, the state saved
// and selected, the target given back when it served only as a model.
HDC OpenContext(CQuarnWnd& window, Canvas& canvas) {
  ScreenDrawing* screen = window.DxScreen ? ScreenDrawingOf(window) : nullptr;
  if (window.DxScreen && !screen) return nullptr;
  HDC target = screen ? screen->BackSurfaceDC(window) : GetDC(window.GetSafeHwnd());
  if (!target) return nullptr;
  HDC dc = target;
  // A screen's back surface is drawn on directly: the frame is shown when the program flips.
  bool buffered = window.Buffered && !screen;
  if (buffered) {
    canvas.Made = std::make_unique<CMemoryDC>(target);
    dc = canvas.Made->Get();
  }
  SaveDC(dc);
  if (buffered) SelectObject(dc, window.BackBuffer.Get());
  SelectDrawingState(window, dc);
  if (buffered) {
    if (screen)
      screen->ReleaseBackSurfaceDC(window, target);
    else
      ReleaseDC(window.GetSafeHwnd(), target);
  }
  return dc;
}

void CloseContext(CQuarnWnd& window, Canvas& canvas, HDC dc) {
  if (window.Buffered && !window.DxScreen) {
    canvas.Made.reset();
  } else if (ScreenDrawing* screen = window.DxScreen ? ScreenDrawingOf(window) : nullptr) {
    screen->ReleaseBackSurfaceDC(window, dc);
  } else {
    ReleaseDC(window.GetSafeHwnd(), dc);
  }
}

// The changed rectangle of the back buffer on the screen, clipped as the paint handler clips.
void CopyToScreen(CQuarnWnd& window, HDC source, const RECT& area) {
  CClientDC client(window.GetSafeHwnd());
  if (!client.Get()) return;
  ExcludeVisibleControls(window, client.Get());
  CopyArea(client.Get(), source, area);
}

// A refresh while the context stays held: what was drawn so far reaches the screen.
void RefreshHeld(CQuarnWnd& window, HDC dc) {
  if (kLiteralDrawing) {
    InvalidateRect(window.GetSafeHwnd(), nullptr, FALSE);
    UpdateWindow(window.GetSafeHwnd());
    return;
  }
  RECT bounds;
  if (TakeBounds(dc, bounds)) CopyToScreen(window, dc, bounds);
}

// Takes the object of `left` whose handle is `handle`, if there is one.
bool TakeLeft(std::vector<CGdiObject>& left, HGDIOBJ handle, CGdiObject& into) {
  auto found = std::find_if(left.begin(), left.end(),
                            [handle](const CGdiObject& o) { return o.GetSafeHandle() == handle; });
  if (found == left.end()) return false;
  into = std::move(*found);
  left.erase(found);
  return true;
}

// The window's pen and font become those the context held: a command's own object, or a copy
// of the program's. With `select` the context still holds the old ones, so the new ones are
// selected before the old ones go.
void ReplaceObjects(CQuarnWnd& window, const ContextState& state, std::vector<CGdiObject>& left,
                    HDC dc, bool select) {
  bool always = kLiteralDrawing;
  if (always || state.pen != window.DrawPen.GetSafeHandle()) {
    CPen pen;
    if (always || !TakeLeft(left, state.pen, pen)) pen = CPen::CopyOf(static_cast<HPEN>(state.pen));
    if (select) {
      SelectObject(dc, pen.Get());
      SetTextColor(dc, pen.Colour());
    }
    window.DrawPen = std::move(pen);
  }
  if (always || state.font != window.DrawFont.GetSafeHandle()) {
    CFont font;
    if (always || !TakeLeft(left, state.font, font))
      font = CFont::CopyOf(static_cast<HFONT>(state.font));
    if (select) SelectObject(dc, font.Get());
    window.DrawFont = std::move(font);
  }
}

// Keeps the objects a command left selected in a context that stays open, deleting those
// kept before that a later command's selection has replaced, so that a long run of commands
// in one event or hold keeps at most a pen and a font.
void Keep(std::vector<CGdiObject>& into, std::vector<CGdiObject>& left, HDC dc) {
  for (CGdiObject& object : left) into.push_back(std::move(object));
  left.clear();
  HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN), font = GetCurrentObject(dc, OBJ_FONT);
  into.erase(std::remove_if(into.begin(), into.end(),
                            [pen, font](const CGdiObject& o) {
                              return o.GetSafeHandle() != pen && o.GetSafeHandle() != font;
                            }),
             into.end());
}

void StoreState(CQuarnWnd& window, const ContextState& state) {
  window.CurrentPos = state.position;
  window.BackMode = state.backMode;
  window.TextBackColor = state.textBackColor;
  window.RasterOp = state.rasterOp;
}

// The outermost end on a context made for it: the changed rectangle invalidated, the state
// the context was made with restored, the pen and font replaced, the context given up.
void EndMadeContext(CQuarnWnd& window, Canvas& canvas, HDC dc, const ContextState& state,
                    std::vector<CGdiObject>& left, const RECT* changed) {
  if (changed) InvalidateRect(window.GetSafeHwnd(), changed, FALSE);
  RestoreDC(dc, -1);
  ReplaceObjects(window, state, left, dc, false);
  CloseContext(window, canvas, dc);
}

// The outermost end on the kept context: a program's hold undone (what it changed on the
// context, then the window's state selected anew), and the changed rectangle on the screen.
void EndKeptContext(CQuarnWnd& window, Canvas& canvas, HDC dc, const ContextState& state,
                    std::vector<CGdiObject>& left, const RECT* changed) {
  bool restored = canvas.ProgramHold != 0;
  if (restored) RestoreDC(dc, canvas.ProgramHold);
  canvas.ProgramHold = 0;
  ReplaceObjects(window, state, left, dc, true);
  if (restored) SelectDrawingState(window, dc);
  if (changed) CopyToScreen(window, dc, *changed);
}

// The outermost end of a command on the kept context that changed nothing but perhaps the
// position: only that is read back before the changed rectangle goes to the screen.
bool EndUnchanged(CQuarnWnd& window, Canvas& canvas, HDC dc, bool refresh,
                  const std::vector<CGdiObject>& left, Changes changes) {
  if (changes == Changes::kState || canvas.ProgramHold || !left.empty() ||
      !UsesKeptContext(window, canvas) || dc != canvas.Kept->Get())
    return false;
  if (changes == Changes::kPosition) GetCurrentPositionEx(dc, &window.CurrentPos);
  RECT bounds;
  if (refresh && TakeBounds(dc, bounds)) CopyToScreen(window, dc, bounds);
  return true;
}

}  // namespace

Canvas& CanvasOf(CQuarnWnd& window) {
  if (!window.Canvas) window.Canvas = std::make_unique<Canvas>();
  return static_cast<Canvas&>(*window.Canvas);
}

ScreenDrawing* ScreenDrawingOf(CQuarnWnd& window) {
  return window.Drawing ? static_cast<WindowPainter*>(window.Drawing)->Screens : nullptr;
}

CPen DrawingPen(const CQuarnWnd& window, COLORREF colour, std::int32_t widest) {
  std::int32_t width = std::max(-widest, std::min(window.PenWidth, widest));
  return CPen(window.PenStyle, width, colour);
}

void SelectDrawingState(CQuarnWnd& window, HDC dc) {
  MoveToEx(dc, window.CurrentPos.x, window.CurrentPos.y, nullptr);
  SelectObject(dc, window.DrawPen.Get());
  SelectObject(dc, window.DrawFont.Get());
  SetTextColor(dc, window.DrawPen.Colour());
  SetTextAlign(dc, TA_UPDATECP);
  SetBkMode(dc, window.BackMode);
  SetBkColor(dc, window.TextBackColor);
  SetROP2(dc, window.RasterOp);
}

HDC BeginDrawing(CQuarnWnd& window) {
  if (window.PrintDC) return window.PrintDC;
  if (window.EventDC) return window.EventDC;
  if (!window.DxScreen && window.HeldDC && window.HoldCount) {
    ++window.HoldCount;
    return window.HeldDC;
  }
  Canvas& canvas = CanvasOf(window);
  bool kept = UsesKeptContext(window, canvas);
  HDC dc = kept ? canvas.Kept->Get() : OpenContext(window, canvas);
  if (!dc || window.DxScreen) return dc;
  ++window.HoldCount;
  window.HeldDC = dc;
  // The kept context accumulates its bounds for its whole life, each refresh taking them.
  if (!kept) SetBoundsRect(dc, nullptr, kAccumulateBounds);
  return dc;
}

void EndDrawing(CQuarnWnd& window, HDC dc, bool refresh, std::vector<CGdiObject>& left,
                Changes changes) {
  Canvas& canvas = CanvasOf(window);
  if (window.PrintDC || window.EventDC) return Keep(canvas.EventObjects, left, dc);
  if (!window.DxScreen) {
    if (window.HoldCount) --window.HoldCount;
    if (window.HoldCount) {
      if (refresh && window.Buffered) RefreshHeld(window, dc);
      return Keep(canvas.HeldObjects, left, dc);
    }
    window.HeldDC = nullptr;
  }
  if (!dc) return;
  for (CGdiObject& object : canvas.HeldObjects) left.push_back(std::move(object));
  canvas.HeldObjects.clear();
  if (EndUnchanged(window, canvas, dc, refresh, left, changes)) return;
  ContextState state = ReadState(dc);
  StoreState(window, state);
  bool buffered = refresh && window.Buffered && !window.DxScreen;
  RECT bounds = {};
  const RECT* changed = buffered && TakeBounds(dc, bounds) ? &bounds : nullptr;
  bool kept = UsesKeptContext(window, canvas) && dc == canvas.Kept->Get();
  if (kept)
    EndKeptContext(window, canvas, dc, state, left, changed);
  else
    EndMadeContext(window, canvas, dc, state, left, changed);
  left.clear();  // no longer selected
  if (buffered && !kept) UpdateWindow(window.GetSafeHwnd());
}

void DrawingContext::LeaveSelected(CGdiObject object) {
  if (!dc_ || !object) return;
  SelectObject(dc_, object.GetSafeHandle());
  left_.push_back(std::move(object));
}

void ExcludeVisibleControls(CQuarnWnd& window, HDC dc) {
  for (const std::unique_ptr<CWnd>& control : window.Controls) {
    HWND handle = control->GetSafeHwnd();
    if (!handle || !IsWindowVisible(handle)) continue;
    RECT r;
    GetWindowRect(handle, &r);
    MapWindowPoints(nullptr, window.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
}

bool TakeBounds(HDC dc, RECT& bounds) {
  return (GetBoundsRect(dc, &bounds, DCB_RESET) & DCB_SET) == DCB_SET && !IsRectEmpty(&bounds);
}

RECT ScreenArea() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

void FillArea(HDC dc, const RECT& area, COLORREF colour) {
  CBrush brush(colour);
  CSelection selected(dc, brush.Get());
  PatBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, PATCOPY);
}

void CopyArea(HDC target, HDC source, const RECT& area) {
  BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, source,
         area.left, area.top, SRCCOPY);
}

}  // namespace quarn
