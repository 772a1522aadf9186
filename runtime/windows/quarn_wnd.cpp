// CQuarnWnd: the window procedure of run-time windows, MDI frames and children, and the
// handlers the class library calls for them.
#include "quarn_wnd.h"

#include <commctrl.h>

#include "control_styles.h"
#include "deliver_event.h"

namespace quarn {
namespace {

// MDI child ids count upwards from kFirstMdiChildId, and the window menu uses them as command ids,
// so the two ranges must stay apart: 0x4050 leaves room for 16309 children before kCascade at
// 0x8005.
constexpr UINT kCascade = 0x8005, kTile = 0x8006, kArrangeIcons = 0x8007;
constexpr DWORD kMdiClientStyle =
    0x42300000;  // WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL
constexpr UINT kMdiClientId = 3244;
constexpr UINT kFirstMdiChildId = 0x4050;

}  // namespace

const CRuntimeClass CQuarnWnd::kRuntimeClass = {"CQuarnWnd", &CWnd::kRuntimeClass};
const MessageEntry CQuarnWnd::kEntries[] = {
    OnMessage(WM_CREATE, &CQuarnWnd::OnCreate),
    OnMessage(WM_PAINT, &CQuarnWnd::OnPaint),
    OnMessage(WM_ERASEBKGND, &CQuarnWnd::OnEraseBackground),
    OnMessage(WM_CLOSE, &CQuarnWnd::OnClose),
    OnMessage(WM_SETCURSOR, &CQuarnWnd::OnSetCursor),
    OnMessage(WM_LBUTTONDOWN, &CQuarnWnd::OnLeftButtonDown),
};
const MessageMap CQuarnWnd::kMessages = {&CWnd::kMessages, kEntries,
                                         sizeof kEntries / sizeof kEntries[0]};

// The program's handler comes first, then the message map, then the default procedure. The
// program's result is passed on in `result`, where a class handler may still overwrite it. Either
// step can destroy the window, so the handle is tested again after each of them.
LRESULT CQuarnWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  MSG record = EventRecord(this, message, wParam, lParam, false);
  // The low word says how the window is activated and the high word is non-zero when it is
  // minimised: 0x00000001 gives true, 0x00010001 gives false. This is set before delivery, so the
  // program's handler already sees the new state.
  if (message == WM_ACTIVATE) Active = LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0;
  if (message == WM_DESTROY) {
    // The last event: nothing after it reaches the program.
    destroying_ = true;
    // Engine is cleared before the call, so messages that arrive while the handler runs find no
    // engine and are not delivered; the local copy serves this last event. The drawing state and
    // the browser are closed only afterwards, so they still exist during the handler.
    Quarn* engine = Engine;
    Engine = nullptr;
    LRESULT result = engine ? DeliverEvent(*engine, this, record) : 0;
    if (Drawing) Drawing->WindowDestroyed(*this);
    CloseBrowser();
    return result;
  }
  LRESULT result = 0;
  if (Engine && message != WM_PAINT && message != kCloseRequest)
    result = DeliverEvent(this, record);
  // The handler may have closed the window: then nothing else is done for it.
  if (!GetSafeHwnd()) return result;
  bool handled = OnWndMsg(message, wParam, lParam, result);
  // A non-zero result suppresses the default procedure even when no class handler took the
  // message. If the program answers 1, the message map still runs, but the default step is
  // skipped.
  if (!handled && result == 0 && GetSafeHwnd()) result = DefaultProcessing(message, wParam, lParam);
  if (message == WM_SIZE && GetSafeHwnd()) FitBrowser(lParam);
  return result;
}

// MDI frames and MDI children need their own default procedures, which keep the client window, the
// active child and the menu in step; DefWindowProc knows nothing of them.
LRESULT CQuarnWnd::DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND self = GetSafeHwnd();
  if (IsMdiFrame()) {
    // DefFrameProc stretches the MDI client over the whole client area on WM_SIZE, which would
    // cover the bars. It is therefore skipped when LayoutBars has placed the client, and still
    // runs for a frame without visible bars or a minimised one.
    if (message == WM_SIZE && wParam != SIZE_MINIMIZED && LayoutBars()) return 0;
    return DefFrameProcA(self, ClientWnd(), message, wParam, lParam);
  }
  if (IsMdiChild()) return DefMDIChildProcA(self, message, wParam, lParam);
  return ::DefWindowProcA(self, message, wParam, lParam);
}

