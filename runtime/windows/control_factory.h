// The kinds of control that a control description makes, and the factory through which a
// window or dialog gets the object that owns a new control.
//
// The windows layer makes every control's system window itself (CQuarnWnd::CreateControl in a
// window, the template in a dialog) and asks the installed factory for the control's object
// (a CControlWnd, control_wnd.h). The controls layer installs its factory when it is
// installed into an engine (WindowsModule::SetControlFactory); without one every control
// gets a plain CControlWnd, which leaves its look to the system. The object then takes over
// its control: in a window at once after creation, in a dialog at WM_INITDIALOG, each time
// the dialog's window is made. The object learns its control's system id from the control
// itself (GetDlgCtrlID) once it has taken it over.
#pragma once
#include <windows.h>

#include <memory>

#include "control_wnd.h"

namespace quarn {

// The kinds, numbered as the run-time numbers them.
enum class ControlKind {
  kPushButton = 1,
  kCheckBox = 2,
  kRadioButton = 4,
  kEdit = 8,
  kListBox = 16,
  kScrollBar = 32,
  kComboBox = 64,
  kStatic = 128,
  kListView = 256,
  kStatusBar = 512,
  kRichEdit = 1024,
  kToolbar = 2048,  // made by its own command, not by a description
};

class ControlFactory {
 public:
  virtual ~ControlFactory() = default;
  // The object for a control of `kind` whose description gave `style` (the kind's base style
  // ORed in; WS_CHILD, WS_VISIBLE and the class's own additions come after), before the
  // control exists. An object that needs another style (owner drawing) sets it when it takes
  // the control over (PreSubclassWindow). Never null.
  virtual std::unique_ptr<CControlWnd> MakeControlObject(ControlKind kind, DWORD style) = 0;
};

}  // namespace quarn
