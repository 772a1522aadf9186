// CWnd: binding objects to system windows, subclassing, the message tables with the
// reflection of control messages, destruction and centring.
#include "wnd.h"

#include <algorithm>
#include <cstdint>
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

// True when `size` bytes at `address` can be read: a program may post WM_NOTIFY or
// WM_DRAWITEM with any number as lParam.
bool Readable(const void* address, std::size_t size) {
  MEMORY_BASIC_INFORMATION region;
  if (!address || !VirtualQuery(address, &region, sizeof region)) return false;
  if (region.State != MEM_COMMIT || (region.Protect & (PAGE_NOACCESS | PAGE_GUARD))) return false;
  auto start = reinterpret_cast<std::uintptr_t>(address);
  auto end = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
  return end - start >= size;
}

// The object whose system window CreateEx is making: the class window procedure binds it to
// the first handle it sees that no object owns.
CWnd* objectBeingCreated = nullptr;

}  // namespace

bool IsReadableMemory(const void* address, std::size_t size) { return Readable(address, size); }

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
  if (superProcedure_ && IsWindow(handle_))
    SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(superProcedure_));
  superProcedure_ = nullptr;
  PermanentMap().erase(handle_);
  handle_ = nullptr;
}

bool CWnd::SubclassWindow(HWND window) {
  if (handle_ || !window || !IsWindow(window) || FromHandlePermanent(window)) return false;
  // Bound first, so that PreSubclassWindow can reach its window.
  Attach(window);
  PreSubclassWindow();
  auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StandardWindowProc)));
  if (!previous) {
    Detach();
    return false;
  }
  superProcedure_ = previous;
  return true;
}

bool CWnd::SubclassDlgItem(UINT id, HWND parent) {
  HWND control = parent ? GetDlgItem(parent, static_cast<int>(id)) : nullptr;
  return control && SubclassWindow(control);
}

HWND CWnd::UnsubclassWindow() {
  HWND window = handle_;
  if (window) Detach();
  return window;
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

HWND CWnd::ChildOfMessage(UINT message, WPARAM, LPARAM lParam) {
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
    return reinterpret_cast<HWND>(lParam);
  const void* record = reinterpret_cast<const void*>(lParam);
  if (message == WM_DRAWITEM && Readable(record, sizeof(DRAWITEMSTRUCT)))
    return static_cast<const DRAWITEMSTRUCT*>(record)->hwndItem;
  if (message == WM_NOTIFY && Readable(record, sizeof(NMHDR)))
    return static_cast<const NMHDR*>(record)->hwndFrom;
  if (message == WM_COMMAND) return reinterpret_cast<HWND>(lParam);
  return nullptr;
}

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  HWND child = ChildOfMessage(message, wParam, lParam);
  CWnd* control = child && child != handle_ ? FromHandlePermanent(child) : nullptr;
  if (control && control->OnChildNotify(message, wParam, lParam, result)) return true;
  if (message == WM_COMMAND && OnCommand(wParam, lParam)) return true;
  for (const MessageMap* map = GetMessageMap(); map; map = map->Base)
    for (std::size_t i = 0; i < map->Count; ++i)
      if (map->Entries[i].Message == message)
        return (this->*map->Entries[i].Handler)(wParam, lParam, result);
  return false;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (superProcedure_) return CallWindowProcA(superProcedure_, handle_, message, wParam, lParam);
  return ::DefWindowProcA(handle_, message, wParam, lParam);
}

bool CWnd::OnCommand(WPARAM, LPARAM) { return false; }

bool CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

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
