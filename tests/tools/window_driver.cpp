// The window driver: reads a script of user input and plays it to a program's windows.
#include "window_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "watched_process.h"

namespace quarn {
namespace {

constexpr DWORD kPollMs = 20;
// How long a key pressed in a menu may take to show, and how often a key that shows nothing is
// pressed.
constexpr ULONGLONG kMenuKeyTakenMs = 1500;
constexpr int kMenuKeyAttempts = 3;
constexpr DWORD kWaitLimitMs = 10000;
constexpr DWORD kFrontLimitMs = 2000;
constexpr DWORD kHitTestMs = 2000;
constexpr DWORD kRestMs = 100;
constexpr int kDragStep = 6;  // pixels between the points of a drag

bool ParseInt(const std::string& word, int* out) {
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 0);
  if (word.empty() || *end != '\0') return false;
  *out = static_cast<int>(value);
  return true;
}

struct Search {
  DWORD process_id;
  const std::string* title;
  bool dialog;  // only dialog boxes (class "#32770")
  HWND found;
};

bool HasClass(HWND window, const char* wanted) {
  char name[16] = {};
  return GetClassNameA(window, name, sizeof name) && std::strcmp(name, wanted) == 0;
}

bool OfProcess(HWND window, DWORD process_id) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  return owner == process_id;
}

BOOL CALLBACK MatchTitle(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!OfProcess(window, search->process_id) || !IsWindowVisible(window) ||
      (search->dialog && !HasClass(window, "#32770")) || WindowText(window) != *search->title)
    return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindProgramWindow(DWORD process_id, const std::string& title, bool dialog) {
  Search search{process_id, &title, dialog, nullptr};
  EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// What the open menus of a process (windows of class "#32768": a bar's drop-down or a popup)
// show: how many are open, the newest (the topmost), and the first row of it drawn in the
// highlight colour (menu handles of another process cannot be asked under Wine, its pixels
// can). Every key this driver presses in a menu changes it.
struct MenuState {
  int open = 0;
  HWND newest = nullptr;
  int highlightRow = -1;
  bool operator==(const MenuState& other) const {
    return open == other.open && newest == other.newest && highlightRow == other.highlightRow;
  }
};

int HighlightRow(HWND menu) {
  RECT box;
  HDC context = GetWindowDC(menu);
  if (!context || !GetWindowRect(menu, &box)) return -1;
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const int x = (box.right - box.left) / 2;
  int row = -1;
  for (int y = 0; y < box.bottom - box.top && row < 0; ++y)
    if (GetPixel(context, x, y) == highlight) row = y;
  ReleaseDC(menu, context);
  return row;
}

struct MenuStateSearch {
  DWORD process_id;
  MenuState state;
};

BOOL CALLBACK CountMenu(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<MenuStateSearch*>(param);
  if (!IsWindowVisible(window) || !HasClass(window, "#32768") ||
      !OfProcess(window, search->process_id))
    return TRUE;
  if (search->state.open++ == 0) search->state.newest = window;
  return TRUE;
}

MenuState MenuStateOf(DWORD process_id) {
  MenuStateSearch search{process_id, {}};
  EnumWindows(CountMenu, reinterpret_cast<LPARAM>(&search));
  if (search.state.newest) search.state.highlightRow = HighlightRow(search.state.newest);
  return search.state;
}

void TraceMenuKey(const DriveStep& step, const MenuState& before, const MenuState& after,
                  int presses) {
  std::fprintf(stderr, "driver line %d: menus %d, row %d -> menus %d, row %d after %d press(es)\n",
               step.line, before.open, before.highlightRow, after.open, after.highlightRow,
               presses);
}

// Whether a menu of the process is open and the process has the keyboard: keys pressed now
// reach that menu, and no other program's.
bool MenuOpenInFront(DWORD process_id) {
  HWND front = GetForegroundWindow();
  return front && OfProcess(front, process_id) && MenuStateOf(process_id).open > 0;
}

// Mouse input at screen point `at` with the button flags (0 for a move alone). Every input
// carries the point, so that a button cannot go down or up where the pointer was before.
void SendMouse(POINT at, DWORD buttons) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input = {};
  input.type = INPUT_MOUSE;
  // The system maps d to d * size / 65536, rounded down: round up here.
  input.mi.dx = (at.x * 65536 + width - 1) / width;
  input.mi.dy = (at.y * 65536 + height - 1) / height;
  input.mi.dwFlags = buttons | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof(INPUT));
}

