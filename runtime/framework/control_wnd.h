// CControlWnd: the object that owns one control of a window or dialog, with the hooks through
// which the control's parent hands it the control's own messages.
//
// How a control and its object meet:
// - The window or dialog makes the control's system window and then has the object take it
//   over with SubclassWindow (in a dialog: SubclassDlgItem at WM_INITDIALOG, when the system
//   has made the dialog's controls). PreSubclassWindow runs just before, so that an object
//   can set up its control there (load a picture, post a message to it). From then on the
//   control's messages reach WindowProc of the object first; DefWindowProc is the control's
//   own procedure.
// - The parent's OnWndMsg offers every WM_CTLCOLOR* (all seven), WM_DRAWITEM, WM_NOTIFY and
//   control WM_COMMAND to the object of the control it is about (OnChildNotify), which sorts
//   them into the three hooks below. A hook that answers returns true; otherwise the parent
//   goes on as it would without the object (default processing, the program's events).
// - The object is owned by the window or dialog and deleted with it; its control window is
//   destroyed with the parent.
// A CControlWnd itself answers nothing: it is the object of a control nobody colours.
#pragma once
#include <windows.h>

#include "wnd.h"

class CControlWnd : public CWnd {
 public:
  static const CRuntimeClass kRuntimeClass;  // "CControlWnd"
  const CRuntimeClass* GetRuntimeClass() const override { return &kRuntimeClass; }

  // WM_CTLCOLORMSGBOX ... WM_CTLCOLORSTATIC about this control, with the parent's device
  // context for it: true with the brush the parent returns.
  virtual bool OnControlColor(UINT message, HDC dc, HBRUSH& brush);
  // WM_DRAWITEM of an owner-drawn control: true when the object drew it.
  virtual bool OnDrawItem(DRAWITEMSTRUCT& item);
  // WM_NOTIFY from this control: true with the parent's result.
  virtual bool OnNotify(NMHDR& header, LRESULT& result);
  // WM_COMMAND from this control (a notification code such as BN_CLICKED): true when the
  // object took it, and then the parent does nothing more with it.
  virtual bool OnCommandNotify(UINT code);

  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
