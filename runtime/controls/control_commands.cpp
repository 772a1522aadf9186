// The commands of the coloured controls: a control's colours (188) and a toolbar (242).
#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "arguments.h"
#include "color_control.h"
#include "color_toolbar.h"
#include "deliver_event.h"
#include "quarn/controls_commands.h"
#include "window_commands.h"

namespace quarn {
namespace {

constexpr DWORD kToolbarStyle = WS_CHILD | WS_VISIBLE | CCS_TOP;
constexpr std::int32_t kBitmapIsHandle = 0x10000;
constexpr LPARAM kButtonSize = MAKELPARAM(24, 23), kBitmapSize = MAKELPARAM(16, 15);

// The toolbar's style from its optional argument (whose failure is no error), and whether
// its bitmap argument is a handle.
DWORD ToolbarStyle(Quarn& q, ParsedLine& line, bool& bitmapIsHandle) {
  bitmapIsHandle = false;
  Value style;
  if (line.Count < 5) return kToolbarStyle;
  if (!NumberArgument(q, line, 4, style)) {
    q.ErrorCode = 0;
    return kToolbarStyle;
  }
  bitmapIsHandle = (style.Int & kBitmapIsHandle) != 0;
  return (static_cast<DWORD>(style.Int) & 0xFFFF) | WS_CHILD | WS_VISIBLE;
}

// The INT array variable that lists the buttons' program ids: ErrorCode 56 for anything else.
Variable* ButtonList(Quarn& q, ParsedLine& line, int index) {
  Variable* list = line.Kinds[index] == kVariableRef ? q.FindVariable(line.Args[index]) : nullptr;
  if (q.Failed()) q.ErrorCode = 0;
  if (!list || !list->IsArray || list->Type != T_INT || !StorageStart(list))
    return q.Fail(ERR_WRONG_COUNT), nullptr;
  return list;
}

// The ids of the list; false when there is no memory for them.
bool ButtonIds(const Variable& list, std::vector<std::int32_t>& ids) {
  try {
    ids.resize(ElementCount(&list));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const std::uint8_t* cell = StorageStart(&list);
  for (std::int32_t& id : ids) {
    id = static_cast<std::int32_t>(ReadCell(cell));
    cell += 4;
  }
  return true;
}

HBITMAP LoadToolbarBitmap(const char* name) {
  return static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0,
                                         LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS));
}

// Gives the toolbar the images that `bitmap` names: a resource name, a resource number, or
// (`isHandle`) the program's own bitmap. ErrorCode 56 for a value of another type.
bool GiveBitmap(Quarn& q, CColorToolbar& toolbar, const Value& bitmap, const std::string& name,
                bool isHandle) {
  if (bitmap.Type == T_STRING)
    return toolbar.AddBitmap(LoadToolbarBitmap(name.c_str()), true), true;
  if (!IsNumericType(bitmap.Type)) return q.Fail(ERR_WRONG_COUNT), false;
  if (!isHandle) {
    HBITMAP loaded = LoadToolbarBitmap(MAKEINTRESOURCEA(bitmap.Int & 0xFFFF));
    if (loaded) toolbar.AddBitmap(loaded, true);
    return true;
  }
  auto handle = reinterpret_cast<HBITMAP>(
      static_cast<std::uintptr_t>(static_cast<std::uint32_t>(bitmap.Int)));
  if (GetObjectType(handle) == OBJ_BITMAP) toolbar.AddBitmap(handle, false);
  return true;
}

}  // namespace

bool SetControlColors(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  HWND control = nullptr;
  Value ink, fill;
  if (!OwnerArgument(q, line, 0, owner) || !(control = ControlOf(q, owner, line, 1)) ||
      !NumberArgument(q, line, 2, ink) || !NumberArgument(q, line, 3, fill))
    return false;
  // A control a library call made has no wrapper and keeps its colours.
  auto* colours = dynamic_cast<CColorControl*>(CWnd::FromHandlePermanent(control));
  if (!colours) return true;
  // The text colour first: a list view hands both to the control when its fill changes.
  colours->SetForeColor(static_cast<COLORREF>(ink.Int));
  colours->SetFillColor(static_cast<COLORREF>(fill.Int));
  InvalidateRect(control, nullptr, TRUE);
  return true;
}

bool AddToolbar(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  Value bitmap, id;
  std::string bitmapName;
  if (!OwnerArgument(q, line, 0, owner) || !q.EvalArg(bitmap, line, 1, kAnyType)) return false;
  if (bitmap.Type == T_STRING) bitmapName.assign(bitmap.Str ? bitmap.Str : "", TextLength(bitmap));
  if (!NumberArgument(q, line, 2, id)) return false;
  bool bitmapIsHandle = false;
  DWORD style = ToolbarStyle(q, line, bitmapIsHandle);
  // Whatever fails from here on takes the toolbar's window with its object.
  auto toolbar = std::make_unique<CColorToolbar>();
  if (!toolbar->Create(style, owner->GetSafeHwnd(), static_cast<UINT>(id.Int + kProgramIdOffset)))
    return ReturnInt(q, line, 0);
  Variable* list = ButtonList(q, line, 3);
  if (!list) return ReturnInt(q, line, 0), false;
  // Buttons that do not fit in memory, or that the toolbar refuses: no toolbar.
  std::vector<std::int32_t> ids;
  if (!ButtonIds(*list, ids) || !toolbar->SetButtons(ids.data(), static_cast<int>(ids.size())))
    return ReturnInt(q, line, 0);
  SendMessageA(toolbar->GetSafeHwnd(), TB_SETBUTTONSIZE, 0, kButtonSize);
  SendMessageA(toolbar->GetSafeHwnd(), TB_SETBITMAPSIZE, 0, kBitmapSize);
  if (!GiveBitmap(q, *toolbar, bitmap, bitmapName, bitmapIsHandle))
    return ReturnInt(q, line, 0), false;
  AttachControl(owner, std::move(toolbar));
  return ReturnInt(q, line, 1);
}

}  // namespace quarn
