// The dialog commands: make a dialog (128), add controls to a window or dialog (10), show
// modeless (209) and modal (129), close (131).
#include <algorithm>

#include "arguments.h"
#include "control_description.h"
#include "deliver_event.h"
#include "events.h"
#include "quarn/windows_commands.h"
#include "window_commands.h"
#include "windows_module.h"

namespace quarn {
namespace {

constexpr DWORD kDialogAddedStyle = WS_POPUP | DS_MODALFRAME;  // 0x80000080
constexpr std::uint16_t kDialogPointSize = 8;
constexpr char kDialogFace[] = "MS Sans Serif";

WindowsModule& Windows(Quarn& q) { return q.ModuleOf<WindowsModule>(); }

// A live dialog, shown or not: ErrorCode 25 for anything else.
bool DialogArgument(Quarn& q, ParsedLine& line, CQuarnDlg*& dialog) {
  Value value;
  if (!q.EvalArg(value, line, 0, kWindowOrDialog)) return false;
  dialog = Windows(q).LiveDialog(value.Object, false);
  return dialog ? true : (q.Fail(ERR_WINDOW_NOT_OPEN), false);
}

bool IsShown(const CQuarnDlg* dialog) {
  return dialog->GetSafeHwnd() && IsWindow(dialog->GetSafeHwnd());
}

// The pixel box (x, y, x + width, y + height) in 64 bits, so that no sum overflows.
RECT PixelBox(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
  return {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + width),
          static_cast<LONG>(y + height)};
}

// The modal loop of a dialog the program runs: a failing event ends it with 0.
class DialogModalLoop : public ModalLoop {
 public:
  DialogModalLoop(Quarn& q, CQuarnDlg* dialog) : ModalLoop(q), dialog_(dialog) {}
  void End() override { dialog_->EndDialog(0); }

