// The windows layer's part of a running program: the open windows and shown modeless
// dialogs, the window classes of run-time windows, OLE and the rich edit library.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control_factory.h"
#include "quarn.h"
#include "quarn_dlg.h"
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
};

// A library loaded by the module, freed with it.
class LoadedLibrary {
 public:
  LoadedLibrary() = default;
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  ~LoadedLibrary();
  void Load(const char* name);
  HMODULE Get() const { return module_; }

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
  // A new dialog object with its parent window (may be null), kept among the live objects
  // until it is deleted.
  CQuarnDlg* NewDialog(HWND parent);
  // The live dialog a DIALOG value names, or nullptr; with `needsSystemWindow` only while it
  // is shown.
  CQuarnDlg* LiveDialog(std::uintptr_t value, bool needsSystemWindow = true) const;
  // Destroys a shown dialog's window and frees its built template; the object stays.
  void CloseDialog(Quarn& q, CQuarnDlg* dialog);
  // Takes a dialog out of the live objects, ends it and deletes it (later, if one of its
  // messages is being handled).
  void DeleteDialog(Quarn& q, CQuarnDlg* dialog);
  // The live window or dialog a WINDOW or DIALOG value names, or nullptr, as LiveWindow.
  CWnd* LiveOwner(std::uintptr_t value, bool needsSystemWindow = true) const;
  // Takes a window out of the open windows and destroys its system window; with
  // `deleteObject` the object goes too (later, if one of its messages is being handled).
  void CloseWindow(Quarn& q, CQuarnWnd* window, bool deleteObject);

  // The controls layer's factory of control objects; none gives plain CControlWnd objects.
  void SetControlFactory(std::unique_ptr<ControlFactory> factory) {
    controlFactory_ = std::move(factory);
  }
  std::unique_ptr<CControlWnd> MakeControlObject(ControlKind kind, DWORD style) const;

  // How windows draw and paint, installed by the drawing layer (without it windows paint as
  // the system does); declared before the windows, so that it outlives them.
  std::unique_ptr<WindowDrawing> Drawing;
  // The open windows and shown modeless dialogs, in opening order.
  std::vector<CWnd*> OpenWindows;
  // The names of the two window classes of run-time windows.
  const std::string WindowClassName = "QuarnWindow";
  const std::string WorkspaceClassName = "QuarnWorkspace";

 private:
  // The rich edit library goes last: a copy from a rich edit leaves its data object on the
  // OLE clipboard, which OLE's end still calls into.
  LoadedLibrary richEdit_;
  // Then OLE ends, after everything else of the module.
  OleSession ole_;
  bool started_ = false;
  std::unique_ptr<ControlFactory> controlFactory_;
  // Every window object the program made and has not deleted: the objects a WINDOW value
  // may name.
  std::map<const CWnd*, std::unique_ptr<CQuarnWnd>> live_;
  std::map<const CWnd*, std::unique_ptr<CQuarnDlg>> dialogs_;
};

// Installs the windows layer's module into an engine.
void InstallWindows(Quarn& q);

}  // namespace quarn
