// GDI objects and device contexts as owning objects, in the manner of a classic Windows class
// library: a pen, brush, font or bitmap is deleted with its owner, a context given back or
// deleted with its owner, and a selection undone when it goes out of scope.
#pragma once
#include <windows.h>

#include <utility>

// A pen, brush, font or bitmap that this object owns: deleted with it. The owner must make
// sure that it is no longer selected into a context by then.
class CGdiObject {
 public:
  CGdiObject() = default;
  explicit CGdiObject(HGDIOBJ object) { Attach(object); }
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  CGdiObject(CGdiObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  CGdiObject& operator=(CGdiObject&& other) noexcept;
  ~CGdiObject() { DeleteObject(); }

  HGDIOBJ GetSafeHandle() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Takes ownership of `object` after deleting the one held (unless it is that one).
  void Attach(HGDIOBJ object);
  void DeleteObject();
  // Gives up ownership: the handle, which the caller deletes from now on.
  HGDIOBJ Detach();

  // How many objects the wrappers of this process own now: a figure for leak tests.
  static long LiveObjects();

 private:
  HGDIOBJ handle_ = nullptr;
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF colour) : CGdiObject(CreatePen(style, width, colour)) {}
  // A new pen drawn as `pen` draws: style, width and colour.
  static CPen CopyOf(HPEN pen);
  HPEN Get() const { return static_cast<HPEN>(GetSafeHandle()); }
  // The pen's colour, black for none.
  COLORREF Colour() const;

 private:
  explicit CPen(HPEN pen) : CGdiObject(pen) {}
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF colour) : CGdiObject(CreateSolidBrush(colour)) {}
  HBRUSH Get() const { return static_cast<HBRUSH>(GetSafeHandle()); }
};

class CFont : public CGdiObject {
 public:
  CFont() = default;
  explicit CFont(const LOGFONTA& description) : CGdiObject(CreateFontIndirectA(&description)) {}
  // A new font of `font`'s description.
  static CFont CopyOf(HFONT font);
  HFONT Get() const { return static_cast<HFONT>(GetSafeHandle()); }
};

class CBitmap : public CGdiObject {
 public:
  CBitmap() = default;
  CBitmap(HDC model, int width, int height)
      : CGdiObject(CreateCompatibleBitmap(model, width, height)) {}
  HBITMAP Get() const { return static_cast<HBITMAP>(GetSafeHandle()); }
};

// A memory context compatible with a model context, deleted with this object.
class CMemoryDC {
 public:
  CMemoryDC() = default;
  explicit CMemoryDC(HDC model) : dc_(CreateCompatibleDC(model)) {}
  CMemoryDC(const CMemoryDC&) = delete;
  CMemoryDC& operator=(const CMemoryDC&) = delete;
  ~CMemoryDC() {
    if (dc_) DeleteDC(dc_);
  }
  HDC Get() const { return dc_; }

 private:
  HDC dc_ = nullptr;
};

// A window's client context (GetDC), given back with this object.
class CClientDC {
 public:
  explicit CClientDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  CClientDC(const CClientDC&) = delete;
  CClientDC& operator=(const CClientDC&) = delete;
  ~CClientDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// An object selected into a context for this object's lifetime: the previous object of its
// kind is selected back at the end.
class CSelection {
 public:
  CSelection(HDC dc, HGDIOBJ object)
      : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
  CSelection(const CSelection&) = delete;
  CSelection& operator=(const CSelection&) = delete;
  ~CSelection() {
    if (previous_) SelectObject(dc_, previous_);
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};
