// The engine's view of the subsystems above it: each keeps the state of a running program
// in a module object that the engine owns, and the engine reaches them only through this
// interface, never through their headers.
#pragma once
#include <windef.h>

#include <cstddef>
#include <cstdint>

class CWnd;

namespace quarn {

class Quarn;

// One slot per module, so that a module finds its own object without a search.
enum class ModuleSlot : int { kConsole, kFiles, kDirectories, kWindows, kDirectX, kCount };

class Module {
 public:
  Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  virtual ~Module() = default;

  // The engine is loaded and about to run a program.
  virtual void AfterLoad(Quarn&) {}
  // Frees what the program made; called by Cleanup, so it may run several times.
  virtual void Reset(Quarn&) {}
  // The program stops with a fatal error: undo what must not outlive it on screen (windows,
  // full-screen modes, the console) before the error box appears.
  virtual void BeforeErrorBox(Quarn&) {}
  // Releases the object that an element of an object type (`type`) holds, when this module
  // owns objects of that type; true when it did.
  virtual bool ReleaseObject(Quarn&, int /*type*/, std::uint8_t* /*cell*/) { return false; }
};

// What the layers below the windows need of run-time windows and dialogs. The windows layer
// implements it; an engine without that layer has no windows, and these answer so.
class WindowSystem : public Module {
 public:
  // Registers the window classes, starts OLE and loads the rich edit library, once, before
  // the first thing that may rely on them.
  virtual void Start(Quarn&) = 0;
  // The system window of a window or dialog object; nullptr for none.
  virtual HWND HandleOf(CWnd* object) = 0;
  // True for an object in the list of open windows and shown modeless dialogs.
  virtual bool IsOpen(CWnd* object) = 0;
  // Handles the messages waiting for the thread, then with `mayBlock` waits a short while
  // for the next one. False when the program is to stop (a fatal error or a stop request).
  virtual bool WaitForMessage(Quarn& q, bool mayBlock) = 0;
  // Draws the text of a print command into a run-time window.
  virtual void PrintInto(Quarn& q, CWnd* window, const char* text, std::size_t length) = 0;
};

}  // namespace quarn
