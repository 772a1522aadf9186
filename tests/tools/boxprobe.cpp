// boxprobe: a GUI program that behaves like a run-time on command, for testing boxwatch and
// the case runner. Performs its arguments in order:
//   out TEXT          write TEXT and CR LF to standard output
//   echo              copy standard input to standard output
//   box CAPTION TEXT  show an OK message box with the error icon
//   ask CAPTION TEXT  show a Yes/No/Cancel box and write "answer N" CR LF (N = button id)
//   open CAPTION      show a file Open dialog and write "chose PATH" or "cancelled" CR LF
//   scribble TITLE    open a white window titled TITLE that draws black lines where the mouse
//                     moves with the left button down (the moves alone draw), writes "down X Y",
//                     "up X Y" and "right X Y" CR LF for the buttons at client points, and returns
//                     when its close box is clicked
//   exit N            end with exit code N
//   crash             write through a null pointer
//   hang              sleep forever
#include <windows.h>
#include <commdlg.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void Write(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

void Echo() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0)
    Write(std::string(buffer, got));
}

void ChooseFile(const char* caption) {
  char path[MAX_PATH] = {};
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrTitle = caption;
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
  Write(GetOpenFileNameA(&dialog) ? "chose " + std::string(path) + "\r\n" : "cancelled\r\n");
}

// The scribble window: the last point of a drag with the left button, or none.
struct ScribbleState {
  bool drawing = false;
  POINT last = {};
  bool closed = false;
};

ScribbleState scribble;

void WriteAt(const char* what, LPARAM where) {
  Write(std::string(what) + " " + std::to_string(static_cast<short>(LOWORD(where))) + " " +
        std::to_string(static_cast<short>(HIWORD(where))) + "\r\n");
}

void DrawTo(HWND window, LPARAM where) {
  const POINT to = {static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
  HDC context = GetDC(window);
  MoveToEx(context, scribble.last.x, scribble.last.y, nullptr);
  LineTo(context, to.x, to.y);
  ReleaseDC(window, context);
  scribble.last = to;
}

LRESULT CALLBACK ScribbleProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      WriteAt("down", lparam);
      scribble.drawing = true;
      scribble.last = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      return 0;
    case WM_MOUSEMOVE:
      if (scribble.drawing) DrawTo(window, lparam);
      return 0;
    case WM_LBUTTONUP:
      scribble.drawing = false;
      WriteAt("up", lparam);
      return 0;
    case WM_RBUTTONDOWN:
      WriteAt("right", lparam);
      return 0;
    case WM_CLOSE:
      scribble.closed = true;
      DestroyWindow(window);
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

void RunScribble(const char* title) {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = ScribbleProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = "BoxprobeScribble";
  RegisterClassA(&window_class);
  CreateWindowExA(0, window_class.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                  320, 240, nullptr, nullptr, window_class.hInstance, nullptr);
  MSG msg;
  while (!scribble.closed && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
}

void Crash() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

// Performs the action at argv[i]; returns the index of the next one, or 0 on a bad action.
int Perform(int i, int argc, char** argv) {
  const std::string action = argv[i];
  const bool has1 = i + 1 < argc, has2 = i + 2 < argc;
  if (action == "out" && has1) return Write(std::string(argv[i + 1]) + "\r\n"), i + 2;
  if (action == "echo") return Echo(), i + 1;
  if (action == "box" && has2)
    return MessageBoxA(nullptr, argv[i + 2], argv[i + 1], MB_ICONERROR), i + 3;
  if (action == "ask" && has2) {
    const int answer = MessageBoxA(nullptr, argv[i + 2], argv[i + 1], MB_YESNOCANCEL);
    return Write("answer " + std::to_string(answer) + "\r\n"), i + 3;
  }
  if (action == "open" && has1) return ChooseFile(argv[i + 1]), i + 2;
  if (action == "scribble" && has1) return RunScribble(argv[i + 1]), i + 2;
  if (action == "exit" && has1) ExitProcess(static_cast<UINT>(std::atoi(argv[i + 1])));
  if (action == "crash") Crash();
  if (action == "hang") Sleep(INFINITE);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc;) {
    i = Perform(i, argc, argv);
    if (i == 0) return 2;
  }
  return 0;
}
