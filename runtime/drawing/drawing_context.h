// BeginDrawing and EndDrawing: the one path from a command to a window's drawing context, and
// the drawing layer's part of a window that they keep.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gdi.h"
#include "quarn_wnd.h"

namespace quarn {

// With QUARN_LITERAL_DRAWING every command makes and deletes its contexts and refreshes the
// screen through the paint handler. Without it a buffered window keeps one memory context
// with its back buffer and its state selected for its life, and a command's changed
// rectangle goes straight to the screen; what a program can see is the same.
#if QUARN_LITERAL_DRAWING
constexpr bool kLiteralDrawing = true;
#else
constexpr bool kLiteralDrawing = false;
#endif

// What the DirectX and 3D layers, above this one, do for a window that has a DirectX screen
// or a 3D scene. None is installed until those layers exist.
class ScreenDrawing {
 public:
  ScreenDrawing() = default;
  ScreenDrawing(const ScreenDrawing&) = delete;
  ScreenDrawing& operator=(const ScreenDrawing&) = delete;
  virtual ~ScreenDrawing() = default;
  // The context of the screen's back surface, or nullptr when it gives none.
  virtual HDC BackSurfaceDC(CQuarnWnd& window) = 0;
  virtual void ReleaseBackSurfaceDC(CQuarnWnd& window, HDC dc) = 0;
  // A full-screen screen paints everything itself: no background is erased.
  virtual bool IsFullScreen(CQuarnWnd& window) = 0;
  // The 3D scene's device repaints on the window's paint context.
  virtual void HandlePaint(CQuarnWnd& window, HDC paintDC) = 0;
  // A pixel of the back surface, written (converted to its format) or read raw.
  virtual void WritePixel(CQuarnWnd& window, int x, int y, COLORREF colour) = 0;
  virtual std::uint32_t ReadPixel(CQuarnWnd& window, int x, int y) = 0;
  // The window is being destroyed: its screen goes first (a full-screen one giving the
  // desktop its display mode back).
  virtual void WindowDestroyed(CQuarnWnd& window) = 0;
};

// The drawing layer's part of a window: the contexts it keeps and the objects that commands
// left selected in a context that is not the window's own.
class Canvas : public WindowCanvas {
 public:
  // A buffered window's memory context, its back buffer and state selected, for its life.
  std::unique_ptr<CMemoryDC> Kept;
  // The memory context that one literal BeginDrawing made.
  std::unique_ptr<CMemoryDC> Made;
  // The SaveDC level at which a program's hold of the kept context began, or 0.
  int ProgramHold = 0;
  // Objects left selected in the held context until its outermost EndDrawing, and in the
  // erase event's context until the erase handler restores it.
  std::vector<CGdiObject> HeldObjects, EventObjects;
};

// The window's canvas, made when it is first needed.
Canvas& CanvasOf(CQuarnWnd& window);
// The installed DirectX and 3D drawing, or nullptr.
ScreenDrawing* ScreenDrawingOf(CQuarnWnd& window);

// What a command may change of the state selected in its context, so that the kept context
// need not be read back after commands that change nothing: the position only (lines, text),
// or anything. The state a program changes on a context it holds is always read back.
enum class Changes { kNothing, kPosition, kState };

// A context on which the window's drawing state is selected, or nullptr when its DirectX
// screen gives none.
HDC BeginDrawing(CQuarnWnd& window);
// Stores the context's state back into the window and gives the context up; with `refresh`
// the screen is up to date afterwards. `left` are objects the command left selected in the
// context: the window's pen or font becomes one of them, the others are deleted once they are
// no longer selected. The window may be gone when this returns (its paint ran).
void EndDrawing(CQuarnWnd& window, HDC dc, bool refresh, std::vector<CGdiObject>& left,
                Changes changes = Changes::kState);

// One BeginDrawing and its EndDrawing, the end when this object goes.
class DrawingContext {
 public:
  DrawingContext(CQuarnWnd& window, bool refresh, Changes changes = Changes::kState)
      : window_(window), dc_(BeginDrawing(window)), refresh_(refresh), changes_(changes) {}
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;
  ~DrawingContext() { EndDrawing(window_, dc_, refresh_, left_, changes_); }

  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }
  // Selects `object` and leaves it selected: it becomes the window's pen or font.
  void LeaveSelected(CGdiObject object);

 private:
  CQuarnWnd& window_;
  HDC dc_;
  bool refresh_;
  Changes changes_;
  std::vector<CGdiObject> left_;
};

// The largest pens and ellipses that GDI is given. Under Wine a line with a pen 2,000,000
// pixels wide, an ellipse 1,500,000 pixels across or one outlined with a pen 1,000,000 pixels
// wide takes minutes or crashes; at these sizes each still returns within a second, and a
// pen that wide already covers the whole screen wherever the line comes near it.
constexpr std::int32_t kWidestPen = 1000000;
constexpr std::int32_t kWidestEllipsePen = 10000;
constexpr std::int64_t kLargestEllipse = 1000000;

// A sum of coordinates as GDI takes it: a 32-bit integer, wrapping as one.
inline std::int32_t Plus(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A new pen of the window's pen style and width (at most `widest` either way) and a colour:
// the pen that drawing commands make.
CPen DrawingPen(const CQuarnWnd& window, COLORREF colour, std::int32_t widest = kWidestPen);

// Selects the window's stored state into `dc`: position, pen, font, text colour (the pen's),
// TA_UPDATECP, background mode and colour, raster operation.
void SelectDrawingState(CQuarnWnd& window, HDC dc);
// Leaves the visible controls of the window out of `dc`'s clip region.
void ExcludeVisibleControls(CQuarnWnd& window, HDC dc);
// The rectangle that drawing touched on `dc` since the last call (its accumulated bounds, which
// this resets), in client pixels; false when nothing was touched.
bool TakeBounds(HDC dc, RECT& bounds);
// The whole screen, as large as a back buffer is.
RECT ScreenArea();
// Fills `area` of `dc` with a colour.
void FillArea(HDC dc, const RECT& area, COLORREF colour);
// Copies `area` of `source` (the back buffer) to the same place of `target`.
void CopyArea(HDC target, HDC source, const RECT& area);

}  // namespace quarn