// An MDI child's parent is the MDICLIENT window, not the frame, so the frame is looked for two
// levels up. The class is checked before the cast, because the grandparent may be another kind of
// CWnd.
bool CQuarnWnd::IsMdiChild() const {
  HWND parent = GetParent(GetSafeHwnd());
  CWnd* frame = parent ? CWnd::FromHandlePermanent(GetParent(parent)) : nullptr;
  return frame && frame->IsKindOf(&kRuntimeClass) && static_cast<CQuarnWnd*>(frame)->IsMdiFrame() &&
         static_cast<CQuarnWnd*>(frame)->ClientWnd() == parent;
}

// IsMdiFrame turns true only when mdiClient_ is set near the end, so until then, and for good if
// the client cannot be made, the window behaves as an ordinary one.
void CQuarnWnd::MakeMdiClient(int show) {
  HMENU window = CreatePopupMenu();
  AppendMenuA(window, MF_STRING, kCascade, "&Cascade");
  AppendMenuA(window, MF_STRING, kTile, "&Tile");
  AppendMenuA(window, MF_STRING, kArrangeIcons, "&Arrange Icons");
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Window");
  menuBar_.Reset(bar);  // the bar destroys its popup
  SetMenu(GetSafeHwnd(), bar);
  // The size is read after SetMenu, because the menu bar takes its height from the client area.
  RECT client;
  GetClientRect(GetSafeHwnd(), &client);
  // The system lists the open children at the end of this popup, under ids counted from
  // kFirstMdiChildId.
  CLIENTCREATESTRUCT create = {window, kFirstMdiChildId};
  HWND mdi =
      CreateWindowExA(0, "MDICLIENT", nullptr, kMdiClientStyle, 0, 0, client.right, client.bottom,
                      GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kMdiClientId)),
                      GetModuleHandleA(nullptr), &create);
  if (!mdi) return;
  mdiClient_.Reset(mdi);
  ShowWindow(mdi, show);
}

// Starts from the full client area, cuts off a strip for each visible bar and gives the rest to
// the MDI client. With 800 by 600, a top toolbar 28 high and a status bar 20 high, the client goes
// to (0, 28) with size 800 by 552. False means nothing was moved.
bool CQuarnWnd::LayoutBars() {
  if (Controls.empty() || !IsMdiFrame()) return false;
  RECT area;
  GetClientRect(GetSafeHwnd(), &area);
  bool found = false;
  for (const auto& control : Controls) {
    HWND bar = control->GetSafeHwnd();
    if (!bar || !IsWindowVisible(bar)) continue;
    char name[32] = {};
    GetClassNameA(bar, name, sizeof name);
    bool isBar = lstrcmpiA(name, STATUSCLASSNAMEA) == 0 || lstrcmpiA(name, TOOLBARCLASSNAMEA) == 0;
    if (!isBar) continue;
    // A bar places itself at its edge of the frame when told of a size change; without this it
    // would stay where the frame's old size put it.
    SendMessageA(bar, WM_SIZE, 0, 0);
    RECT r;
    // These are screen coordinates, so only the differences are used.
    GetWindowRect(bar, &r);
    LONG width = r.right - r.left, height = r.bottom - r.top;
    DWORD style = static_cast<DWORD>(GetWindowLongA(bar, GWL_STYLE));
    if (lstrcmpiA(name, STATUSCLASSNAMEA) == 0) {
      area.bottom -= height;
    } else {
      // The low two style bits are 1 for top and 3 for bottom; with CCS_VERT the same values mean
      // left and right. A toolbar with 0 or 2 there is not docked to an edge and takes no room.
      bool vertical = (style & CCS_VERT) != 0;
      if ((style & 3) == CCS_TOP) (vertical ? area.left += width : area.top += height);
      if ((style & 3) == CCS_BOTTOM) (vertical ? area.right -= width : area.bottom -= height);
    }
    found = true;
  }
  if (found)
    MoveWindow(ClientWnd(), area.left, area.top, area.right - area.left, area.bottom - area.top,
               TRUE);
  return found;
}

void CQuarnWnd::AttachControl(std::unique_ptr<CWnd> control) {
  Controls.push_back(std::move(control));
  if (IsMdiFrame()) LayoutBars();
}

