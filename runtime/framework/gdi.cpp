// GDI object wrappers: ownership, the count of live objects, and copies of pens and fonts.
#include "gdi.h"

namespace {

// The program's objects all live on its one thread.
long liveObjects = 0;

}  // namespace

CGdiObject& CGdiObject::operator=(CGdiObject&& other) noexcept {
  if (this != &other) {
    DeleteObject();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void CGdiObject::Attach(HGDIOBJ object) {
  if (object && object == handle_) return;  // a holder may pass the object it holds
  DeleteObject();
  handle_ = object;
  if (handle_) ++liveObjects;
}

void CGdiObject::DeleteObject() {
  if (!handle_) return;
  ::DeleteObject(handle_);
  handle_ = nullptr;
  --liveObjects;
}

HGDIOBJ CGdiObject::Detach() {
  if (handle_) --liveObjects;
  return std::exchange(handle_, nullptr);
}

long CGdiObject::LiveObjects() { return liveObjects; }

CPen CPen::CopyOf(HPEN pen) {
  int size = GetObjectA(pen, 0, nullptr);
  if (size == static_cast<int>(sizeof(LOGPEN))) {
    LOGPEN description = {};
    GetObjectA(pen, sizeof description, &description);
    return CPen(CreatePenIndirect(&description));
  }
  // An extended pen (a program's own, selected into a held context): its style, width and
  // colour; a pattern brush of its own is not copied.
  EXTLOGPEN extended = {};
  if (size < static_cast<int>(sizeof extended) - static_cast<int>(sizeof(DWORD)) ||
      GetObjectA(pen, sizeof extended, &extended) == 0)
    return CPen(PS_SOLID, 1, RGB(0, 0, 0));
  return CPen(static_cast<int>(extended.elpPenStyle & PS_STYLE_MASK),
              static_cast<int>(extended.elpWidth), extended.elpColor);
}

COLORREF CPen::Colour() const {
  LOGPEN description = {};
  if (GetObjectA(Get(), sizeof description, &description) == sizeof description)
    return description.lopnColor;
  EXTLOGPEN extended = {};
  return GetObjectA(Get(), sizeof extended, &extended) ? extended.elpColor : RGB(0, 0, 0);
}

CFont CFont::CopyOf(HFONT font) {
  LOGFONTA description = {};
  GetObjectA(font, sizeof description, &description);
  return CFont(description);
}
