// The printing commands: a window printed on one page through the print dialog (190), the
// default printer (191), raw printing through the spooler (192 to 195) and the print dialog
// with page range and copies (196).
#include <windows.h>
#include <commdlg.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arguments.h"
#include "bitmap_printer.h"
#include "console.h"
#include "drawing_context.h"
#include "quarn/drawing_commands.h"
#include "raw_printer.h"
#include "system_dialogs.h"
#include "text.h"
#include "window_commands.h"
#include "window_painter.h"

namespace quarn {
namespace {

// Windows are printed through a device context, and raw text through spooler handles that programs
// hold as numbers. PrintDialog owns what the print dialog hands back, whether a window is to be
// printed, the default printer asked for, or a printer chosen with its range and copies. While a
// window prints, its PrintDC holds the printer's context, which must be cleared before the
// PrintDialog that owns it goes. The raw commands turn the number back into a handle and work on
// SystemSpooler.
constexpr DWORD kPrintWindowFlags =
    PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
// Without PD_NOPAGENUMS, so that the user can choose a page range.
constexpr DWORD kPageRangeFlags =
    PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;

// The print dialog's structure, its device mode, device names and printer context freed
// when it goes.
class PrintDialog {
 public:
  PrintDialog(HWND owner, DWORD flags) {
    dialog_.lStructSize = sizeof dialog_;
    dialog_.hwndOwner = owner;
    dialog_.Flags = flags;
  }
  PrintDialog(const PrintDialog&) = delete;
  PrintDialog& operator=(const PrintDialog&) = delete;
  ~PrintDialog() {
    if (dialog_.hDevMode) GlobalFree(dialog_.hDevMode);
    if (dialog_.hDevNames) GlobalFree(dialog_.hDevNames);
    if (dialog_.hDC) DeleteDC(dialog_.hDC);
  }
  PRINTDLGA& Get() { return dialog_; }
  // Runs the dialog (a modal loop that ends when the program stops); false on cancel, on
  // failure, or with no printer context.
  bool Run(Quarn& q) {
    q.StartWindowSystem();
    SystemDialogLoop loop(q);
    // The context is filled in only on request, so flags for Run need PD_RETURNDC. DefaultPrinter
    // asks for none and calls PrintDlgA itself.
    return PrintDlgA(&dialog_) && dialog_.hDC;
  }
  // The chosen printer: its port when that begins with a backslash (a network printer),
  // else its device name.
  std::string PrinterName() const {
    std::string name;
    const auto* names =
        dialog_.hDevNames ? static_cast<const DEVNAMES*>(GlobalLock(dialog_.hDevNames)) : nullptr;
    if (!names) return name;
    const char* base = reinterpret_cast<const char*>(names);
    const char* port = base + names->wOutputOffset;
    // The offsets count characters from the start of the structure, hence the char base. A port
    // such as LPT1: gives the device name instead. The text is copied before the unlock, after
    // which these pointers may no longer hold.
    name = port[0] == '\\' ? port : base + names->wDeviceOffset;
    GlobalUnlock(dialog_.hDevNames);
    return name;
  }
  // The device mode's copies, or `otherwise` without a device mode.
  short Copies(short otherwise) const { return DeviceMode(&DEVMODEA::dmCopies, otherwise); }

 private:
  short DeviceMode(short DEVMODEA::*field, short otherwise) const {
    const auto* mode =
        dialog_.hDevMode ? static_cast<const DEVMODEA*>(GlobalLock(dialog_.hDevMode)) : nullptr;
    if (!mode) return otherwise;
    short value = mode->*field;
    GlobalUnlock(dialog_.hDevMode);
    return value;
  }
  PRINTDLGA dialog_ = {};
};

// Going through uint32 widens with zeros where pointers have 64 bits: -2 becomes 0xFFFFFFFE, with
// no sign bits above it.
HANDLE PrinterHandle(std::int32_t value) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(value)));
}

// A number of 0 gives a null handle and no error; the commands that use it then leave the spooler
// alone.
bool PrinterArgument(Quarn& q, ParsedLine& line, HANDLE& printer) {
  Value value;
  if (!NumberArgument(q, line, 0, value)) return false;
  printer = PrinterHandle(value.Int);
  return true;
}

