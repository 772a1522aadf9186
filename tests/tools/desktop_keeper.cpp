// desktop_keeper: keeps Wine's virtual desktop open for the whole test session.
//
// Wine closes the virtual desktop about a second after its last program ends, and the next
// program starts a new explorer.exe for it. That explorer inherits the standard error of
// whichever test started it and holds the caller's pipe for a second, which makes every
// captured run a second slower. This program is a desktop user with a hidden window that
// refuses WM_CLOSE; wine-env.sh builds it, starts it detached and ends it with the server.
#include <windows.h>

namespace {

LRESULT CALLBACK KeeperProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) return 0;
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = KeeperProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = "QuarnDesktopKeeper";
  if (!RegisterClassA(&window_class)) return 1;
  if (!CreateWindowA("QuarnDesktopKeeper", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance,
                     nullptr)) {
    return 1;
  }
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
