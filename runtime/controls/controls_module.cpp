// The factory of coloured wrappers, one class per control kind, installed into the windows.
#include "controls_module.h"

#include <memory>

#include "color_button.h"
#include "color_controls.h"
#include "color_rich_edit.h"
#include "color_toolbar.h"
#include "control_factory.h"
#include "windows_module.h"

namespace quarn {
namespace {

// Chooses the wrapper object for a control from its kind. InstallControls hands one factory over
// to the engine's WindowsModule; MakeControlObject then returns a new wrapper for each call, and
// its ownership passes to the caller through the unique_ptr.
class ColorControlFactory : public ControlFactory {
 public:
  std::unique_ptr<CControlWnd> MakeControlObject(ControlKind kind, DWORD) override {
    switch (kind) {
      case ControlKind::kPushButton:
      case ControlKind::kCheckBox:
      case ControlKind::kRadioButton:
        return std::make_unique<CColorButton>();
      case ControlKind::kEdit:
        return std::make_unique<CColorEdit>();
      case ControlKind::kListBox:
        return std::make_unique<CColorListBox>();
      case ControlKind::kScrollBar:
        return std::make_unique<CColorScrollBar>();
      case ControlKind::kComboBox:
        return std::make_unique<CColorComboBox>();
      case ControlKind::kStatic:
        return std::make_unique<CColorStatic>();
      case ControlKind::kListView:
        return std::make_unique<CColorListView>();
      case ControlKind::kStatusBar:
        return std::make_unique<CColorStatus>();
      case ControlKind::kRichEdit:
        return std::make_unique<CColorRichEdit>();
      case ControlKind::kToolbar:
        return std::make_unique<CColorToolbar>();
    }
    // The switch has no default, so a kind without a case arrives here and gets a plain
    // CControlWnd instead of a null pointer. A new coloured wrapper needs its own case above.
    return std::make_unique<CControlWnd>();
  }
};

}  // namespace

void InstallControls(Quarn& q) {
  q.ModuleOf<WindowsModule>().SetControlFactory(std::make_unique<ColorControlFactory>());
}

}  // namespace quarn