// Moves the pointer to screen point `at` and waits until the system has it there.
void MovePointer(POINT at) {
  SendMouse(at, 0);
  const ULONGLONG start = GetTickCount64();
  POINT now = {};
  while (GetCursorPos(&now) && (now.x != at.x || now.y != at.y) &&
         GetTickCount64() - start < kFrontLimitMs)
    Sleep(kPollMs);
}

// A click at screen point `at`: the pointer moves there first and rests, as a hand would.
void ClickAt(POINT at, DWORD down, DWORD up) {
  MovePointer(at);
  Sleep(kRestMs);
  SendMouse(at, down);
  SendMouse(at, up);
}

// Presses the left button at `from`, moves to `to` a few pixels at a time, each move seen by
// the system before the next, and lets the button go at `to`.
void DragFromTo(POINT from, POINT to) {
  MovePointer(from);
  Sleep(kRestMs);
  SendMouse(from, MOUSEEVENTF_LEFTDOWN);
  const int steps =
      (std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) + kDragStep - 1) / kDragStep;
  for (int i = 1; i <= steps; ++i) {
    MovePointer({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    Sleep(kPollMs);
  }
  Sleep(kRestMs);
  SendMouse(to, MOUSEEVENTF_LEFTUP);
}

// Presses the keys in order and lets them go in the reverse order: 0x12 0x57 is Alt+W.
void SendKeys(const std::vector<int>& codes) {
  std::vector<INPUT> input(codes.size() * 2);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    INPUT& down = input[i];
    INPUT& up = input[input.size() - 1 - i];
    down.type = up.type = INPUT_KEYBOARD;
    down.ki.wVk = up.ki.wVk = static_cast<WORD>(codes[i]);
    up.ki.dwFlags = KEYEVENTF_KEYUP;
  }
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

// Types `text` a character at a time, each with the Shift, Ctrl or Alt it needs on the
// keyboard layout; false for a character that no key makes.
bool TypeText(const std::string& text) {
  for (char c : text) {
    const SHORT key = VkKeyScanA(c);
    if (key == -1) return false;
    std::vector<int> codes;
    if (key & 0x100) codes.push_back(VK_SHIFT);
    if (key & 0x200) codes.push_back(VK_CONTROL);
    if (key & 0x400) codes.push_back(VK_MENU);
    codes.push_back(key & 0xFF);
    SendKeys(codes);
  }
  return true;
}

// Whether a click at screen point `at` reaches `window` (or one of its children) and not a
// window that covers it.
bool Reaches(HWND window, POINT at) {
  HWND under = WindowFromPoint(at);
  return under == window || IsChild(window, under);
}

// Whether an open menu window (class "#32768") of process `process_id` lies at screen point
// `at`.
bool MenuAt(POINT at, DWORD process_id) {
  HWND under = WindowFromPoint(at);
  return under && HasClass(under, "#32768") && OfProcess(under, process_id) &&
         IsWindowVisible(under);
}

// Whether screen point `at` is on the menu bar of `window`, and nothing covers it there.
bool OnMenuBar(HWND window, POINT at);

// What part of `window` is at screen point (x, y), asked of the window itself; HTERROR when
// it does not answer in time (a program busy in a loop of its own reads no messages).
LRESULT HitTest(HWND window, int x, int y) {
  DWORD_PTR hit = 0;
  if (!SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, kHitTestMs,
                           &hit))
    return HTERROR;
  return static_cast<LRESULT>(hit);
}