CControlWnd* CQuarnWnd::CreateControl(std::unique_ptr<CControlWnd> object, ControlKind kind,
                                      const std::string& title, DWORD style, const RECT& box,
                                      UINT systemId) {
  const ControlClass* type = ClassOfKind(kind);
  if (!type || !object || !GetSafeHwnd()) return nullptr;
  style = ChildStyle(style) | type->windowStyle;
  DWORD exStyle = type->windowExStyle;
  // A bordered rich edit control also gets the sunken edge.
  if (kind == ControlKind::kRichEdit && (style & WS_BORDER)) exStyle |= WS_EX_CLIENTEDGE;
  HWND control = CreateWindowExA(
      exStyle, type->windowClass, type->titleInWindow ? title.c_str() : "", style, box.left,
      box.top, box.right - box.left, box.bottom - box.top, GetSafeHwnd(),
      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(systemId)), GetModuleHandleA(nullptr), nullptr);
  if (!control) return nullptr;
  // Until subclassing succeeds no object is tied to the system window, so it must be destroyed
  // here by hand.
  if (!object->SubclassWindow(control)) {
    ::DestroyWindow(control);
    return nullptr;
  }
  // The plain pointer is taken before the move empties `object`. It stays valid when Controls
  // grows, since only the owning pointers are moved.
  CControlWnd* made = object.get();
  Controls.push_back(std::move(object));
  // LayoutBars looks through Controls, so the bar has to be in the list before this call.
  if (kind == ControlKind::kStatusBar && IsMdiFrame()) {
    LayoutBars();
    StatusBar = made;
  }
  return made;
}

bool CQuarnWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // lParam is zero for menu and accelerator commands; a control's notification carries its handle
  // there and goes to the base class even if its id equals a menu command.
  if (IsMdiFrame() && lParam == 0) {
    switch (LOWORD(wParam)) {
      case kCascade:
        SendMessageA(ClientWnd(), WM_MDICASCADE, 0, 0);
        return true;
      case kTile:
        SendMessageA(ClientWnd(), WM_MDITILE, MDITILE_HORIZONTAL, 0);
        return true;
      case kArrangeIcons:
        SendMessageA(ClientWnd(), WM_MDIICONARRANGE, 0, 0);
        return true;
    }
  }
  return CWnd::OnCommand(wParam, lParam);
}

// Returns true without doing anything when there is no system window or WM_DESTROY has already
// begun, so a handler that closes its window again does not start a second destruction.
bool CQuarnWnd::DestroyWindow() {
  HWND self = GetSafeHwnd();
  if (!self || !IsWindow(self) || destroying_) return true;
  if (IsMdiChild()) {
    // An MDI child must be destroyed through its client window, which then activates another child
    // and updates the window menu.
    SendMessageA(GetParent(self), WM_MDIDESTROY, reinterpret_cast<WPARAM>(self), 0);
    return true;
  }
  return CWnd::DestroyWindow();
}

bool CQuarnWnd::OnCreate(WPARAM, LPARAM, LRESULT&) {
  if (Drawing) Drawing->WindowCreated(*this);
  return false;  // default processing follows
}

bool CQuarnWnd::OnPaint(WPARAM, LPARAM, LRESULT& result) {
  if (!Drawing) return false;
  Drawing->Paint(*this);
  result = 0;
  return true;
}

bool CQuarnWnd::OnEraseBackground(WPARAM wParam, LPARAM, LRESULT& result) {
  if (!Drawing) return false;
  result = Drawing->EraseBackground(*this, reinterpret_cast<HDC>(wParam));
  return true;
}

// Returning true keeps WM_CLOSE from the default procedure, which would destroy the window at
// once.
bool CQuarnWnd::OnClose(WPARAM, LPARAM, LRESULT& result) {
  // The window stays open: the program decides at the close request of its next wait.
  PostMessageA(GetSafeHwnd(), kCloseRequest, 0, reinterpret_cast<LPARAM>(this));
  result = 0;
  return true;
}

bool CQuarnWnd::OnSetCursor(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // A child window's default procedure offers WM_SETCURSOR to its parent first, with the child's
  // handle in wParam. Comparing the handle keeps this cursor from replacing the child's, and the
  // hit test leaves borders and caption to the system.
  if (LOWORD(lParam) != HTCLIENT || reinterpret_cast<HWND>(wParam) != GetSafeHwnd()) return false;
  SetCursor(Cursor);
  result = TRUE;
  return true;
}

// The default procedure does not move the keyboard focus on a click in the client area, so it is
// done here.
bool CQuarnWnd::OnLeftButtonDown(WPARAM, LPARAM, LRESULT&) {
  SetFocus(GetSafeHwnd());
  SetActiveWindow(GetSafeHwnd());
  return false;  // default processing follows
}

}  // namespace quarn
