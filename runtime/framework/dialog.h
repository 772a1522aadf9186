// CDialog: a window of the system's dialog class made from a template in memory, bound to
// its object from the first message of its creation, shown modeless or run modally.
#pragma once
#include <windows.h>

#include "wnd.h"

class CDialog : public CWnd {
 public:
  static const CRuntimeClass kRuntimeClass;  // "CDialog"
  const CRuntimeClass* GetRuntimeClass() const override { return &kRuntimeClass; }

  // Makes the dialog window from `dialogTemplate` with `parent` (may be null), not yet shown
  // unless the template says so. Every message of the window, WM_NCCREATE and WM_INITDIALOG
  // included, comes to this object. False when the system refuses the template.
  bool CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent);
  // Runs the dialog modally over `owner` (may be null), which is disabled meanwhile; the
  // window is shown when its queue first runs empty. The code EndDialog gave, or -1 when the
  // window cannot be made.
  INT_PTR RunModalIndirect(const DLGTEMPLATE* dialogTemplate, HWND owner);
  // Ends the modal loop with `code`; for a dialog that is not modal, nothing.
  void EndDialog(INT_PTR code);
  bool IsRunningModal() const { return runningModal_; }

 protected:
  // Called by the modal loop before each message: false ends the loop with the code -1
  // unless EndDialog gave one.
  virtual bool ContinueModal() { return !ended_; }
  // Called after each message that the modal loop dispatched.
  virtual void AfterModalMessage(const MSG&) {}
  // At WM_INITDIALOG, after the system's own processing; true lets the system set the focus.
  virtual bool OnInitDialog() { return true; }
  // IDOK and IDCANCEL commands (Enter, Escape, the close box): by default they end a modal
  // dialog with their code.
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  const MessageMap* GetMessageMap() const override { return &kMessages; }

 private:
  bool OnInitDialogMessage(WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Handles one message of the modal loop, or waits a slice for one; the first time the
  // queue is empty the window is shown.
  void ModalStep(bool& shown);

  static const MessageEntry kEntries[];
  static const MessageMap kMessages;
  bool runningModal_ = false;
  bool ended_ = false;
  INT_PTR endCode_ = -1;
};