// The screen point in the middle of the close box of `window`, asked of the window itself
// (WM_NCHITTEST) along the top right of its frame: a click at the box's edge may be let go
// outside it, which closes nothing. False as soon as the window does not answer, so that the
// caller may ask again.
bool FindCloseBox(HWND window, POINT* at) {
  RECT frame;
  if (!GetWindowRect(window, &frame)) return false;
  for (int y = frame.top + 1; y < frame.top + 40 && y < frame.bottom; y += 2) {
    for (int x = frame.right - 1; x > frame.right - 80 && x > frame.left; --x) {
      const LRESULT hit = HitTest(window, x, y);
      if (hit == HTERROR) return false;
      if (hit != HTCLOSE) continue;
      int left = x, bottom = y;
      while (left > frame.left && HitTest(window, left - 1, y) == HTCLOSE) --left;
      while (bottom < frame.bottom && HitTest(window, x, bottom + 1) == HTCLOSE) ++bottom;
      *at = {(left + x) / 2, (y + bottom) / 2};
      return true;
    }
  }
  return false;
}

bool OnMenuBar(HWND window, POINT at) {
  return WindowFromPoint(at) == window && HitTest(window, at.x, at.y) == HTMENU;
}

// "RRGGBB" as the COLORREF 0x00BBGGRR.
bool ParseColour(const std::string& word, COLORREF* out) {
  if (word.size() != 6 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    return false;
  const unsigned long rgb = std::strtoul(word.c_str(), nullptr, 16);
  *out = RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
  return true;
}

std::string ColourText(COLORREF colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(colour), GetGValue(colour),
                GetBValue(colour));
  return text;
}

// The numbers after the verb into `out`; false unless there are exactly `count` of them.
bool ParseInts(const std::vector<std::string>& words, std::size_t count, std::vector<int>* out) {
  if (words.size() != count + 1) return false;
  out->resize(count);
  for (std::size_t i = 0; i < count; ++i)
    if (!ParseInt(words[i + 1], &(*out)[i])) return false;
  return true;
}

// One step from the words of its line and the rest of the line after the verb.
bool ParseStep(const std::vector<std::string>& words, const std::string& rest, DriveStep* step) {
  using Kind = DriveStep::Kind;
  const std::string& verb = words[0];
  std::vector<int> n;
  if (verb == "window" || verb == "dialog" || verb == "caption" || verb == "type") {
    step->kind = verb == "window"   ? Kind::kWindow
                 : verb == "dialog" ? Kind::kDialog
                 : verb == "type"   ? Kind::kType
                                    : Kind::kCaption;
    step->text = rest;
    return !rest.empty();
  }
  if (verb == "press") {
    step->kind = Kind::kPress;
    if (!ParseInts(words, 1, &n)) return false;
    step->x = n[0];
    return true;
  }
  if (verb == "click" || verb == "rightclick") {
    step->kind = verb == "click" ? Kind::kClick : Kind::kRightClick;
    if (!ParseInts(words, 2, &n)) return false;
    step->x = n[0], step->y = n[1];
    return true;
  }
  if (verb == "menuclick") {
    step->kind = Kind::kMenuClick;
    if (!ParseInts(words, 2, &n)) return false;
    step->x = n[0], step->y = n[1];
    return true;
  }
  if (verb == "drag") {
    step->kind = Kind::kDrag;
    if (!ParseInts(words, 4, &n)) return false;
    step->x = n[0], step->y = n[1], step->x2 = n[2], step->y2 = n[3];
    return true;
  }
  if (verb == "pixel") {
    step->kind = Kind::kPixel;
    if (words.size() != 4 || !ParseColour(words[3], &step->colour)) return false;
    return ParseInt(words[1], &step->x) && ParseInt(words[2], &step->y);
  }
  if (verb == "key" || verb == "menukey") {
    step->kind = verb == "key" ? Kind::kKey : Kind::kMenuKey;
    for (std::size_t i = 1; i < words.size(); ++i) {
      step->keys.push_back(0);
      if (!ParseInt(words[i], &step->keys.back()) || step->keys.back() <= 0 ||
          step->keys.back() >= 256)
        return false;
    }
    return !step->keys.empty();
  }
  if (verb == "wait") {
    step->kind = Kind::kWait;
    return ParseInts(words, 1, &n) && (step->x = n[0]) >= 0;
  }
  if (verb == "close" || verb == "gone") {
    step->kind = verb == "close" ? Kind::kClose : Kind::kGone;
    return words.size() == 1;
  }
  return false;
}

}  // namespace

