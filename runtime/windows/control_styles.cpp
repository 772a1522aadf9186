// The classes and added styles of the control kinds, in a window and in a dialog.
#include "control_styles.h"

namespace quarn {
namespace {

constexpr DWORD kListBoxAdded = WS_BORDER | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS;   // 0x800140
constexpr DWORD kComboBoxAdded = WS_BORDER | CBS_NOINTEGRALHEIGHT | CBS_HASSTRINGS;  // 0x800600

const ControlClass kClasses[] = {
    {ControlKind::kPushButton, BS_PUSHBUTTON, "BUTTON", "BUTTON", 0, 0, 0, true},
    {ControlKind::kCheckBox, BS_AUTOCHECKBOX, "BUTTON", "BUTTON", 0, 0, 0, true},
    {ControlKind::kRadioButton, BS_AUTORADIOBUTTON, "BUTTON", "BUTTON", 0, 0, 0, true},
    {ControlKind::kEdit, 0, "EDIT", "EDIT", WS_BORDER, WS_EX_CLIENTEDGE, WS_BORDER, false},
    {ControlKind::kListBox, 0, "LISTBOX", "LISTBOX", kListBoxAdded, WS_EX_CLIENTEDGE, kListBoxAdded,
     false},
    {ControlKind::kScrollBar, 0, "SCROLLBAR", "SCROLLBAR", 0, 0, 0, false},
    {ControlKind::kComboBox, 0, "COMBOBOX", "COMBOBOX", kComboBoxAdded, WS_EX_CLIENTEDGE,
     kComboBoxAdded, false},
    {ControlKind::kStatic, 0, "STATIC", "STATIC", 0, 0, 0, true},
    {ControlKind::kListView, 0, "SysListView32", "SysListView32", 0, 0, WS_BORDER, false},
    {ControlKind::kStatusBar, 0, "msctls_statusbar32", "msctls_statusbar32", 0, 0, 0, false},
    // In a window the rich edit has a sunken edge only when its style asks for a border.
    {ControlKind::kRichEdit, 0, "RICHEDIT", "RichEdit", 0, 0, 0, false},
};

}  // namespace

const ControlClass* ClassOfKind(ControlKind kind) {
  for (const ControlClass& c : kClasses)
    if (c.kind == kind) return &c;
  return nullptr;
}

}  // namespace quarn