// A title is cut to MAX_PATH - 1 characters, and the zeroed buffer gives an empty text when there
// is none.
std::string WindowTitle(CQuarnWnd& window) {
  char title[MAX_PATH] = {};
  GetWindowTextA(window.GetSafeHwnd(), title, sizeof title);
  return title;
}

// One page of the window on the printer: a buffered window's back buffer stretched to fit,
// an unbuffered one drawn by its own paint handler at the same uniform scale. False when
// the page failed.
bool PrintPage(CQuarnWnd& window, HDC printer, float scale) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN),
            screenHeight = GetSystemMetrics(SM_CYSCREEN);
  if (StartPage(printer) <= 0) return false;
  if (window.Buffered) {
    SetMapMode(printer, MM_TEXT);
    GBitmapPrinter image;
    image.SetImage(window.BackBuffer.Get(), nullptr);
    image.SetTargetRect(ScaledScreen(scale, screenWidth, screenHeight));
    image.PrintOn(printer);
  } else {
    // The extents below count only in a mapping mode that lets them be set, so the mode comes
    // first. With a 1920 x 1080 screen and a 3840 x 2160 page box, the point (100, 50) lands on
    // printer pixel (200, 100).
    SetMapMode(printer, MM_ANISOTROPIC);
    SetViewportOrgEx(printer, 0, 0, nullptr);
    SetWindowOrgEx(printer, 0, 0, nullptr);
    SetWindowExtEx(printer, screenWidth, screenHeight, nullptr);
    const RECT page = ScaledScreen(scale, screenWidth, screenHeight);
    SetViewportExtEx(printer, page.right, page.bottom, nullptr);
    // The caller must have set PrintDC by now. The handler may close the window, so nothing after
    // this call touches `window`.
    DeliverDrawingEvent(window, WM_PAINT);
  }
  return EndPage(printer) > 0;
}

}  // namespace

bool PrintWindowCommand(Quarn& q, ParsedLine& line) {
  CQuarnWnd* window = nullptr;
  if (!WindowArgument(q, line, 0, window)) return false;
  HWND self = window->GetSafeHwnd();
  PrintDialog dialog(self, kPrintWindowFlags | PD_RETURNDC);
  // The window can be closed while the dialog's loop runs, so it is looked up again before its
  // first use. A cancelled dialog is no error.
  if (!dialog.Run(q) || !q.Windows->IsOpen(window)) return true;
  HDC printer = dialog.Get().hDC;
  window->PrintDC = printer;
  const std::string title = WindowTitle(*window);
  DOCINFOA document = {};
  document.cbSize = sizeof document;
  document.lpszDocName = title.c_str();
  if (StartDocA(printer, &document) > 0) {
    float scale = PrintScale(GetDeviceCaps(printer, HORZRES), GetDeviceCaps(printer, VERTRES),
                             GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    bool printed = PrintPage(*window, printer, scale);
    // The paint handler may have closed the window; a null pointer then keeps the reset of PrintDC
    // below from writing to it.
    if (!IsWindow(self) || !q.Windows->IsOpen(window)) window = nullptr;
    // EndDoc hands the finished job on, while AbortDoc drops one whose page failed.
    if (printed)
      EndDoc(printer);
    else
      AbortDoc(printer);
  }
  if (window) window->PrintDC = nullptr;
  return true;
}

bool DefaultPrinter(Quarn& q, ParsedLine& line) {
  // PD_RETURNDEFAULT shows no dialog and requires hDevMode and hDevNames to be null, as the
  // constructor leaves them.
  PrintDialog dialog(nullptr, kPrintWindowFlags | PD_RETURNDEFAULT);
  q.StartWindowSystem();
  std::string name = PrintDlgA(&dialog.Get()) ? dialog.PrinterName() : std::string();
  return ReturnText(q, line, name.substr(0, StringResultRoom(q)));
}

bool OpenPrinterCommand(Quarn& q, ParsedLine& line) {
  std::string printer, document, dataType;
  // All three texts are read before the printer is opened, so a failing argument leaves no handle
  // behind.
  if (!TextArgument(q, line, 0, printer) || !TextArgument(q, line, 1, document) ||
      !TextArgument(q, line, 2, dataType))
    return false;
  HANDLE handle = OpenRawPrinter(SystemSpooler(), printer, document, dataType);
  return ReturnInt(q, line, static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(handle)));
}

