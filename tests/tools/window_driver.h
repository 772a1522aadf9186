// A script of real user input for a program's windows: boxwatch --drive runs one beside the
// program it watches.
//
// One step a line; blank lines and lines starting with # are skipped:
//
//   window TITLE    wait until the program shows a top-level window titled TITLE (the rest
//                   of the line, as it is); that window is the target of the steps after it
//   dialog TITLE    the same for a dialog box (class "#32770") titled TITLE, which the
//                   watcher then records but leaves to the script to answer
//   click X Y       move the mouse to client point (X, Y) of the target and click the left
//                   button there
//   rightclick X Y  the same with the right button
//   menuclick X Y   wait until an open menu of the program (a drop-down of the bar or a
//                   popup) or the target's menu bar lies at client point (X, Y) of the
//                   target (the bar is above the client area: Y is negative), and click it
//   drag X1 Y1 X2 Y2
//                   press the left button at client point (X1, Y1), move the mouse to
//                   (X2, Y2) a few pixels at a time, and let the button go there
//   press ID        click the middle of the target's child control with id ID (a control of
//                   the program has its program id + 2024; a dialog's OK button is 1)
//   key CODE...     press the keys with these virtual-key codes (65 or 0x41) in order and
//                   let them go in the reverse order: "key 0x12 0x57" is Alt+W
//   menukey CODE... wait until a menu of the program is open (a drop-down of the bar or a
//                   popup, shown in front), then press the keys as key does
//   type TEXT       type TEXT (the rest of the line) key by key, with Shift where a
//                   character needs it
//   caption TITLE   wait until the target's caption is TITLE
//   pixel X Y RRGGBB
//                   wait until client pixel (X, Y) of the target, read from the window's
//                   own device context, has the colour RRGGBB (six hexadecimal digits)
//   close           click the close box of the target, found by hit-testing its caption
//   wait MS         pause for MS milliseconds
//   gone            wait until the target window no longer exists
//
// Each wait gives up after 10 seconds. Input is real: the mouse moves and the buttons and keys
// go through SendInput, so that the system makes the messages a user's hand would make.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace quarn {

struct DriveStep {
  enum class Kind {
    kWindow,
    kClick,
    kRightClick,
    kDrag,
    kKey,
    kCaption,
    kPixel,
    kClose,
    kWait,
    kGone,
    kMenuClick,
    kDialog,
    kPress,
    kMenuKey,
    kType
  };
  Kind kind = Kind::kWait;
  std::string text;       // the title of window, dialog and caption; the text of type
  int x = 0, y = 0;       // click, drag, pixel: the client point; wait: x is the pause;
                          // press: x is the control id
  int x2 = 0, y2 = 0;     // drag: where the button is let go
  COLORREF colour = 0;    // pixel: the colour wanted
  std::vector<int> keys;  // key: the virtual-key codes
  int line = 0;
};

// Reads a script; false with `error` ("line N: ...") when a line is not a step.
bool ParseDriveScript(const std::string& text, std::vector<DriveStep>* steps, std::string* error);

// Runs the steps on a thread of its own against the windows of one process.
class WindowDriver {
 public:
  WindowDriver(std::vector<DriveStep> steps, HANDLE process, DWORD process_id);
  WindowDriver(const WindowDriver&) = delete;
  WindowDriver& operator=(const WindowDriver&) = delete;
  ~WindowDriver();

  bool Failed() const { return failed_; }
  // Whether a dialog step of the script names a dialog box with this title: the script
  // answers it, not the watcher.
  bool Answers(const std::string& title) const;
  // Waits for the script to end; the failure, or "" when every step was done.
  std::string Finish();

 private:
  void Run();
  bool Step(const DriveStep& step);
  bool BringToFront(const DriveStep& step, POINT at);
  bool PressControl(const DriveStep& step);
  bool MenuKeys(const DriveStep& step);
  bool CheckPixel(const DriveStep& step);
  bool Fail(const DriveStep& step, const std::string& why);
  template <typename Test>
  bool WaitFor(Test done);

  std::vector<DriveStep> steps_;
  HANDLE process_;
  DWORD process_id_;
  HWND target_ = nullptr;
  std::string failure_;
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

}  // namespace quarn
