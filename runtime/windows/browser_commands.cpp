// The browser command (208): its fifteen operations on the WebBrowser control of a window.
#include <string>

#include "arguments.h"
#include "quarn/windows_commands.h"
#include "window_commands.h"

namespace quarn {
namespace {

// Carries out one numbered operation on the WebBrowser control of a window. BrowserOperation
// checks the arguments and that the window has a control, then calls through kOperations, so the
// handlers use window.Browser without testing it. They either call the control or work on window
// fields shared with its event handlers, such as CanGoBack, NavUrl and HtmlPending.
constexpr long kPrintCommand = 6;     // OLECMDID_PRINT
constexpr long kDefaultPrinting = 0;  // OLECMDEXECOPT_DODEFAULT
constexpr int kTextArgument = 2;

using Operation = bool (*)(Quarn& q, ParsedLine& line, CQuarnWnd& window);

// The text of operations 0 and 14; ErrorCode 56 when the line has none.
bool OperationText(Quarn& q, ParsedLine& line, std::string& text) {
  // Arguments 0 and 1 are the window and the operation, so a text needs a Count of at least 3.
  if (line.Count <= kTextArgument) return q.Fail(ERR_WRONG_COUNT), false;
  return TextArgument(q, line, kTextArgument, text);
}

bool Navigate(Quarn& q, ParsedLine& line, CQuarnWnd& window) {
  std::string url;
  if (!OperationText(q, line, url)) return false;
  window.Browser->Navigate(url);
  return true;
}

bool GoHome(Quarn&, ParsedLine&, CQuarnWnd& window) {
  window.Browser->GoHome();
  return true;
}

bool GoBack(Quarn&, ParsedLine&, CQuarnWnd& window) {
  // The flag follows the control's command state events; while it is false the operation does
  // nothing and still succeeds.
  if (window.CanGoBack) window.Browser->GoBack();
  return true;
}

bool GoForward(Quarn&, ParsedLine&, CQuarnWnd& window) {
  if (window.CanGoForward) window.Browser->GoForward();
  return true;
}

bool Refresh(Quarn&, ParsedLine&, CQuarnWnd& window) {
  window.Browser->Refresh();
  return true;
}

bool Stop(Quarn&, ParsedLine&, CQuarnWnd& window) {
  window.Browser->Stop();
  return true;
}

bool Title(Quarn& q, ParsedLine& line, CQuarnWnd& window) {
  return ReturnText(q, line, window.Browser->LocationName());
}

bool CanGoBack(Quarn& q, ParsedLine& line, CQuarnWnd& window) {
  return ReturnInt(q, line, window.CanGoBack ? 1 : 0);
}

bool CanGoForward(Quarn& q, ParsedLine& line, CQuarnWnd& window) {
  return ReturnInt(q, line, window.CanGoForward ? 1 : 0);
}

bool CancelNavigation(Quarn&, ParsedLine&, CQuarnWnd& window) {
  // This counts only while the navigate event is being delivered: OnBeforeNavigate sets the flag
  // to true beforehand and reads it afterwards to answer the control.
  window.NavAllowed = false;
  return true;
}

bool PostData(Quarn& q, ParsedLine& line, CQuarnWnd& window) {
  return ReturnText(q, line, window.NavPostData);
}

bool Headers(Quarn& q, ParsedLine& line, CQuarnWnd& window) {
  return ReturnText(q, line, window.NavHeaders);
}

bool Url(Quarn& q, ParsedLine& line, CQuarnWnd& window) {
  // Set before and after a navigation, so a cancelled one also leaves its address here.
  return ReturnText(q, line, window.NavUrl);
}

bool Print(Quarn&, ParsedLine&, CQuarnWnd& window) {
  window.Browser->ExecWB(kPrintCommand, kDefaultPrinting);
  return true;
}

// The text waits for the blank document; a second call before it has loaded replaces it.
bool LoadHtml(Quarn& q, ParsedLine& line, CQuarnWnd& window) {
  std::string html;
  if (!OperationText(q, line, html)) return false;
  // Text and flag are set before Navigate, because OnDocumentComplete ignores a loaded document
  // unless HtmlPending is set. An empty text just leaves the blank page.
  window.PendingHtml = std::move(html);
  window.HtmlPending = true;
  window.Browser->Navigate("about:blank");
  return true;
}

// The operation number is the index, so the order is fixed: 0 is Navigate, 9 CancelNavigation, 14
// LoadHtml.
const Operation kOperations[] = {Navigate, GoHome,  GoBack,    GoForward,    Refresh,
                                 Stop,     Title,   CanGoBack, CanGoForward, CancelNavigation,
                                 PostData, Headers, Url,       Print,        LoadHtml};

}  // namespace

bool BrowserOperation(Quarn& q, ParsedLine& line) {
  // The count is checked here: without arguments the command does nothing.
  if (line.Count == 0) return true;
  if (line.Count > kTextArgument + 1) return q.Fail(ERR_WRONG_COUNT), false;
  CQuarnWnd* window = nullptr;
  if (!WindowArgument(q, line, 0, window)) return false;
  // Tested before the operation is read, so a window without a control gives this error even when
  // the number is out of range too.
  if (!window->Browser) return q.Fail(ERR_NO_BROWSER), false;
  Value operation;
  if (!NumberArgument(q, line, 1, operation)) return false;
  constexpr int kCount = sizeof kOperations / sizeof kOperations[0];
  // With fifteen entries, 0 to 14 pass; -1 and 15 fail before the table is indexed.
  if (operation.Int < 0 || operation.Int >= kCount) return q.Fail(ERR_OUT_OF_RANGE), false;
  return kOperations[operation.Int](q, line, *window);
}

}  // namespace quarn
