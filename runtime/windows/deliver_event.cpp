// DeliverEvent: the event values a message gives the program, and the call of its handler.
#include "deliver_event.h"

#include <commctrl.h>

#include "blocks.h"
#include "events.h"
#include "quarn_wnd.h"

namespace quarn {
namespace {

std::int32_t ObjectValue(const void* object) {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(object));
}

std::int32_t LowWord(std::uintptr_t value) { return static_cast<std::int32_t>(value & 0xFFFF); }
std::int32_t HighWord(std::uintptr_t value) {
  return static_cast<std::int32_t>((value >> 16) & 0xFFFF);
}

// The run-time window that a menu event belongs to: the active MDI child of a frame, else the
// window's topmost child when that is a run-time window, else the window itself. A control
// or a window of a DLL never becomes the current window.
CWnd* MenuEventWindow(CWnd* target) {
  if (!target->IsKindOf(&CQuarnWnd::kRuntimeClass)) return target;
  auto* window = static_cast<CQuarnWnd*>(target);
  HWND parent = window->ClientWnd();
  HWND child = parent ? GetWindow(parent, GW_CHILD) : nullptr;
  CWnd* object = child ? CWnd::FromHandlePermanent(child) : nullptr;
  if (object && object->IsKindOf(&CQuarnWnd::kRuntimeClass)) return static_cast<CQuarnWnd*>(object);
  return window;
}

void RefineNotify(EventValues& event, LPARAM lParam) {
  event.Message = kControlEvent;
  // A number posted as WM_NOTIFY is no header to read.
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (!header || CommittedBytes(header, Access::kRead) < sizeof(NMHDR)) return;
  event.Notify = static_cast<std::int32_t>(header->code);
  event.ControlId = static_cast<std::int32_t>(header->idFrom) - kProgramIdOffset;
}

void RefineCommand(EventValues& event, CWnd* target, WPARAM wParam, LPARAM lParam) {
  if (lParam != 0) {
    event.Message = kControlEvent;
    event.Notify = HighWord(wParam);
    event.ControlId = LowWord(wParam) - kProgramIdOffset;
    return;
  }
  event.Message = kMenuEvent;
  event.MenuId = LowWord(wParam) - kProgramIdOffset;
  event.Window = ObjectValue(MenuEventWindow(target));
}

void RefineScroll(EventValues& event, WPARAM wParam, LPARAM lParam) {
  event.ControlId = lParam ? GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) - kProgramIdOffset : 0;
  event.Param1 = LowWord(wParam);
  event.Param2 = HighWord(wParam);
}

void RefineMouse(EventValues& event, WPARAM wParam, LPARAM lParam) {
  event.Param2 = static_cast<std::int32_t>(wParam);
  event.X = LowWord(static_cast<std::uintptr_t>(lParam));
  event.Y = HighWord(static_cast<std::uintptr_t>(lParam));
}

EventValues ValuesOf(Quarn& q, CWnd* target, const MSG& record) {
  EventValues event;
  event.Message = static_cast<std::int32_t>(record.message);
  event.Param1 = static_cast<std::int32_t>(record.wParam);
  event.Param2 = static_cast<std::int32_t>(record.lParam);
  event.X = record.pt.x;
  event.Y = record.pt.y;
  event.Window = ObjectValue(target);
  event.MenuId = q.ConstantTable[kEventMenuIdEntry];  // kept but for a menu event
  switch (record.message) {
    case WM_NOTIFY:
      RefineNotify(event, record.lParam);
      break;
    case WM_COMMAND:
    case kControlEvent:
      RefineCommand(event, target, record.wParam, record.lParam);
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      RefineScroll(event, record.wParam, record.lParam);
      break;
    case kCloseRequest:
    case kSizeEvent:
      // A dialog's close request carries no object: it is the dialog's own.
      if (record.lParam != 0) event.Window = static_cast<std::int32_t>(record.lParam);
      break;
    default:
      if (record.message >= WM_MOUSEMOVE && record.message <= WM_RBUTTONDBLCLK)
        RefineMouse(event, record.wParam, record.lParam);
  }
  return event;
}

}  // namespace

MSG EventRecord(CWnd* target, UINT message, WPARAM wParam, LPARAM lParam, bool clearSizeParam) {
  MSG record = {};
  record.hwnd = target->GetSafeHwnd();
  record.message = message;
  record.wParam = wParam;
  record.lParam = lParam;
  if (message == WM_SIZE || message == WM_SIZING) {
    record.message = kSizeEvent;
    record.lParam = reinterpret_cast<LPARAM>(target);
    if (clearSizeParam) record.wParam = 0;
  } else if (message == WM_COMMAND && lParam != 0) {
    record.message = kControlEvent;
  }
  return record;
}

std::int32_t DeliverEvent(CQuarnWnd* target, const MSG& record) {
  return target && target->Engine ? DeliverEvent(*target->Engine, target, record) : 0;
}

std::int32_t DeliverEvent(Quarn& q, CQuarnWnd* target, const MSG& record) {
  return DeliverEvent(q, target, target->Handler, record);
}

std::int32_t DeliverEvent(Quarn& q, CWnd* target, const std::string& handler, const MSG& record) {
  std::int32_t result = 0;
  bool ok = q.RunEventSubroutine(handler.c_str(), ValuesOf(q, target, record), result);
  // An event that failed inside one of the system's own loops (moving or sizing the window
  // with the mouse, an open menu) ends that loop, so that the error box comes at once.
  if (!ok && q.Failed()) {
    EndMenu();
    if (target->GetSafeHwnd()) SendMessageA(target->GetSafeHwnd(), WM_CANCELMODE, 0, 0);
  }
  return result;
}

}  // namespace quarn
