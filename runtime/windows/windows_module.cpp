// The windows module: the engine's window system, its start and its part of a fatal stop.
//
// No command of this build creates windows or dialogs yet, so OpenWindows stays empty and no
// object has a system window; print output into a window is dropped.
#include "windows_module.h"

#include <algorithm>

#include "message_wait.h"

namespace quarn {
namespace {

constexpr int kWindowIconResource = 101;

bool RegisterWindowClass(const char* name, UINT style, HBRUSH background) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.style = style;
  wc.lpfnWndProc = DefWindowProcA;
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

HWND WindowsModule::HandleOf(CWnd*) { return nullptr; }

bool WindowsModule::IsOpen(CWnd* object) {
  return std::find(OpenWindows.begin(), OpenWindows.end(), object) != OpenWindows.end();
}

bool WindowsModule::WaitForMessage(Quarn& q, bool mayBlock) { return WaitForOneMessage(q, mayBlock); }

void WindowsModule::PrintInto(Quarn&, CWnd*, const char*, std::size_t) {}

void WindowsModule::BeforeErrorBox(Quarn&) {
  // The windows are destroyed newest first; none exist in this build.
  OpenWindows.clear();
}

bool WindowsModule::ReleaseObject(Quarn&, int type, std::uint8_t* cell) {
  if (type != T_WINDOW && type != T_DIALOG) return false;
  CWnd* object = CellPointer<CWnd>(cell);
  OpenWindows.erase(std::remove(OpenWindows.begin(), OpenWindows.end(), object), OpenWindows.end());
  return true;
}

void InstallWindows(Quarn& q) { q.InstallModule(ModuleSlot::kWindows, std::make_unique<WindowsModule>()); }

}  // namespace quarn
