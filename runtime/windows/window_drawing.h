// What the drawing layer, above this one, does for run-time windows: their creation, paint
// and erase messages, their destruction and print output into them. The windows module holds
// the one the drawing layer installed; without it a window paints as the system does.
#pragma once
#include <windows.h>

#include <cstddef>

namespace quarn {

class CQuarnWnd;

class WindowDrawing {
 public:
  WindowDrawing() = default;
  WindowDrawing(const WindowDrawing&) = delete;
  WindowDrawing& operator=(const WindowDrawing&) = delete;
  virtual ~WindowDrawing() = default;

  // WM_CREATE: the back buffer and the first drawing state.
  virtual void WindowCreated(CQuarnWnd& window) = 0;
  // WM_PAINT: the back buffer copied to the screen, or the program's paint event.
  virtual void Paint(CQuarnWnd& window) = 0;
  // WM_ERASEBKGND on `dc`; the message's result (non-zero: erased).
  virtual LRESULT EraseBackground(CQuarnWnd& window, HDC dc) = 0;
  // WM_DESTROY, after the program's event: held contexts are given back.
  virtual void WindowDestroyed(CQuarnWnd& window) = 0;
  // The text of a print command, drawn at the window's current position.
  virtual void PrintText(CQuarnWnd& window, const char* text, std::size_t length) = 0;
};

// The drawing layer's own part of one window (the contexts it keeps), deleted with the window.
class WindowCanvas {
 public:
  WindowCanvas() = default;
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;
  virtual ~WindowCanvas() = default;
};

}  // namespace quarn
