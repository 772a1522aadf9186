// The operations of command 222 on a toolbar ("ToolbarWindow32"): layout, sizes, buttons,
// strings and tooltips.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "color_toolbar.h"
#include "control_operations.h"
#include "deliver_event.h"

namespace quarn {
namespace {

constexpr WPARAM SystemId(std::int32_t id) {
  return static_cast<WPARAM>(static_cast<UINT>(id) + kProgramIdOffset);
}

// TB_AUTOSIZE; a bar along the bottom is repainted whole, and a vertical one gets the owner's
// layout.
bool AutoSize(OperationCall& call) {
  call.Send(TB_AUTOSIZE);
  LONG style = GetWindowLongA(call.control, GWL_STYLE);
  if ((style & 3) == CCS_BOTTOM) InvalidateRect(call.control, nullptr, TRUE);
  if (style & CCS_VERT) LayOutOwner(call);
  return true;
}

// A size message with MAKELONG(width, height), then the bar fits itself and the owner.
bool Resize(OperationCall& call, UINT message) {
  std::int32_t width = 0, height = 0;
  if (!call.Number(3, width) || !call.Number(4, height)) return false;
  call.Send(message, 0, MAKELONG(width, height));
  call.Send(TB_AUTOSIZE);
  LayOutOwner(call);
  return true;
}
bool SetBitmapSize(OperationCall& call) { return Resize(call, TB_SETBITMAPSIZE); }
bool SetButtonSize(OperationCall& call) { return Resize(call, TB_SETBUTTONSIZE); }

bool Enable(OperationCall& call) {
  std::int32_t id = 0, enable = 0;
  if (!call.Number(3, id) || !call.Number(4, enable)) return false;
  call.Send(TB_ENABLEBUTTON, SystemId(id), LOWORD(enable));
  return true;
}

// The bar-separated texts become the list of strings the toolbar takes, built apart from the
// text so that it always ends with its two zero bytes.
bool AddStrings(OperationCall& call) {
  std::string list;
  if (!call.Text(3, list)) return false;
  if (list.empty()) return true;
  std::replace(list.begin(), list.end(), '|', '\0');
  list.append(2, '\0');
  call.Send(TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(list.data()));
  call.Send(TB_AUTOSIZE);
  LayOutOwner(call);
  return true;
}

bool SetStyle(OperationCall& call) {
  std::int32_t id = 0, style = 0;
  if (!call.Number(3, id) || !call.Number(4, style)) return false;
  TBBUTTONINFOA info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_STYLE;
  info.fsStyle = static_cast<BYTE>(style);
  call.Send(TB_SETBUTTONINFOA, SystemId(id), reinterpret_cast<LPARAM>(&info));
  return true;
}

bool IsChecked(OperationCall& call) {
  std::int32_t id = 0;
  if (!call.Number(3, id)) return false;
  return call.ReturnInt(call.Send(TB_ISBUTTONCHECKED, SystemId(id)));
}

bool ButtonWidth(OperationCall& call) {
  return call.ReturnInt(LOWORD(call.Send(TB_GETBUTTONSIZE)));
}
bool ButtonHeight(OperationCall& call) {
  return call.ReturnInt(HIWORD(call.Send(TB_GETBUTTONSIZE)));
}

// A toolbar that a library call made has no wrapper, and no tooltips of the run-time.
bool SetTooltip(OperationCall& call) {
  std::int32_t id = 0;
  std::string text;
  if (!call.Number(3, id) || !call.Text(4, text)) return false;
  if (auto* toolbar = dynamic_cast<CColorToolbar*>(CWnd::FromHandlePermanent(call.control)))
    toolbar->SetTooltip(id, text.c_str());
  return true;
}

const Operation kToolbar[] = {
    Own(AutoSize),       // 0
    Own(SetBitmapSize),  // 1
    Own(SetButtonSize),  // 2
    Own(Enable),         // 3
    Own(AddStrings),     // 4
    Own(SetStyle),       // 5
    Own(IsChecked),      // 6
    Own(ButtonWidth),    // 7
    Own(ButtonHeight),   // 8
    Own(SetTooltip),     // 9
};

}  // namespace

OperationTable ToolbarOperations() { return TableOf(kToolbar); }

}  // namespace quarn
