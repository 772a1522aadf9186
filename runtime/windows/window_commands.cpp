// The window commands: open (8), close (18), control texts (34, 40), caption (90, 91), move
// and size (92), the rectangles (93, 94), show (114), the screen size (115), centre (130),
// icon (152) and dialog keyboard navigation (238).
#include "window_commands.h"

#include <string>

#include "arguments.h"
#include "console.h"
#include "deliver_event.h"
#include "quarn/windows_commands.h"
#include "windows_module.h"

namespace quarn {
namespace {

constexpr std::size_t kTitleRoom = 254;
constexpr std::size_t kCaptionRoom = 65533;
// These bits arrive in the same number as the system's window style bits, so StyleOf removes them
// before the window is made.
constexpr std::int32_t kUnbuffered = 0x10, kMdiFrame = 0x20, kNoCaption = 0x40;
constexpr std::int32_t kBrowserWindow = 0x100, kToolWindow = 0x200;
constexpr DWORD kPrivateFlagsMask = 0xFFFFFC8F;  // clears 0x10, 0x20, 0x40, 0x100, 0x200

WindowsModule& Windows(Quarn& q) { return q.ModuleOf<WindowsModule>(); }

// A rectangle as left, top, width and height into the variables from argument 1 on.
bool StoreRectangle(Quarn& q, ParsedLine& line, const RECT& r) {
  // Right and bottom lie just outside the rectangle, so plain differences give the size: edges
  // 100, 50, 740, 530 are stored as 100, 50, 640, 480.
  const std::int32_t values[] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  return StoreOutputs(q, line, 1, values, 4);
}

// ---------------------------------------------------------------------------------------
// Opening a window

}  // namespace

// Finds the window or dialog in argument 0, or one of its controls when the line has an argument
// at `controlIndex`. With index 2, two arguments mean the window itself and three mean the control
// named by the third. Callers treat null as failure.
HWND TargetOf(Quarn& q, ParsedLine& line, int controlIndex) {
  CWnd* window = nullptr;
  if (!OwnerArgument(q, line, 0, window)) return nullptr;
  return line.Count > controlIndex ? ControlOf(q, window, line, controlIndex)
                                   : window->GetSafeHwnd();
}

// The parent is optional. A malformed argument or an unknown variable stops the command, but
// another failure to read a window is cleared and leaves `parent` untouched. An object that is no
// longer live gives null, and so a window without a parent.
bool ParentArgument(Quarn& q, ParsedLine& line, CWnd*& parent) {
  Value value;
  if (!q.EvalArg(value, line, 6, kWindowOrDialog)) {
    if (q.ErrorCode == ERR_MALFORMED || q.ErrorCode == ERR_NO_VARIABLE) return false;
    q.ErrorCode = 0;
    return true;
  }
  parent = Windows(q).LiveOwner(value.Object);
  return true;
}

// Argument 0 is the variable, 1 to 5 are position, size and flags, 6 the parent, 7 the title and 8
// the handler label. All are checked before a window object is made, so a bad argument leaves the
// variable's cell as it was.
bool ReadWindowRequest(Quarn& q, ParsedLine& line, int variableType, WindowRequest& r) {
  r.variable = q.FindVariable(line.Args[0]);
  // An error already set by the lookup is kept; ERR_NO_VARIABLE is given only when there is none.
  if (!r.variable) return q.Failed() ? false : (q.Fail(ERR_NO_VARIABLE), false);
  if (r.variable->Type != variableType || !r.variable->Data) return q.Fail(ERR_WRONG_TYPE), false;
  // A non-zero cell means the variable still holds a window. CloseWindowCommand sets it back to
  // zero, after which it can be used again.
  if (ReadCell(r.variable->Data) != 0) return q.Fail(ERR_WINDOW_IN_USE), false;
  std::int32_t numbers[5];
  if (!NumberArguments(q, line, 1, 5, numbers)) return false;
  r.x = numbers[0], r.y = numbers[1], r.width = numbers[2], r.height = numbers[3];
  r.flags = numbers[4];
  if (!ParentArgument(q, line, r.parent) || !TextArgument(q, line, 7, r.title)) return false;
  r.title = r.title.substr(0, kTitleRoom);
  Variable* handler = q.FindVariable(line.Args[8]);
  if (!handler) return q.Failed() ? false : (q.Fail(ERR_NO_VARIABLE), false);
  if (handler->Type != LABEL_0) return q.Fail(ERR_WRONG_TYPE), false;
  r.handler = handler->Name;
  return true;
}

namespace {

// With flags 0x10000020 and no parent, the mask leaves 0x10000000; clipping, caption, system menu
// and popup style make it 0x92C80000.
DWORD StyleOf(const WindowRequest& r, bool mdiChild) {
  DWORD style = static_cast<DWORD>(r.flags) & kPrivateFlagsMask;
  style |= r.parent ? WS_CHILD | WS_CLIPSIBLINGS : WS_CLIPCHILDREN;
  if (!(r.flags & kNoCaption)) style |= WS_CAPTION | WS_SYSMENU;
  if (!r.parent && !mdiChild) style |= WS_POPUP;
  return style;
}

// Minimised wins when both flags are set, because it is tested last.
int ShowCommandOf(std::int32_t flags) {
  int show = SW_SHOW;
  if (flags & WS_MAXIMIZE) show = SW_SHOWMAXIMIZED;
  if (flags & WS_MINIMIZE) show = SW_SHOWMINIMIZED;
  return show;
}

}  // namespace

HWND ControlOf(Quarn& q, CWnd* window, ParsedLine& line, int index) {
  return ControlOf(q, window->GetSafeHwnd(), line, index);
}

HWND ControlOf(Quarn& q, HWND window, ParsedLine& line, int index) {
  Value id;
  return NumberArgument(q, line, index, id) ? ControlById(q, window, id.Int) : nullptr;
}

// Values are stored one by one, so a bad third argument fails the command after the first two
// variables have changed. With `skipOthers`, an argument that is no variable reference is passed
// over, but a variable of the wrong type still fails. Negative values keep their bits: -5 is
// written as 0xFFFFFFFB.
bool StoreOutputs(Quarn& q, ParsedLine& line, int first, const std::int32_t* values, int count,
                  bool skipOthers) {
  for (int i = 0; i < count; ++i) {
    if (skipOthers && line.Kinds[first + i] != kVariableRef) continue;
    Variable* v = OutputVariable(q, line, first + i);
    if (!v) return false;
    WriteCell(v->Data, static_cast<std::uint32_t>(values[i]));
  }
  return true;
}

// The value from the program goes through LiveWindow before it is used as a pointer; null from
// there becomes ERR_WINDOW_NOT_OPEN.
bool WindowArgument(Quarn& q, ParsedLine& line, int index, CQuarnWnd*& window,
                    bool needsSystemWindow) {
  Value value;
  if (!q.EvalArg(value, line, index, kWindowOrDialog)) return false;
  window = Windows(q).LiveWindow(value.Object, needsSystemWindow);
  return window ? true : (q.Fail(ERR_WINDOW_NOT_OPEN), false);
}

HWND ControlById(Quarn& q, CWnd* owner, std::int32_t id) {
  return ControlById(q, owner->GetSafeHwnd(), id);
}

HWND ControlById(Quarn& q, HWND owner, std::int32_t id) {
  // Program ids are shifted by kProgramIdOffset, so controls must be created with the same shift
  // to be found here. The id is made unsigned first, so a very large one wraps instead of
  // overflowing a signed int.
  HWND control = GetDlgItem(owner, static_cast<int>(static_cast<UINT>(id) + kProgramIdOffset));
  if (!control) q.Fail(ERR_NO_CONTROL);
  return control;
}

// Accepts only a plain reference to a signed or unsigned integer variable that has storage.
// Callers may write to Data without checking it again.
Variable* OutputVariable(Quarn& q, ParsedLine& line, int index, ErrorNumber otherType) {
  if (line.Kinds[index] != kVariableRef) return q.Fail(ERR_WRONG_TYPE), nullptr;
  Variable* v = q.FindVariable(line.Args[index]);
  if (!v) return q.Failed() ? nullptr : (q.Fail(ERR_NO_VARIABLE), nullptr);
  if (v->Type != T_INT && v->Type != T_UINT) return q.Fail(otherType), nullptr;
  if (!v->Data) return q.Fail(ERR_CANNOT_ASSIGN), nullptr;
  return v;
}

// Works like WindowArgument, but gives a CWnd, so that dialogs are accepted as well as run-time
// windows.
bool OwnerArgument(Quarn& q, ParsedLine& line, int index, CWnd*& owner, bool needsSystemWindow) {
  Value value;
  if (!q.EvalArg(value, line, index, kWindowOrDialog)) return false;
  owner = Windows(q).LiveOwner(value.Object, needsSystemWindow);
  return owner ? true : (q.Fail(ERR_WINDOW_NOT_OPEN), false);
}

// An owner that is neither a run-time window nor a dialog does not take the control, and the
// object is then deleted on return.
void AttachControl(CWnd* owner, std::unique_ptr<CWnd> control) {
  if (!owner || !control) return;
  if (owner->IsKindOf(&CQuarnWnd::kRuntimeClass))
    return static_cast<CQuarnWnd*>(owner)->AttachControl(std::move(control));
  if (owner->IsKindOf(&CQuarnDlg::kRuntimeClass)) {
    // The id is read before the call, because the move in the argument list may empty `control`
    // first.
    auto id = static_cast<UINT>(GetDlgCtrlID(control->GetSafeHwnd()));
    static_cast<CQuarnDlg*>(owner)->AttachControl(std::move(control), id);
  }
}

// Bad arguments make the command fail, while a window that cannot be created, or is closed by its
// own first events, is no error: the program gets 0 instead of 1.
bool OpenWindow(Quarn& q, ParsedLine& line) {
  WindowRequest r;
  if (!ReadWindowRequest(q, line, T_WINDOW, r)) return false;
  WindowsModule& windows = Windows(q);
  CQuarnWnd* window = windows.NewWindow();
  // CreateEx sends messages before it returns, and the program's handler already runs for them.
  // The variable, Engine, Handler and Buffered must therefore be set first, or the early events
  // would be lost or find an empty variable.
  SetCellPointer(r.variable->Data, window);
  window->Engine = &q;
  window->Handler = r.handler;
  window->Buffered = (r.flags & kUnbuffered) == 0;
  bool frame = (r.flags & kMdiFrame) != 0;
  auto* parentWindow = r.parent && r.parent->IsKindOf(&CQuarnWnd::kRuntimeClass)
                           ? static_cast<CQuarnWnd*>(r.parent)
                           : nullptr;
  // A run-time window with an MDI client makes the new window an MDI child. That style takes the
  // place of the tool window style, and the parent handle passed below is then the MDI client, not
  // the frame.
  bool mdiChild = parentWindow && parentWindow->IsMdiFrame();
  DWORD exStyle = mdiChild ? WS_EX_MDICHILD : (r.flags & kToolWindow) ? WS_EX_TOOLWINDOW : 0;
  q.StartWindowSystem();
  const std::string& className = frame ? windows.WorkspaceClassName : windows.WindowClassName;
  bool created = window->CreateEx(exStyle, className.c_str(), r.title.c_str(), StyleOf(r, mdiChild),
                                  r.x, r.y, r.width, r.height,
                                  parentWindow ? parentWindow->ClientWnd()
                                  : r.parent   ? r.parent->GetSafeHwnd()
                                               : nullptr,
                                  nullptr);
  // Its first events may have closed it already.
  if (!created || windows.LiveWindow(reinterpret_cast<std::uintptr_t>(window)) != window)
    return ReturnInt(q, line, 0);
  int show = ShowCommandOf(r.flags);
  ShowWindow(window->GetSafeHwnd(), show);
  if (frame) window->MakeMdiClient(show);
  // A browser window without its control (the system has none) still opens.
  if (!frame && (r.flags & kBrowserWindow)) window->OpenBrowser();
  windows.OpenWindows.push_back(window);
  return ReturnInt(q, line, 1);
}

bool CloseWindowCommand(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  if (!WindowArgument(q, line, 0, window, false)) return false;
  Variable* variable = line.Kinds[0] == kVariableRef ? q.FindVariable(line.Args[0]) : nullptr;
  // Only a WINDOW variable that still points at this window is reset. A window given in another
  // way is closed just the same, but no variable is changed.
  bool held = variable && variable->Type == T_WINDOW && variable->Data &&
              CellPointer<CQuarnWnd>(variable->Data) == window;
  // The variable keeps the window while it is destroyed, so that its WM_DESTROY handler may
  // close it again: that only resets the variable.
  Windows(q).CloseWindow(q, window, held);
  if (held) WriteCell(variable->Data, 0);
  return true;
}

// Both arguments are read before the text is set, so an error leaves the old caption in place.
bool SetCaption(Quarn& q, ParsedLine& line) {
  std::string text;
  HWND target = nullptr;
  if (!(target = TargetOf(q, line, 2)) || !TextArgument(q, line, 1, text)) return false;
  SetWindowTextA(target, text.c_str());
  return true;
}

bool ReadCaption(Quarn& q, ParsedLine& line) {
  HWND target = nullptr;
  if (!(target = TargetOf(q, line, 1))) return false;
  // One byte more than kCaptionRoom for the terminating null. The returned length leaves that null
  // out, so the resize cuts the text exactly; an empty caption and a failed call both give empty
  // text.
  std::string text(kCaptionRoom + 1, '\0');
  int length = GetWindowTextA(target, &text[0], static_cast<int>(text.size()));
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return ReturnText(q, line, text);
}

bool SetControlText(Quarn& q, ParsedLine& line) {
  HWND control = nullptr;
  std::string text;
  if (!(control = TargetOf(q, line, 1)) || !TextArgument(q, line, 2, text)) return false;
  SetWindowTextA(control, text.c_str());
  InvalidateRect(control, nullptr, FALSE);
  return true;
}

bool MoveAndSize(Quarn& q, ParsedLine& line) {
  HWND target = nullptr;
  if (!(target = TargetOf(q, line, 5))) return false;
  std::int32_t box[4];
  if (!NumberArguments(q, line, 1, 4, box)) return false;
  // Five arguments mean the window itself, which is first shown and brought back from its
  // minimised or maximised state. Doing this after the move would be wrong, as restoring can
  // change position and size. A control keeps its visibility.
  if (line.Count == 5) ShowWindow(target, SW_SHOWNORMAL);
  MoveWindow(target, box[0], box[1], box[2], box[3], TRUE);
  return true;
}

// Position is in screen coordinates, for a control too, so it cannot be handed to MoveAndSize for
// a child without converting it.
bool ReadWindowRectangle(Quarn& q, ParsedLine& line) {
  HWND target = TargetOf(q, line, 5);
  if (!target) return false;
  RECT r = {};
  GetWindowRect(target, &r);
  return StoreRectangle(q, line, r);
}

// A client rectangle starts at its own origin, so the first two variables get 0 and the last two
// the width and height.
bool ReadClientSize(Quarn& q, ParsedLine& line) {
  HWND target = TargetOf(q, line, 5);
  if (!target) return false;
  RECT r = {};
  GetClientRect(target, &r);
  return StoreRectangle(q, line, r);
}

bool ShowWindowCommand(Quarn& q, ParsedLine& line) {
  HWND target = nullptr;
  Value show;
  if (!(target = TargetOf(q, line, 2)) || !NumberArgument(q, line, 1, show)) return false;
  ShowWindow(target, show.Int);
  return true;
}

// Takes no window: the two variables start at argument 0 and get the size of the primary screen in
// pixels.
bool ReadScreenSize(Quarn& q, ParsedLine& line) {
  const std::int32_t values[] = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return StoreOutputs(q, line, 0, values, 2);
}

bool CenterWindowCommand(Quarn& q, ParsedLine& line) {
  CWnd* window = nullptr;
  if (!OwnerArgument(q, line, 0, window)) return false;
  window->CenterWindow();
  return true;
}

bool SetWindowIcon(Quarn& q, ParsedLine& line) {
  HWND target = nullptr;
  Value icon;
  if (!(target = TargetOf(q, line, 2)) || !NumberArgument(q, line, 1, icon)) return false;
  // The icon handle travels through the program as a 32-bit integer. The cast extends its sign,
  // which is how Windows widens handles to 64 bits.
  SendMessageA(target, WM_SETICON, ICON_BIG, static_cast<LPARAM>(icon.Int));
  return true;
}

bool SetDialogKeys(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  Value flag;
  if (!WindowArgument(q, line, 0, window) || !NumberArgument(q, line, 1, flag)) return false;
  window->DialogKeys = flag.Int != 0;
  return true;
}

}  // namespace quarn
