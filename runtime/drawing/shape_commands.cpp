// The commands that draw: lines (46), pixels (47, 219), rectangles (48), circles (49),
// ellipses (50) and flood fills (38).
#include <cstdint>
#include <cstdlib>

#include "arguments.h"
#include "drawing_context.h"
#include "quarn/drawing_commands.h"
#include "window_commands.h"

namespace quarn {
namespace {

constexpr int kMostShapeArguments = 7;

// The window and every argument after it as numbers, evaluated before anything is drawn.
struct ShapeArguments {
  CQuarnWnd* window = nullptr;
  std::int32_t n[kMostShapeArguments] = {};
  int count = 0;  // of numbers
  bool Has(int index) const { return index < count; }
};

bool ReadShape(Quarn& q, ParsedLine& line, ShapeArguments& a) {
  a.count = line.Count - 1 < kMostShapeArguments ? line.Count - 1 : kMostShapeArguments;
  return WindowArgument(q, line, 0, a.window) && NumberArguments(q, line, 1, a.count, a.n);
}

COLORREF Colour(std::int32_t value) { return static_cast<COLORREF>(value); }

// The pen a shape is outlined with: of the window's pen style and width, in the colour given
// or else the context's text colour (the drawing colour).
CPen OutlinePen(CQuarnWnd& window, HDC dc, const ShapeArguments& a, int colourIndex,
                std::int32_t widest) {
  return DrawingPen(window, a.Has(colourIndex) ? Colour(a.n[colourIndex]) : GetTextColor(dc),
                    widest);
}

using BoxShape = BOOL(WINAPI*)(HDC, int, int, int, int);

// The pen selected in `dc` made no wider than `widest`, or none when it is not wider.
CPen NarrowedPen(HDC dc, std::int32_t widest) {
  LOGPEN pen = {};
  if (GetObjectA(GetCurrentObject(dc, OBJ_PEN), sizeof pen, &pen) != sizeof pen) return CPen();
  if (std::labs(pen.lopnWidth.x) <= widest) return CPen();
  return CPen(static_cast<int>(pen.lopnStyle), widest, pen.lopnColor);
}

// A rectangle or ellipse in a box, outlined in the outline pen over what was there, or with a
// fill colour first filled (with the window's pen) and then outlined; no pen wider than
// `widest` draws it.
void DrawBox(const ShapeArguments& a, const RECT& box, int colourIndex, BoxShape shape,
             std::int32_t widest) {
  DrawingContext context(*a.window, true, Changes::kNothing);
  if (!context) return;
  HDC dc = context.Get();
  if (a.Has(colourIndex + 1)) {
    CBrush fill(Colour(a.n[colourIndex + 1]));
    CPen narrowed = NarrowedPen(dc, widest);
    CSelection filled(dc, fill.Get()), drawn(dc, narrowed.Get());
    shape(dc, box.left, box.top, box.right, box.bottom);
  }
  CPen pen = OutlinePen(*a.window, dc, a, colourIndex, widest);
  CSelection outlined(dc, pen.Get());
  CSelection hollow(dc, GetStockObject(NULL_BRUSH));
  shape(dc, box.left, box.top, box.right, box.bottom);
}

// An ellipse GDI can draw in reasonable time: one larger draws nothing, as GDI itself refuses
// still larger ones.
bool DrawableEllipse(const RECT& box) {
  std::int64_t width = std::int64_t{box.right} - box.left,
               height = std::int64_t{box.bottom} - box.top;
  return std::llabs(width) <= kLargestEllipse && std::llabs(height) <= kLargestEllipse;
}

RECT BoxOf(const ShapeArguments& a) {
  return {a.n[0], a.n[1], Plus(a.n[0], a.n[2]), Plus(a.n[1], a.n[3])};
}

}  // namespace

bool DrawLine(Quarn& q, ParsedLine& line) {
  ShapeArguments a;
  if (!ReadShape(q, line, a)) return false;
  bool fromPoint = a.count >= 4;
  DrawingContext context(*a.window, true, Changes::kPosition);
  if (!context) return true;
  HDC dc = context.Get();
  CPen pen = OutlinePen(*a.window, dc, a, fromPoint ? 4 : 2, kWidestPen);
  CSelection selected(dc, pen.Get());
  if (fromPoint) {
    MoveToEx(dc, a.n[0], a.n[1], nullptr);
    LineTo(dc, a.n[2], a.n[3]);
  } else {
    LineTo(dc, a.n[0], a.n[1]);
  }
  return true;
}

bool SetPixelCommand(Quarn& q, ParsedLine& line) {
  ShapeArguments a;
  if (!ReadShape(q, line, a)) return false;
  ScreenDrawing* screen = a.window->DxScreen ? ScreenDrawingOf(*a.window) : nullptr;
  if (screen && a.Has(2)) {
    screen->WritePixel(*a.window, a.n[0], a.n[1], Colour(a.n[2]));
    return true;
  }
  DrawingContext context(*a.window, true, Changes::kNothing);
  if (context)
    SetPixelV(context.Get(), a.n[0], a.n[1],
              a.Has(2) ? Colour(a.n[2]) : GetTextColor(context.Get()));
  return true;
}

bool ReadPixel(Quarn& q, ParsedLine& line) {
  ShapeArguments a;
  if (!ReadShape(q, line, a)) return false;
  if (ScreenDrawing* screen = a.window->DxScreen ? ScreenDrawingOf(*a.window) : nullptr)
    return ReturnInt(q, line, screen->ReadPixel(*a.window, a.n[0], a.n[1]));
  COLORREF pixel = CLR_INVALID;
  {
    DrawingContext context(*a.window, true, Changes::kNothing);
    if (context) pixel = GetPixel(context.Get(), a.n[0], a.n[1]);
  }
  return ReturnInt(q, line, static_cast<std::int32_t>(pixel));
}

bool DrawRectangle(Quarn& q, ParsedLine& line) {
  if (line.Count < 5) return q.Fail(ERR_WRONG_COUNT), false;
  ShapeArguments a;
  if (!ReadShape(q, line, a)) return false;
  if (line.Count > kMostShapeArguments) return true;  // draws nothing
  DrawBox(a, BoxOf(a), 4, Rectangle, kWidestPen);
  return true;
}

bool DrawEllipse(Quarn& q, ParsedLine& line) {
  if (line.Count < 5) return q.Fail(ERR_WRONG_COUNT), false;
  if (line.Count > kMostShapeArguments) return q.Fail(ERR_MALFORMED), false;
  ShapeArguments a;
  if (!ReadShape(q, line, a)) return false;
  RECT box = BoxOf(a);
  if (DrawableEllipse(box)) DrawBox(a, box, 4, Ellipse, kWidestEllipsePen);
  return true;
}

bool DrawCircle(Quarn& q, ParsedLine& line) {
  if (line.Count < 3 || line.Count > 6) return q.Fail(ERR_WRONG_COUNT), false;
  ShapeArguments a;
  if (!ReadShape(q, line, a)) return false;
  if (!a.Has(2)) return true;  // no radius: nothing to draw
  std::int32_t x = a.n[0], y = a.n[1], r = a.n[2];
  RECT box = {Plus(x, -r), Plus(y, -r), Plus(x, r), Plus(y, r)};
  if (DrawableEllipse(box)) DrawBox(a, box, 3, Ellipse, kWidestEllipsePen);
  return true;
}

bool FloodFill(Quarn& q, ParsedLine& line) {
  ShapeArguments a;
  if (!ReadShape(q, line, a)) return false;
  DrawingContext context(*a.window, true, Changes::kNothing);
  if (!context) return true;
  HDC dc = context.Get();
  COLORREF start = GetPixel(dc, a.n[0], a.n[1]);
  CBrush brush(Colour(a.n[2]));
  CSelection selected(dc, brush.Get());
  ExtFloodFill(dc, a.n[0], a.n[1], start, FLOODFILLSURFACE);
  return true;
}

}  // namespace quarn