bool ParseDriveScript(const std::string& text, std::vector<DriveStep>* steps, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream split(line.substr(start));
    std::vector<std::string> words;
    for (std::string word; split >> word;) words.push_back(word);
    const std::size_t rest_at = line.find_first_not_of(" \t", start + words[0].size());
    DriveStep step;
    step.line = number;
    if (!ParseStep(words, rest_at == std::string::npos ? "" : line.substr(rest_at), &step)) {
      *error = "line " + std::to_string(number) + ": not a step: " + line;
      return false;
    }
    steps->push_back(step);
  }
  return true;
}

WindowDriver::WindowDriver(std::vector<DriveStep> steps, HANDLE process, DWORD process_id)
    : steps_(std::move(steps)), process_(process), process_id_(process_id) {
  thread_ = std::thread([this] { Run(); });
}

WindowDriver::~WindowDriver() { Finish(); }

bool WindowDriver::Answers(const std::string& title) const {
  return std::any_of(steps_.begin(), steps_.end(), [&](const DriveStep& step) {
    return step.kind == DriveStep::Kind::kDialog && step.text == title;
  });
}

std::string WindowDriver::Finish() {
  if (thread_.joinable()) thread_.join();
  return failure_;
}

void WindowDriver::Run() {
  for (const DriveStep& step : steps_)
    if (!Step(step)) return;
}

bool WindowDriver::Fail(const DriveStep& step, const std::string& why) {
  failure_ = "line " + std::to_string(step.line) + ": " + why;
  failed_ = true;
  return false;
}

// Polls `done` until it holds, for at most the wait limit; a last look once the program ended.
template <typename Test>
bool WindowDriver::WaitFor(Test done) {
  const ULONGLONG start = GetTickCount64();
  while (!done()) {
    if (WaitForSingleObject(process_, kPollMs) != WAIT_TIMEOUT) return done();
    if (GetTickCount64() - start >= kWaitLimitMs) return false;
  }
  return true;
}

