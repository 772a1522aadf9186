// The window driver: reads a script of user input and plays it to a program's windows.
#include "window_driver.h"

#include <cstdlib>
#include <sstream>

#include "watched_process.h"

namespace quarn {
namespace {

constexpr DWORD kPollMs = 20;
constexpr DWORD kWaitLimitMs = 10000;
constexpr DWORD kFrontLimitMs = 2000;
constexpr DWORD kHitTestMs = 2000;
constexpr DWORD kRestMs = 100;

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
  HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process_id || !IsWindowVisible(window) ||
      WindowText(window) != *search->title)
    return TRUE;
  search->found = window;
  return FALSE;
}

HWND FindProgramWindow(DWORD process_id, const std::string& title) {
  Search search{process_id, &title, nullptr};
  EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A left click at screen point `at`: the pointer moves there first and rests until the system
// has it there, as a hand would, and the buttons carry the point too, so that the button
// cannot go down where the pointer was before.
void ClickAt(POINT at) {
  SetCursorPos(at.x, at.y);
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input[3] = {};
  const DWORD flags[3] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
  for (int i = 0; i < 3; ++i) {
    input[i].type = INPUT_MOUSE;
    // The system maps d to d * size / 65536, rounded down: round up here.
    input[i].mi.dx = (at.x * 65536 + width - 1) / width;
    input[i].mi.dy = (at.y * 65536 + height - 1) / height;
    input[i].mi.dwFlags = flags[i] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  }
  SendInput(1, input, sizeof(INPUT));
  const ULONGLONG start = GetTickCount64();
  POINT now = {};
  while (GetCursorPos(&now) && (now.x != at.x || now.y != at.y) &&
         GetTickCount64() - start < kFrontLimitMs)
    Sleep(kPollMs);
  Sleep(kRestMs);
  SendInput(2, input + 1, sizeof(INPUT));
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

// Whether a click at screen point `at` reaches `window` (or one of its children) and not a
// window that covers it.
bool Reaches(HWND window, POINT at) {
  HWND under = WindowFromPoint(at);
  return under == window || IsChild(window, under);
}

// What `window` says is at screen point (x, y); 0 (HTNOWHERE) when it does not answer.
LRESULT HitTest(HWND window, int x, int y) {
  DWORD_PTR hit = 0;
  if (!SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, kHitTestMs,
                           &hit))
    return HTNOWHERE;
  return static_cast<LRESULT>(hit);
}

// The screen point in the middle of the close box of `window`, asked of the window itself
// (WM_NCHITTEST) along the top right of its frame: a click at the box's edge may be let go
// outside it, which closes nothing.
bool FindCloseBox(HWND window, POINT* at) {
  RECT frame;
  if (!GetWindowRect(window, &frame)) return false;
  for (int y = frame.top + 1; y < frame.top + 40 && y < frame.bottom; y += 2) {
    for (int x = frame.right - 1; x > frame.right - 80 && x > frame.left; --x) {
      if (HitTest(window, x, y) != HTCLOSE) continue;
      int left = x, bottom = y;
      while (left > frame.left && HitTest(window, left - 1, y) == HTCLOSE) --left;
      while (bottom < frame.bottom && HitTest(window, x, bottom + 1) == HTCLOSE) ++bottom;
      *at = {(left + x) / 2, (y + bottom) / 2};
      return true;
    }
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
    std::istringstream words(line.substr(start));
    std::string verb, a, b, more;
    words >> verb;
    const std::size_t rest_at = line.find_first_not_of(" \t", start + verb.size());
    const std::string rest = rest_at == std::string::npos ? "" : line.substr(rest_at);
    words >> a >> b >> more;
    DriveStep step;
    step.line = number;
    bool ok = more.empty();
    if (verb == "window" || verb == "caption") {
      step.kind = verb == "window" ? DriveStep::Kind::kWindow : DriveStep::Kind::kCaption;
      step.text = rest;
      ok = !rest.empty();
    } else if (verb == "click") {
      step.kind = DriveStep::Kind::kClick;
      ok = ok && ParseInt(a, &step.x) && ParseInt(b, &step.y);
    } else if (verb == "key") {
      step.kind = DriveStep::Kind::kKey;
      std::istringstream codes(rest);
      for (std::string code; codes >> code;) {
        step.keys.push_back(0);
        ok = ParseInt(code, &step.keys.back()) && step.keys.back() > 0 && step.keys.back() < 256;
        if (!ok) break;
      }
      ok = ok && !step.keys.empty();
    } else if (verb == "wait") {
      step.kind = DriveStep::Kind::kWait;
      ok = ok && b.empty() && ParseInt(a, &step.x) && step.x >= 0;
    } else if (verb == "close" || verb == "gone") {
      step.kind = verb == "close" ? DriveStep::Kind::kClose : DriveStep::Kind::kGone;
      ok = a.empty();
    } else {
      ok = false;
    }
    if (!ok) {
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
  if (step.kind == Kind::kWindow) {
    if (!WaitFor([&] { return (target_ = FindProgramWindow(process_id_, step.text)) != nullptr; }))
      return Fail(step, "no window titled \"" + step.text + "\"");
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
  POINT at = {step.x, step.y};
  if (step.kind == Kind::kClose && !FindCloseBox(target_, &at))
    return Fail(step, "the window has no close box");
  if (step.kind == Kind::kClick) ClientToScreen(target_, &at);
  // The input goes to the window in front: bring the target there first.
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    SetForegroundWindow(target_);
    if (step.kind == Kind::kKey ? GetForegroundWindow() == target_ : Reaches(target_, at)) break;
    if (GetTickCount64() - start >= kFrontLimitMs)
      return Fail(step, step.kind == Kind::kKey
                            ? "the window does not come to the front"
                            : "another window covers the point (" + std::to_string(at.x) + ", " +
                                  std::to_string(at.y) + ")");
    Sleep(kPollMs);
  }
  if (step.kind == Kind::kKey) {
    SendKeys(step.keys);
  } else {
    ClickAt(at);
  }
  return true;
}

}  // namespace quarn
