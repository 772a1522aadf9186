/* E1: event delivery: a window posts itself 100,000 messages, one after the other, and its
 * window procedure counts them; the window is the one of the drawing peers, and the message
 * loop the usual one. */
#include <stdio.h>
#include <windows.h>

enum { kMessages = 100000 };
static int count, sent;

static LRESULT CALLBACK count_messages(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message != WM_USER) return DefWindowProcA(window, message, w, l);
  count = count + 1;
  if (sent < kMessages) {
    sent = sent + 1;
    PostMessageA(window, WM_USER, 0, 0);
  }
  return 0;
}

int main(void) {
  WNDCLASSA class_info = {0};
  class_info.lpfnWndProc = count_messages;
  class_info.hInstance = GetModuleHandleA(NULL);
  class_info.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
  class_info.lpszClassName = "EventPeer";
  if (!RegisterClassA(&class_info)) return 1;
  HWND window = CreateWindowExA(0, "EventPeer", "E1",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_VISIBLE,
                                0, 0, 640, 480, NULL, NULL, class_info.hInstance, NULL);
  if (!window) return 1;
  UpdateWindow(window);
  sent = 1;
  PostMessageA(window, WM_USER, 0, 0);
  MSG msg;
  while (count < kMessages && GetMessageA(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DestroyWindow(window);
  printf("%d\n", count);
  return 0;
}