bool ClosePrinterCommand(Quarn& q, ParsedLine& line) {
  HANDLE printer = nullptr;
  if (!PrinterArgument(q, line, printer)) return false;
  CloseRawPrinter(SystemSpooler(), printer);
  return true;
}

bool NewPage(Quarn& q, ParsedLine& line) {
  HANDLE printer = nullptr;
  if (!PrinterArgument(q, line, printer)) return false;
  NewRawPage(SystemSpooler(), printer);
  return true;
}

bool PrinterLine(Quarn& q, ParsedLine& line) {
  HANDLE printer = nullptr;
  if (!PrinterArgument(q, line, printer)) return false;
  std::vector<char> buffer(kPrintBufferSize);
  PrintText text(buffer.data());
  for (int i = 1; i < line.Count; ++i) {
    if (*SkipBlanks(line.Args[i]) == 0) continue;
    Value value;
    // A failing argument returns before the write, so no part of the line reaches the printer.
    if (!q.EvalArg(value, line, i, kAnyType)) return false;
    AppendValue(text, value, q.DecimalPlaces);
  }
  std::string bytes(text.Text(), text.Length());
  // Room is kept for the line feed: a longer text is cut to 32765 bytes and makes 32766 with it.
  if (bytes.size() > kLongestRawLine - 1) bytes.resize(kLongestRawLine - 1);
  bytes += '\n';
  if (printer) SystemSpooler().Write(printer, bytes.data(), static_cast<DWORD>(bytes.size()));
  return true;
}

bool PrintDialogCommand(Quarn& q, ParsedLine& line) {
  constexpr int kArguments = 5, kChoices = 4;
  if (line.Count != kArguments) return true;
  Value owner;
  // An owner that fails to evaluate does not stop the command; its error code is cleared.
  if (!q.EvalArg(owner, line, 0, kAnyType)) q.ErrorCode = 0;
  HWND ownerWindow = q.Failed() ? nullptr : OwnerWindow(q, owner);
  // These four arguments are read as the dialog's starting values and written back afterwards, so
  // each must be a variable. This is checked before the dialog opens.
  for (int i = 1; i < kArguments; ++i)
    if (line.Kinds[i] != kVariableRef) return q.Fail(ERR_WRONG_TYPE), false;
  std::int32_t choices[kChoices] = {};
  if (!NumberArguments(q, line, 1, kChoices, choices)) return false;
  PrintDialog dialog(ownerWindow, kPageRangeFlags | PD_RETURNDC);
  PRINTDLGA& d = dialog.Get();
  // The starting pages are also the limits of what the user may enter. The cast keeps the low 16
  // bits: 70000 becomes 4464.
  d.nFromPage = d.nMinPage = static_cast<WORD>(choices[0]);
  d.nToPage = d.nMaxPage = static_cast<WORD>(choices[1]);
  d.nCopies = static_cast<WORD>(choices[2]);
  // On cancel the result is an empty text and the four variables keep their values.
  if (!dialog.Run(q)) return ReturnText(q, line, "");
  const bool range = (d.Flags & PD_PAGENUMS) != 0;
  // Both pages are -1 unless the user chose a page range.
  const std::int32_t chosen[kChoices] = {range ? d.nFromPage : -1, range ? d.nToPage : -1,
                                         dialog.Copies(static_cast<short>(d.nCopies)),
                                         (d.Flags & PD_COLLATE) ? 1 : 0};
  if (!StoreOutputs(q, line, 1, chosen, kChoices)) return false;
  return ReturnText(q, line, dialog.PrinterName().substr(0, StringResultRoom(q)));
}

}  // namespace quarn
