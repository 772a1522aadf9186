// The windows module: the engine's window system, the live window objects, its start and its
// part of a fatal stop; print output goes to the window's drawing.
#include "windows_module.h"

#include <algorithm>

#include "console.h"
#include "message_wait.h"

namespace quarn {
namespace {

constexpr int kWindowIconResource = 101;

// Counts a class that is already registered as success, so registering the same name twice in one
// process does no harm.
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

// The live object of `objects` that a value names, or nullptr; with `needsSystemWindow` only
// while its system window exists.
template <class T>
T* FindLive(const std::map<const CWnd*, std::unique_ptr<T>>& objects, std::uintptr_t value,
            bool needsSystemWindow) {
  // The number is only compared with the keys, not followed as a pointer, so a made-up value or
  // the address of a deleted object is just not found.
  auto found = objects.find(reinterpret_cast<const CWnd*>(value));
  if (found == objects.end()) return nullptr;
  T* object = found->second.get();
  // A stored handle is not enough: IsWindow also rules out one whose window the system has already
  // destroyed.
  if (needsSystemWindow && !(object->GetSafeHwnd() && IsWindow(object->GetSafeHwnd())))
    return nullptr;
  return object;
}

}  // namespace

OleSession::~OleSession() {
  if (started_) OleUninitialize();
}

void OleSession::Start() {
  // SUCCEEDED also accepts S_FALSE (OLE was already initialized on this thread), which needs its
  // own OleUninitialize too. After a failure started_ stays false, so the destructor leaves OLE
  // alone.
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
  // Loading the library registers the rich edit window class, so this must come before the first
  // such control is created.
  richEdit_.Load("RICHED32.DLL");
  RegisterWindowClass(WindowClassName.c_str(), CS_DBLCLKS | CS_BYTEALIGNCLIENT,
                      static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // A class background may be a system colour index plus one instead of a brush:
  // COLOR_APPWORKSPACE is 12, so 13 is passed.
  RegisterWindowClass(WorkspaceClassName.c_str(), CS_DBLCLKS | CS_BYTEALIGNWINDOW,
                      reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1));
}

CQuarnWnd* WindowsModule::NewWindow() {
  auto window = std::make_unique<CQuarnWnd>();
  CQuarnWnd* object = window.get();
  // The window only borrows the drawing layer and takes the pointer as it is now; one installed
  // later does not reach windows that exist already.
  object->Drawing = Drawing.get();
  live_[object] = std::move(window);
  return object;
}

std::unique_ptr<CControlWnd> WindowsModule::MakeControlObject(ControlKind kind, DWORD style) const {
  if (controlFactory_) return controlFactory_->MakeControlObject(kind, style);
  return std::make_unique<CControlWnd>();
}

CQuarnWnd* WindowsModule::LiveWindow(std::uintptr_t value, bool needsSystemWindow) const {
  return FindLive(live_, value, needsSystemWindow);
}

CQuarnDlg* WindowsModule::NewDialog(HWND parent) {
  auto dialog = std::make_unique<CQuarnDlg>(parent);
  CQuarnDlg* object = dialog.get();
  dialogs_[object] = std::move(dialog);
  return object;
}

CQuarnDlg* WindowsModule::LiveDialog(std::uintptr_t value, bool needsSystemWindow) const {
  return FindLive(dialogs_, value, needsSystemWindow);
}

CWnd* WindowsModule::LiveOwner(std::uintptr_t value, bool needsSystemWindow) const {
  if (CQuarnWnd* window = LiveWindow(value, needsSystemWindow)) return window;
  return LiveDialog(value, needsSystemWindow);
}

void WindowsModule::CloseDialog(Quarn& q, CQuarnDlg* dialog) {
  OpenWindows.erase(std::remove(OpenWindows.begin(), OpenWindows.end(), dialog), OpenWindows.end());
  if (q.CurrentWindow() == dialog) q.SetCurrentWindow(nullptr);
  dialog->Modeless = false;
  if (dialog->GetSafeHwnd()) dialog->DestroyWindow();
  // Template must be set even for a dialog that was not shown, as it is used here without a check.
  dialog->Template->FreeBuilt();
}

// The lookup comes before any use of the pointer, so a dialog that is no longer among the live
// objects is ignored.
void WindowsModule::DeleteDialog(Quarn& q, CQuarnDlg* dialog) {
  auto found = dialogs_.find(dialog);
  if (found == dialogs_.end()) return;
  // No event reaches the program from a dialog that is going.
  dialog->Engine = nullptr;
  dialog->EndDialog(0);
  CloseDialog(q, dialog);
  // Ownership moves out before the erase, which would otherwise destroy the object at once;
  // CWnd::Delete can put that off while a message is being handled.
  std::unique_ptr<CWnd> object = std::move(found->second);
  dialogs_.erase(found);
  CWnd::Delete(std::move(object));
}

void WindowsModule::CloseWindow(Quarn& q, CQuarnWnd* window, bool deleteObject) {
  OpenWindows.erase(std::remove(OpenWindows.begin(), OpenWindows.end(), window), OpenWindows.end());
  ConsoleModule& console = q.ModuleOf<ConsoleModule>();
  if (console.PrintTarget == window) console.PrintTarget = nullptr;
  if (q.CurrentWindow() == window) q.SetCurrentWindow(nullptr);
  window->DestroyWindow();
  if (!deleteObject) return;
  // Looked up only after DestroyWindow, whose messages can run the program's own event code; if
  // that released the object already, nothing is left to delete.
  auto found = live_.find(window);
  if (found == live_.end()) return;
  std::unique_ptr<CWnd> object = std::move(found->second);
  live_.erase(found);
  CWnd::Delete(std::move(object));
}

// Both loops start again from begin() because each call removes its entry from the map, and an
// iterator kept across calls could go stale.
void WindowsModule::Reset(Quarn& q) {
  while (!dialogs_.empty()) DeleteDialog(q, dialogs_.begin()->second.get());
  while (!live_.empty()) CloseWindow(q, live_.begin()->second.get(), true);
  OpenWindows.clear();
  COleControlSite::CloseRetired();
}

HWND WindowsModule::HandleOf(CWnd* object) {
  CWnd* window = LiveOwner(reinterpret_cast<std::uintptr_t>(object), false);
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
    // Taken off the list before it is destroyed, so IsOpen already denies it while its last
    // messages run, and the loop gets shorter on every pass.
    CWnd* window = OpenWindows.back();
    OpenWindows.pop_back();
    window->DestroyWindow();
  }
}

bool WindowsModule::ReleaseObject(Quarn& q, int type, std::uint8_t* cell) {
  if (type != T_WINDOW && type != T_DIALOG) return false;
  CWnd* object = CellPointer<CWnd>(cell);
  auto value = reinterpret_cast<std::uintptr_t>(object);
  // Passing false also finds objects whose system window is gone, which still have to be deleted.
  if (CQuarnWnd* window = LiveWindow(value, false)) CloseWindow(q, window, true);
  if (CQuarnDlg* dialog = LiveDialog(value, false)) DeleteDialog(q, dialog);
  return true;
}

// Only creates the module; the window classes, OLE and the rich edit library wait for Start.
void InstallWindows(Quarn& q) {
  q.InstallModule(ModuleSlot::kWindows, std::make_unique<WindowsModule>());
}

}  // namespace quarn
