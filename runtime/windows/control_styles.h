// The style bits that every control of a description gets, and the classes and styles of
// each kind in a window and in a dialog.
#pragma once
#include <windows.h>

#include "control_factory.h"

namespace quarn {

// WS_CHILD and WS_VISIBLE are always added; this private bit makes the control hidden
// instead, and is itself removed.
constexpr DWORD kCreateHidden = 0x80000;

// The style a control of a description is made with: always a visible child, unless the
// hidden bit says otherwise.
inline DWORD ChildStyle(DWORD style) {
  style |= WS_CHILD | WS_VISIBLE;
  if (style & kCreateHidden) style &= ~(kCreateHidden | WS_VISIBLE);
  return style;
}

// What a kind's control is made of, in a window or in a dialog.
struct ControlClass {
  ControlKind kind;
  DWORD baseStyle;          // ORed into the description's style
  const char* windowClass;  // the class CreateControl makes in a window
  const char* dialogClass;  // the class name of a dialog template item
  DWORD windowStyle;        // styles added in a window
  DWORD windowExStyle;      // extended style in a window
  DWORD dialogStyle;        // styles added in a dialog
  bool titleInWindow;       // a window's control starts with the title as its text
};

// The description of a kind, or nullptr for a kind no description makes.
const ControlClass* ClassOfKind(ControlKind kind);

}  // namespace quarn
