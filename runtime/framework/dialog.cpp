// CDialog: creation through the system's indirect dialog functions with the object bound
// from the first message, the modal loop, and the OK and Cancel commands.
#include "dialog.h"

namespace {

constexpr DWORD kModalSliceMs = 50;

// The dialog whose window CreateIndirect is making, and the hook that binds it.
CDialog* dialogBeingCreated = nullptr;
HHOOK creationHook = nullptr;

// The system's dialog procedure has nothing to do: the object's window procedure sees every
// message first. TRUE for WM_INITDIALOG lets the system set the focus.
INT_PTR CALLBACK PlainDialogProcedure(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

// The first window made while the hook is set is the dialog itself (its controls come
// after it): the object takes it over before its first message.
class DialogCreation {
 public:
  explicit DialogCreation(CDialog* dialog) : outer_(dialogBeingCreated), outerHook_(creationHook) {
    dialogBeingCreated = dialog;
    creationHook = SetWindowsHookExA(WH_CBT, &DialogCreation::Hook, nullptr, GetCurrentThreadId());
  }
  DialogCreation(const DialogCreation&) = delete;
  DialogCreation& operator=(const DialogCreation&) = delete;
  ~DialogCreation() {
    if (creationHook) UnhookWindowsHookEx(creationHook);
    dialogBeingCreated = outer_;
    creationHook = outerHook_;
  }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    HHOOK hook = creationHook;
    if (code == HCBT_CREATEWND && dialogBeingCreated) {
      CDialog* dialog = dialogBeingCreated;
      dialogBeingCreated = nullptr;
      dialog->SubclassWindow(reinterpret_cast<HWND>(wParam));
    }
    return CallNextHookEx(hook, code, wParam, lParam);
  }

  CDialog* outer_;
  HHOOK outerHook_;
};

const CRuntimeClass CDialog::kRuntimeClass = {"CDialog", &CWnd::kRuntimeClass};
const MessageEntry CDialog::kEntries[] = {
    OnMessage(WM_INITDIALOG, &CDialog::OnInitDialogMessage),
};
const MessageMap CDialog::kMessages = {&CWnd::kMessages, kEntries,
                                       sizeof kEntries / sizeof kEntries[0]};

bool CDialog::CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent) {
  if (GetSafeHwnd() || !dialogTemplate) return false;
  HWND window = nullptr;
  {
    DialogCreation creation(this);
    window = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialogTemplate, parent,
                                        PlainDialogProcedure, 0);
  }
  if (window && GetSafeHwnd() == window) return true;
  if (window) ::DestroyWindow(window);
  return false;
}

INT_PTR CDialog::RunModalIndirect(const DLGTEMPLATE* dialogTemplate, HWND owner) {
  if (runningModal_ || GetSafeHwnd()) return -1;
  ended_ = false;
  endCode_ = -1;
  runningModal_ = true;
  // The object may be deleted while its loop runs (its owner goes): then it is freed after.
  EnterProcedure();
  // The owner is disabled before the dialog exists, as the system's own modal dialogs do.
  bool ownerEnabled = owner && IsWindowEnabled(owner);
  if (ownerEnabled) EnableWindow(owner, FALSE);
  if (CreateIndirect(dialogTemplate, owner)) {
    bool shown = (GetWindowLongA(GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
    while (GetSafeHwnd() && ContinueModal()) ModalStep(shown);
  }
  // The owner comes back before the dialog goes, so that it is activated again.
  if (ownerEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (GetSafeHwnd()) DestroyWindow();
  runningModal_ = false;
  INT_PTR code = endCode_;
  LeaveProcedure(this);
  return code;
}

void CDialog::ModalStep(bool& shown) {
  MSG message;
  if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      EndDialog(-1);
      return;
    }
    if (!GetSafeHwnd() || !IsDialogMessageA(GetSafeHwnd(), &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    AfterModalMessage(message);
    return;
  }
  if (!shown) {
    shown = true;
    ShowWindow(GetSafeHwnd(), SW_SHOWNORMAL);
    return;
  }
  MsgWaitForMultipleObjects(0, nullptr, FALSE, kModalSliceMs, QS_ALLINPUT);
}

void CDialog::EndDialog(INT_PTR code) {
  if (!runningModal_ || ended_) return;
  ended_ = true;
  endCode_ = code;
}

bool CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT code = HIWORD(wParam);
  if (lParam != 0 && code != BN_CLICKED) return CWnd::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
  }
  return CWnd::OnCommand(wParam, lParam);
}

bool CDialog::OnInitDialogMessage(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  DefWindowProc(WM_INITDIALOG, wParam, lParam);
  result = OnInitDialog() ? TRUE : FALSE;
  return true;
}
