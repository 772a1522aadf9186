// The windows layer's part of a running program: the open windows and shown modeless
// dialogs, the window classes of run-time windows, OLE and the rich edit library.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "quarn.h"
#include "quarn_wnd.h"

namespace quarn {

// OLE as the window system started it, ended with the module.
class OleSession {
 public:
  OleSession() = default;
  OleSession(const OleSession&) = delete;
  OleSession& operator=(const OleSession&) = delete;
  ~OleSession();
  void Start();

 private:
  bool started_ = false;
  // Every window object the program made and has not deleted: the objects a WINDOW value
  // may name.
  std::map<const CWnd*, std::unique_ptr<CQuarnWnd>> live_;
};

// A library loaded by the module, freed with it.
class LoadedLibrary {
 public:
  LoadedLibrary() = default;
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  ~LoadedLibrary();
  void Load(const char* name);

 private:
  HMODULE module_ = nullptr;
};

class WindowsModule : public WindowSystem {
 public:
  static constexpr ModuleSlot kSlot = ModuleSlot::kWindows;

  void Start(Quarn& q) override;
  HWND HandleOf(CWnd* object) override;
  bool IsOpen(CWnd* object) override;
  bool WaitForMessage(Quarn& q, bool mayBlock) override;
  void PrintInto(Quarn& q, CWnd* window, const char* text, std::size_t length) override;

  void Reset(Quarn&) override;
  void BeforeErrorBox(Quarn& q) override;
  bool ReleaseObject(Quarn& q, int type, std::uint8_t* cell) override;

  // A new window object, kept among the live objects until it is deleted.
  CQuarnWnd* NewWindow();
  // The live run-time window that a WINDOW value names, or nullptr: a made-up number, a
  // deleted object, or (with `needsSystemWindow`) one whose system window is gone.
  CQuarnWnd* LiveWindow(std::uintptr_t value, bool needsSystemWindow = true) const;
  // Takes a window out of the open windows and destroys its system window; with
  // `deleteObject` the object goes too (later, if one of its messages is being handled).
  void CloseWindow(Quarn& q, CQuarnWnd* window, bool deleteObject);

  // How windows draw and paint, installed by the drawing layer (without it windows paint as
  // the system does); declared before the windows, so that it outlives them.
  std::unique_ptr<WindowDrawing> Drawing;
  // The open windows and shown modeless dialogs, in opening order.
  std::vector<CWnd*> OpenWindows;
  // The names of the two window classes of run-time windows.
  const std::string WindowClassName = "QuarnWindow";
  const std::string WorkspaceClassName = "QuarnWorkspace";

 private:
  // First, so that OLE ends after everything else of the module.
  OleSession ole_;
  LoadedLibrary richEdit_;
  bool started_ = false;
  // Every window object the program made and has not deleted: the objects a WINDOW value
  // may name.
  std::map<const CWnd*, std::unique_ptr<CQuarnWnd>> live_;
};

// Installs the windows layer's module into an engine.
void InstallWindows(Quarn& q);

}  // namespace quarn