 private:
  CQuarnDlg* dialog_;
};

// The owner of a modal dialog: the active window when it is one of the program's open
// windows or dialogs, else none.
HWND ModalOwner(WindowsModule& windows) {
  HWND active = GetActiveWindow();
  for (CWnd* open : windows.OpenWindows)
    if (active && open->GetSafeHwnd() == active) return active;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Adding controls

bool AddToWindow(Quarn& q, CQuarnWnd* window, const ControlSpec& spec, UINT systemId) {
  if (GetDlgItem(window->GetSafeHwnd(), static_cast<int>(systemId)))
    return q.Fail(ERR_CONTROL_EXISTS), false;
  RECT box = PixelBox(spec.x, spec.y, spec.width, spec.height);
  // A control the system refuses is left out without an error.
  window->CreateControl(Windows(q).MakeControlObject(spec.kind, spec.style), spec.kind, spec.title,
                        spec.style, box, systemId);
  return true;
}

bool AddToDialog(Quarn& q, CQuarnDlg* dialog, const ControlSpec& spec, UINT systemId) {
  RECT box = ToDialogUnits(PixelBox(spec.x, spec.y, spec.width, spec.height),
                           {dialog->BaseUnitX, dialog->BaseUnitY});
  if (dialog->Template->FindItemIndex(static_cast<int>(systemId)) >= 0)
    return q.Fail(ERR_CONTROL_EXISTS), false;
  if (!dialog->AddControl(Windows(q).MakeControlObject(spec.kind, spec.style), spec.kind,
                          spec.title, spec.style, box, systemId))
    return q.Fail(ERR_OUT_OF_MEMORY), false;
  return true;
}

bool AddOneControl(Quarn& q, ParsedLine& line, int index, CWnd* owner) {
  std::string text;
  ControlSpec spec;
  if (!TextArgument(q, line, index, text) || !ReadControlSpec(q, text, spec)) return false;
  if (spec.id == 0) return q.Fail(ERR_CONTROL_ID_ZERO), false;
  UINT systemId = static_cast<UINT>(spec.id) + kProgramIdOffset;
  if (owner->IsKindOf(&CQuarnDlg::kRuntimeClass))
    return AddToDialog(q, static_cast<CQuarnDlg*>(owner), spec, systemId);
  return AddToWindow(q, static_cast<CQuarnWnd*>(owner), spec, systemId);
}

}  // namespace

bool CreateDialogCommand(Quarn& q, ParsedLine& line) {
  WindowRequest r;
  if (!ReadWindowRequest(q, line, T_DIALOG, r)) return false;
  q.StartWindowSystem();
  // A dialog's parent is a window: a dialog given as the parent means none.
  bool windowParent = r.parent && r.parent->IsKindOf(&CQuarnWnd::kRuntimeClass);
  CQuarnDlg* dialog = Windows(q).NewDialog(windowParent ? r.parent->GetSafeHwnd() : nullptr);
  SetCellPointer(r.variable->Data, dialog);
  dialog->Handler = r.handler;
  dialog->Engine = &q;
  RECT units =
      ToDialogUnits(PixelBox(r.x, r.y, r.width, r.height), {dialog->BaseUnitX, dialog->BaseUnitY});
  auto unit = [](LONG v) { return static_cast<std::int16_t>(v); };
  CDlgTempl& t = *dialog->Template;
  t.SetHeader(static_cast<DWORD>(r.flags) | kDialogAddedStyle, 0, unit(units.left), unit(units.top),
              unit(units.right - units.left), unit(units.bottom - units.top));
  if (!t.SetTitle(r.title.c_str()) || !t.SetFont(kDialogPointSize, kDialogFace))
    return q.Fail(ERR_OUT_OF_MEMORY), false;
  return true;
}

bool AddControls(Quarn& q, ParsedLine& line) {
  CWnd* owner = nullptr;
  if (!OwnerArgument(q, line, 0, owner, false)) return false;
  // A window without its system window has nowhere to put a control.
  if (owner->IsKindOf(&CQuarnWnd::kRuntimeClass) && !IsWindow(owner->GetSafeHwnd()))
    return q.Fail(ERR_WINDOW_NOT_OPEN), false;
  for (int i = 1; i < line.Count; ++i)
    if (!AddOneControl(q, line, i, owner)) return false;
  return true;
}

bool ShowModeless(Quarn& q, ParsedLine& line) {
  CQuarnDlg* dialog = nullptr;
  if (!DialogArgument(q, line, dialog)) return false;
  // Shown already, modeless or running modally: only shown again.
  if (IsShown(dialog)) {
    ShowWindow(dialog->GetSafeHwnd(), SW_SHOW);
    return ReturnInt(q, line, 0);
  }
  const DLGTEMPLATE* block = dialog->Template->Build();
  if (!block) return ReturnInt(q, line, 0);
  HWND parent = dialog->ParentWnd && IsWindow(dialog->ParentWnd) ? dialog->ParentWnd : nullptr;
  // Modeless from its first message on, so that OK and Cancel leave it open.
  dialog->Modeless = true;
  bool made = dialog->CreateIndirect(block, parent);
  dialog->Template->FreeBuilt();  // the system keeps no reference to the block
  if (!made || !IsShown(dialog)) {
    dialog->Modeless = false;
    return q.Failed() ? false : ReturnInt(q, line, 0);
  }
  ShowWindow(dialog->GetSafeHwnd(), SW_SHOW);
  auto& open = Windows(q).OpenWindows;
  open.erase(std::remove(open.begin(), open.end(), dialog), open.end());
  open.push_back(dialog);
  return q.Failed() ? false : ReturnInt(q, line, 0);
}

bool ShowModal(Quarn& q, ParsedLine& line) {
  CQuarnDlg* dialog = nullptr;
  if (!DialogArgument(q, line, dialog)) return false;
  // A dialog whose window is open (shown modeless) cannot run modally as well.
  if (IsShown(dialog)) return ReturnInt(q, line, -1);
  WindowsModule& windows = Windows(q);
  const DLGTEMPLATE* block = dialog->Template->Build();
  if (!block) return ReturnInt(q, line, -1);
  INT_PTR code = -1;
  {
    DialogModalLoop loop(q, dialog);
    code = dialog->RunModalIndirect(block, ModalOwner(windows));
  }
  // The dialog may have gone with its variable while it ran.
  if (windows.LiveDialog(reinterpret_cast<std::uintptr_t>(dialog), false) == dialog)
    dialog->Template->FreeBuilt();
  if (q.Failed()) return false;
  if (code >= 2025) code -= kProgramIdOffset;
  return ReturnInt(q, line, code);
}

bool CloseDialogCommand(Quarn& q, ParsedLine& line) {
  CQuarnDlg* dialog = nullptr;
  if (!DialogArgument(q, line, dialog)) return false;
  if (dialog->Modeless) {
    Windows(q).CloseDialog(q, dialog);
    return true;
  }
  if (!dialog->IsRunningModal()) return true;  // no window: nothing to close
  if (line.Count < 2) return q.Fail(ERR_WRONG_COUNT), false;
  Value code;
  if (!NumberArgument(q, line, 1, code)) return false;
  dialog->EndDialog(code.Int);
  return true;
}

}  // namespace quarn
