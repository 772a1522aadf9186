// The windows module: the engine's window system, the live window objects, its start and its
// part of a fatal stop; print output goes to the window's drawing.
#include "windows_module.h"

#include <algorithm>

#include "console.h"
#include "message_wait.h"

namespace quarn {
namespace {

constexpr int kWindowIconResource = 101;

bool RegisterWindowClass(const char* name, UINT style, HBRUSH background) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.style = style;
  wc.lpfnWndProc = CWnd::StandardWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kWindowIconResource));
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

OleSession::~OleSession() {
  if (started_) OleUninitialize();
}

void OleSession::Start() {
  if (!started_) started_ = SUCCEEDED(OleInitialize(nullptr));
}

LoadedLibrary::~LoadedLibrary() {
  if (module_) FreeLibrary(module_);
}

void LoadedLibrary::Load(const char* name) {
  if (!module_) module_ = LoadLibraryA(name);
}

void WindowsModule::Start(Quarn&) {
  if (started_) return;
  started_ = true;
  ole_.Start();
  richEdit_.Load("RICHED32.DLL");
  RegisterWindowClass(WindowClassName.c_str(), CS_DBLCLKS | CS_BYTEALIGNCLIENT,
                      static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RegisterWindowClass(WorkspaceClassName.c_str(), CS_DBLCLKS | CS_BYTEALIGNWINDOW,
                      reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1));
}

CQuarnWnd* WindowsModule::NewWindow() {
  auto window = std::make_unique<CQuarnWnd>();
  CQuarnWnd* object = window.get();
  object->Drawing = Drawing.get();
  live_[object] = std::move(window);
  return object;
}

CQuarnWnd* WindowsModule::LiveWindow(std::uintptr_t value, bool needsSystemWindow) const {
  auto found = live_.find(reinterpret_cast<const CWnd*>(value));
  if (found == live_.end()) return nullptr;
  CQuarnWnd* window = found->second.get();
  if (needsSystemWindow && !(window->GetSafeHwnd() && IsWindow(window->GetSafeHwnd())))
    return nullptr;
  return window;
}

void WindowsModule::CloseWindow(Quarn& q, CQuarnWnd* window, bool deleteObject) {
  OpenWindows.erase(std::remove(OpenWindows.begin(), OpenWindows.end(), window), OpenWindows.end());
  ConsoleModule& console = q.ModuleOf<ConsoleModule>();
  if (console.PrintTarget == window) console.PrintTarget = nullptr;
  if (q.CurrentWindow() == window) q.SetCurrentWindow(nullptr);
  window->DestroyWindow();
  if (!deleteObject) return;
  auto found = live_.find(window);
  if (found == live_.end()) return;
  std::unique_ptr<CWnd> object = std::move(found->second);
  live_.erase(found);
  CWnd::Delete(std::move(object));
}

void WindowsModule::Reset(Quarn& q) {
  while (!live_.empty()) CloseWindow(q, live_.begin()->second.get(), true);
  OpenWindows.clear();
  COleControlSite::CloseRetired();
}

HWND WindowsModule::HandleOf(CWnd* object) {
  CQuarnWnd* window = LiveWindow(reinterpret_cast<std::uintptr_t>(object), false);
  return window ? window->GetSafeHwnd() : nullptr;
}

bool WindowsModule::IsOpen(CWnd* object) {
  return std::find(OpenWindows.begin(), OpenWindows.end(), object) != OpenWindows.end();
}

bool WindowsModule::WaitForMessage(Quarn& q, bool mayBlock) {
  return WaitForEvent(q, mayBlock ? kWaitSliceMs : 0);
}

void WindowsModule::PrintInto(Quarn&, CWnd* object, const char* text, std::size_t length) {
  CQuarnWnd* window = LiveWindow(reinterpret_cast<std::uintptr_t>(object));
  if (window && window->Drawing) window->Drawing->PrintText(*window, text, length);
}

void WindowsModule::BeforeErrorBox(Quarn&) {
  // Newest first, system windows only: the objects go with their variables.
  while (!OpenWindows.empty()) {
    CWnd* window = OpenWindows.back();
    OpenWindows.pop_back();
    window->DestroyWindow();
  }
}

bool WindowsModule::ReleaseObject(Quarn& q, int type, std::uint8_t* cell) {
  if (type != T_WINDOW && type != T_DIALOG) return false;
  CWnd* object = CellPointer<CWnd>(cell);
  if (CQuarnWnd* window = LiveWindow(reinterpret_cast<std::uintptr_t>(object), false))
    CloseWindow(q, window, true);
  return true;
}

void InstallWindows(Quarn& q) {
  q.InstallModule(ModuleSlot::kWindows, std::make_unique<WindowsModule>());
}

}  // namespace quarn