bool WindowDriver::Step(const DriveStep& step) {
  using Kind = DriveStep::Kind;
  if (step.kind == Kind::kWait) return Sleep(static_cast<DWORD>(step.x)), true;
  if (step.kind == Kind::kWindow || step.kind == Kind::kDialog) {
    const bool dialog = step.kind == Kind::kDialog;
    const auto shown = [&] {
      return (target_ = FindProgramWindow(process_id_, step.text, dialog)) != nullptr;
    };
    if (!WaitFor(shown))
      return Fail(
          step, std::string(dialog ? "no dialog" : "no window") + " titled \"" + step.text + "\"");
    return true;
  }
  if (!target_) return Fail(step, "no window yet: a window step comes first");
  if (step.kind == Kind::kGone) {
    // The windows of a program that has ended are gone, even before the system has noticed.
    const auto gone = [&] { return !IsWindow(target_) || WaitForSingleObject(process_, 0) == 0; };
    if (!WaitFor(gone)) return Fail(step, "the window is still there");
    return true;
  }
  if (!IsWindow(target_)) return Fail(step, "the window is gone");
  if (step.kind == Kind::kCaption) {
    if (!WaitFor([&] { return WindowText(target_) == step.text; }))
      return Fail(step,
                  "the caption is \"" + WindowText(target_) + "\", not \"" + step.text + "\"");
    return true;
  }
  if (step.kind == Kind::kPixel) return CheckPixel(step);
  if (step.kind == Kind::kPress) return PressControl(step);
  if (step.kind == Kind::kMenuKey) return MenuKeys(step);
  POINT at = {step.x, step.y}, to = {step.x2, step.y2};
  if (step.kind == Kind::kClose && !WaitFor([&] { return FindCloseBox(target_, &at); }))
    return Fail(step, "the window has no close box");
  const bool keys = step.kind == Kind::kKey || step.kind == Kind::kType;
  if (step.kind != Kind::kClose && !keys) {
    ClientToScreen(target_, &at);
    ClientToScreen(target_, &to);
  }
  if (step.kind == Kind::kMenuClick) {
    // The point is found again each time: the client area moves down when a bar comes.
    const auto menuThere = [&] {
      at = {step.x, step.y};
      ClientToScreen(target_, &at);
      return MenuAt(at, process_id_) || OnMenuBar(target_, at);
    };
    if (!WaitFor(menuThere))
      return Fail(step, "no open menu of the program at (" + std::to_string(at.x) + ", " +
                            std::to_string(at.y) + ")");
    ClickAt(at, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    return true;
  }
  if (!BringToFront(step, at)) return false;
  if (step.kind == Kind::kKey) {
    SendKeys(step.keys);
  } else if (step.kind == Kind::kType) {
    if (!TypeText(step.text)) return Fail(step, "no key types \"" + step.text + "\"");
  } else if (step.kind == Kind::kDrag) {
    DragFromTo(at, to);
  } else if (step.kind == Kind::kRightClick) {
    ClickAt(at, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
  } else {
    ClickAt(at, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
  }
  return true;
}

// Input goes to the window in front: brings the target there, so that keys reach it and a
// point `at` of the mouse is on it rather than on a window that covers it.
bool WindowDriver::BringToFront(const DriveStep& step, POINT at) {
  const bool keys = step.kind == DriveStep::Kind::kKey || step.kind == DriveStep::Kind::kType;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    SetForegroundWindow(target_);
    if (keys ? GetForegroundWindow() == target_ : Reaches(target_, at)) return true;
    if (GetTickCount64() - start >= kFrontLimitMs)
      return Fail(step, keys ? "the window does not come to the front"
                             : "another window covers the point (" + std::to_string(at.x) + ", " +
                                   std::to_string(at.y) + ")");
    Sleep(kPollMs);
  }
}

// A click in the middle of the target's child with the step's id, as a hand presses a button
// or ticks a box.
bool WindowDriver::PressControl(const DriveStep& step) {
  HWND control = nullptr;
  const auto shown = [&] {
    control = GetDlgItem(target_, step.x);
    return control && IsWindowVisible(control);
  };
  RECT box;
  if (!WaitFor(shown) || !GetWindowRect(control, &box))
    return Fail(step, "no control with id " + std::to_string(step.x));
  const POINT at = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  if (!BringToFront(step, at)) return false;
  ClickAt(at, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
  return true;
}

// Keys for an open menu, pressed only once a menu of the program is open in front: pressed
// earlier they would reach the window instead, and a menu of another program must not get
// them.
bool WindowDriver::MenuKeys(const DriveStep& step) {
  if (!WaitFor([&] { return MenuOpenInFront(process_id_); }))
    return Fail(step, "no open menu of the program in front");
  // The next key waits until the menu has taken this one: on a busy machine keys pressed
  // faster than the menu moves are lost, and so is one pressed before a menu that has just
  // opened reads its input. Every key a script presses in a menu changes what it shows, so a
  // key that changed nothing is pressed again.
  // What each key did goes to standard error, which a failing case shows.
  const MenuState before = MenuStateOf(process_id_);
  for (int attempt = 1; attempt <= kMenuKeyAttempts; ++attempt) {
    SendKeys(step.keys);
    const ULONGLONG sent = GetTickCount64();
    while (GetTickCount64() - sent < kMenuKeyTakenMs) {
      const MenuState now = MenuStateOf(process_id_);
      if (!(now == before)) {
        TraceMenuKey(step, before, now, attempt);
        return true;
      }
      Sleep(kPollMs);
    }
  }
  TraceMenuKey(step, before, before, kMenuKeyAttempts);
  return true;
}

// Waits for the colour of a client pixel, read from the target's own context: what the
// program has put on the screen there.
bool WindowDriver::CheckPixel(const DriveStep& step) {
  COLORREF seen = CLR_INVALID;
  const auto matches = [&] {
    HDC context = GetDC(target_);
    if (!context) return false;
    seen = GetPixel(context, step.x, step.y);
    ReleaseDC(target_, context);
    return seen == step.colour;
  };
  if (WaitFor(matches)) return true;
  if (!IsWindow(target_)) return Fail(step, "the window is gone");
  const std::string where = "the pixel (" + std::to_string(step.x) + ", " + std::to_string(step.y);
  if (seen == CLR_INVALID) return Fail(step, where + ") is outside the window");
  return Fail(step, where + ") is " + ColourText(seen) + ", not " + ColourText(step.colour));
}

}  // namespace quarn
