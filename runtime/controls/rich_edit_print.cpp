// Printing a rich edit: the print dialog, then the text laid out page by page on the chosen
// printer.
#include "rich_edit_print.h"

#include <windows.h>
#include <commdlg.h>
#include <richedit.h>

#include "system_dialogs.h"

namespace quarn {
namespace {

constexpr std::int32_t kDefaultMargin = 770;  // twips
constexpr DWORD kPrintDialogFlags =
    PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE | PD_RETURNDC;
constexpr LONG kTwipsPerInch = 1440;

// What the print dialog hands over: the printer's context and its settings' memory.
class PrintChoice {
 public:
  PrintChoice() = default;
  PrintChoice(const PrintChoice&) = delete;
  PrintChoice& operator=(const PrintChoice&) = delete;
  ~PrintChoice() {
    if (dialog_.hDC) DeleteDC(dialog_.hDC);
    if (dialog_.hDevMode) GlobalFree(dialog_.hDevMode);
    if (dialog_.hDevNames) GlobalFree(dialog_.hDevNames);
  }
  // False when the user cancelled or there is no printer. Without one the dialog is not
  // shown at all: it would only ask for a printer to be installed.
  bool Ask(Quarn& q, HWND owner) {
    dialog_.lStructSize = sizeof dialog_;
    dialog_.hwndOwner = owner;
    if (!HasPrinter()) return false;
    dialog_.Flags = kPrintDialogFlags;
    q.StartWindowSystem();
    SystemDialogLoop loop(q);
    return PrintDlgA(&dialog_) && dialog_.hDC;
  }
  HDC Printer() const { return dialog_.hDC; }

 private:
  // The default printer's settings, kept for the dialog to start from.
  bool HasPrinter() {
    dialog_.Flags = PD_RETURNDEFAULT;
    return PrintDlgA(&dialog_) != FALSE;
  }
  PRINTDLGA dialog_ = {};
};

std::int32_t MarginArgument(OperationCall& call) {
  std::int32_t margin = kDefaultMargin;
  if (call.line.Count > 3 && !call.Number(3, margin)) {
    call.q.ErrorCode = 0;
    margin = kDefaultMargin;
  }
  return margin;
}

// The page in twips, whole inches of the printable area.
RECT PageOf(HDC printer) {
  LONG width = GetDeviceCaps(printer, HORZRES) / GetDeviceCaps(printer, LOGPIXELSX);
  LONG height = GetDeviceCaps(printer, VERTRES) / GetDeviceCaps(printer, LOGPIXELSY);
  return {0, 0, width * kTwipsPerInch, height * kTwipsPerInch};
}

// Pages until the text is printed; a page that takes no text ends the document.
void PrintPages(OperationCall& call, HDC printer, std::int32_t margin) {
  SetMapMode(printer, MM_TEXT);
  FORMATRANGE range = {};
  range.hdc = range.hdcTarget = printer;
  range.rcPage = PageOf(printer);
  range.rc = {margin, margin, range.rcPage.right - margin, range.rcPage.bottom - margin};
  range.chrg.cpMin = 0;
  range.chrg.cpMax = -1;
  DOCINFOA document = {};
  document.cbSize = sizeof document;
  document.lpszDocName = "(Untitled)";
  if (StartDocA(printer, &document) <= 0) return;
  auto length = static_cast<LONG>(call.Send(WM_GETTEXTLENGTH));
  for (;;) {
    StartPage(printer);
    auto next =
        static_cast<LONG>(call.Send(EM_FORMATRANGE, TRUE, reinterpret_cast<LPARAM>(&range)));
    EndPage(printer);
    if (next <= range.chrg.cpMin || next >= length) break;
    range.chrg.cpMin = next;
  }
  call.Send(EM_FORMATRANGE, 0, 0);
  EndDoc(printer);
}

}  // namespace

bool PrintRichText(OperationCall& call) {
  std::int32_t margin = MarginArgument(call);
  PrintChoice choice;
  if (choice.Ask(call.q, call.ownerWindow)) PrintPages(call, choice.Printer(), margin);
  return true;
}

}  // namespace quarn
