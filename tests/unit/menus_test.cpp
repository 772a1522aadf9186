// Menus: a popup menu that nobody answers ends when the host asks the run to stop.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "library_fixture.h"

namespace quarn {
namespace {

class MenuProgram : public LibraryTest {};

// The popup's own window, shown by the menu loop.
bool PopupShown() {
  HWND popup = FindWindowA("#32768", nullptr);
  return popup && IsWindowVisible(popup);
}

TEST_F(MenuProgram, APopupNobodyAnswersEndsWhenTheHostStops) {
  std::atomic<bool> seen{false};
  std::thread host([&] {
    for (int i = 0; i < 500 && !seen; ++i) {  // up to 10 s: a loaded machine shows it late
      seen = PopupShown();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    q.RequestStop();
  });
  bool ended = RunImage(Program(
      {Cmd(21) + " w : WINDOW", Cmd(8) + " w,10,10,200,100,0,0,\"owner\",quiet",
       Cmd(189) + " w,10,10,\"I,Cut,0,1\",\"I,Copy,0,2\"", Cmd(22), Cmd(56) + " quiet", Cmd(45)}));
  host.join();
  EXPECT_FALSE(ended);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(q.ModalLoops.empty());
  EXPECT_FALSE(PopupShown());
}

}  // namespace
}  // namespace quarn
