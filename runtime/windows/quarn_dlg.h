// CQuarnDlg: a dialog the program makes at run time, the object a DIALOG variable holds. Its
// template is filled by the dialog commands and built each time the dialog is shown; every
// message of its window reaches the program's handler after the dialog has processed it.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control_factory.h"
#include "dialog.h"
#include "dialog_template.h"
#include "gdi.h"
#include "quarn.h"

namespace quarn {

// Pixels per 4 horizontal and per 8 vertical dialog units.
struct DialogUnits {
  int x = 0, y = 0;
};
// The units of the run-time's dialogs, measured in a memory context: the average width plus
// 1 and the height of the 8-unit "MS Sans Serif".
DialogUnits MeasureDialogUnits();
// A rectangle in pixels as dialog units with `units`, each edge truncated toward zero.
RECT ToDialogUnits(const RECT& pixels, DialogUnits units);

class CQuarnDlg : public CDialog {
 public:
  static const CRuntimeClass kRuntimeClass;  // "CQuarnDlg"
  const CRuntimeClass* GetRuntimeClass() const override { return &kRuntimeClass; }

  explicit CQuarnDlg(HWND parent);

  std::unique_ptr<CDlgTempl> Template = std::make_unique<CDlgTempl>();
  std::string Handler;
  Quarn* Engine = nullptr;
  int BaseUnitX = 0, BaseUnitY = 0;
  // The controls' objects with their system ids, in the order added; each takes over its
  // control whenever the dialog's window is made.
  struct Control {
    UINT systemId;
    std::unique_ptr<CWnd> object;
  };
  std::vector<Control> Controls;
  bool Modeless = false;
  HWND ParentWnd = nullptr;  // the window given when the dialog was made, if any
  // Fonts that SETFONT gave children without a control object (a DLL made them), by id.
  std::map<int, CFont> ChildFonts;

  // Adds a control of `kind` to the template (rectangle in dialog units) with its object.
  // False when the template cannot take the item (no memory).
  bool AddControl(std::unique_ptr<CControlWnd> object, ControlKind kind, const std::string& title,
                  DWORD style, const RECT& box, UINT systemId);
  // Appends a control's object that is made already (a toolbar).
  void AttachControl(std::unique_ptr<CWnd> control, UINT systemId);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool ContinueModal() override;
  void AfterModalMessage(const MSG& message) override;
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};

}  // namespace quarn
