// CWnd: binding objects to system windows, the message tables, destruction and centring.
#include "wnd.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Every system window that a CWnd owns, by handle. The program's windows all live on its
// one thread; an entry goes when its window is destroyed, so nothing outlives its object.
std::map<HWND, CWnd*>& PermanentMap() {
  static std::map<HWND, CWnd*> map;
  return map;
}

// Objects deleted while one of their window procedures ran, freed when the outermost returns.
std::vector<std::unique_ptr<CWnd>>& DeletedInProcedure() {
  static std::vector<std::unique_ptr<CWnd>> objects;
  return objects;
}

// The object whose system window CreateEx is making: the class window procedure binds it to
// the first handle it sees that no object owns.
CWnd* objectBeingCreated = nullptr;

}  // namespace

const CRuntimeClass CWnd::kRuntimeClass = {"CWnd", nullptr};
const MessageMap CWnd::kMessages = {nullptr, nullptr, 0};

CWnd::~CWnd() {
  if (!handle_) return;
  // Unbound first, so that the messages of the destruction reach no half-destroyed object.
  HWND window = handle_;
  Detach();
  ::DestroyWindow(window);
}

bool CWnd::IsKindOf(const CRuntimeClass* type) const {
  for (const CRuntimeClass* c = GetRuntimeClass(); c; c = c->Base)
    if (c == type) return true;
  return false;
}

bool CWnd::CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, void* param) {
  if (handle_) return false;
  CWnd* outer = objectBeingCreated;  // a window made while another one is being made
  objectBeingCreated = this;
  // The first messages may delete the object (a handler that closes its window at once):
  // then it goes when this call is done with it.
  ++procedureDepth_;
  HWND window = CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent,
                                menuOrId, GetModuleHandleA(nullptr), param);
  if (objectBeingCreated == this) objectBeingCreated = outer;  // no message came
  if (!window && handle_) Detach();
  bool created = window != nullptr && handle_ == window;
  LeaveProcedure(this);
  return created;
}

bool CWnd::DestroyWindow() {
  if (!handle_) return false;
  HWND window = handle_;
  ::DestroyWindow(window);
  return !IsWindow(window);
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  auto found = PermanentMap().find(window);
  return found != PermanentMap().end() ? found->second : nullptr;
}

void CWnd::Attach(HWND window) {
  handle_ = window;
  PermanentMap()[window] = this;
}

void CWnd::Detach() {
  PermanentMap().erase(handle_);
  handle_ = nullptr;
}

LRESULT CALLBACK CWnd::StandardWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* object = FromHandlePermanent(window);
  if (!object && objectBeingCreated) {
    object = objectBeingCreated;
    objectBeingCreated = nullptr;
    object->Attach(window);
  }
  if (!object) return ::DefWindowProcA(window, message, wParam, lParam);
  ++object->procedureDepth_;
  LRESULT result = object->WindowProc(message, wParam, lParam);
  if (message == WM_NCDESTROY && object->handle_ == window) {
    object->Detach();
    object->PostNcDestroy();
  }
  LeaveProcedure(object);
  return result;
}

void CWnd::LeaveProcedure(CWnd* object) {
  if (--object->procedureDepth_ != 0) return;
  auto& deleted = DeletedInProcedure();
  auto found = std::find_if(deleted.begin(), deleted.end(),
                            [object](const std::unique_ptr<CWnd>& d) { return d.get() == object; });
  if (found != deleted.end()) deleted.erase(found);
}

void CWnd::Delete(std::unique_ptr<CWnd> object) {
  if (object && object->InWindowProc()) DeletedInProcedure().push_back(std::move(object));
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_COMMAND && OnCommand(wParam, lParam)) return true;
  for (const MessageMap* map = GetMessageMap(); map; map = map->Base)
    for (std::size_t i = 0; i < map->Count; ++i)
      if (map->Entries[i].Message == message)
        return (this->*map->Entries[i].Handler)(wParam, lParam, result);
  return false;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcA(handle_, message, wParam, lParam);
}

bool CWnd::OnCommand(WPARAM, LPARAM) { return false; }

bool CWnd::PreTranslateMessage(MSG*) { return false; }

void CWnd::CenterWindow() {
  if (!handle_) return;
  RECT own;
  GetWindowRect(handle_, &own);
  int width = own.right - own.left, height = own.bottom - own.top;
  HWND parent = GetParent(handle_);
  if ((GetWindowLongA(handle_, GWL_STYLE) & WS_CHILD) && parent) {
    RECT client;
    GetClientRect(parent, &client);
    SetWindowPos(handle_, nullptr, (client.right - width) / 2, (client.bottom - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RECT over = work;
  if (HWND owner = GetWindow(handle_, GW_OWNER)) GetWindowRect(owner, &over);
  int x = (over.left + over.right - width) / 2, y = (over.top + over.bottom - height) / 2;
  x = std::max<int>(work.left, std::min<int>(x, work.right - width));
  y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
  SetWindowPos(handle_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
