// WindowPainter: how run-time windows are created, painted and erased, and print output into
// them, as the drawing layer gives them to the windows layer.
#pragma once
#include "drawing_context.h"
#include "window_drawing.h"

namespace quarn {

class Quarn;

class WindowPainter : public WindowDrawing {
 public:
  void WindowCreated(CQuarnWnd& window) override;
  void Paint(CQuarnWnd& window) override;
  LRESULT EraseBackground(CQuarnWnd& window, HDC dc) override;
  void WindowDestroyed(CQuarnWnd& window) override;
  void PrintText(CQuarnWnd& window, const char* text, std::size_t length) override;

  // The DirectX and 3D layers' drawing, when they are installed.
  ScreenDrawing* Screens = nullptr;
};

// Delivers an event of the window's (paint 15, erase 0x800F) to the program's handler.
void DeliverDrawingEvent(CQuarnWnd& window, UINT message);

// Installs the drawing layer into an engine whose windows layer is installed.
void InstallDrawing(Quarn& q);

}  // namespace quarn
