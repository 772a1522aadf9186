// The browser part of a run-time window: creating and fitting its WebBrowser control, its
// keyboard navigation, and the control's navigation events, which become program events.
#include <exdispid.h>
#include <ole2.h>

#include <cstring>

#include "automation.h"
#include "deliver_event.h"
#include "quarn_wnd.h"

namespace quarn {
namespace {

constexpr UINT kRedrawAll = RDW_INVALIDATE | RDW_NOERASE | RDW_ALLCHILDREN | RDW_UPDATENOW;
constexpr long kForwardCommand = 1, kBackCommand = 2;  // CSC_NAVIGATEFORWARD, CSC_NAVIGATEBACK

// Argument `index` of an event, counted in the order of the event's parameters (the
// dispatch holds them last first), with every by-reference variant followed to its value
// (a few steps at most, so that a chain that loops cannot hold the event).
VARIANT* EventArgument(const DISPPARAMS& params, UINT index) {
  if (index >= params.cArgs || !params.rgvarg) return nullptr;
  VARIANT* value = &params.rgvarg[params.cArgs - 1 - index];
  for (int depth = 0; value && V_VT(value) == (VT_VARIANT | VT_BYREF) && depth < 8; ++depth)
    value = V_VARIANTREF(value);
  return value;
}

std::string TextOf(const VARIANT* value) {
  if (!value) return {};
  if (V_VT(value) == VT_BSTR) return NarrowText(V_BSTR(value));
  if (V_VT(value) == (VT_BSTR | VT_BYREF) && V_BSTRREF(value)) return NarrowText(*V_BSTRREF(value));
  return {};
}

long NumberOf(const VARIANT* value) {
  if (!value) return 0;
  VARIANT number;
  VariantInit(&number);
  if (FAILED(VariantChangeType(&number, const_cast<VARIANT*>(value), 0, VT_I4))) return 0;
  return V_I4(&number);
}

IUnknown* ObjectOf(const VARIANT* value) {
  if (!value) return nullptr;
  switch (V_VT(value)) {
    case VT_DISPATCH:
      return V_DISPATCH(value);
    case VT_UNKNOWN:
      return V_UNKNOWN(value);
    case VT_DISPATCH | VT_BYREF:
      return V_DISPATCHREF(value) ? *V_DISPATCHREF(value) : nullptr;
    case VT_UNKNOWN | VT_BYREF:
      return V_UNKNOWNREF(value) ? *V_UNKNOWNREF(value) : nullptr;
  }
  return nullptr;
}

// The bytes of a POST data array, whatever its element type and number of dimensions.
std::string BytesOf(const VARIANT* value) {
  if (!value || !(V_VT(value) & VT_ARRAY)) return {};
  SAFEARRAY* array = (V_VT(value) & VT_BYREF) ? (V_ARRAYREF(value) ? *V_ARRAYREF(value) : nullptr)
                                              : V_ARRAY(value);
  if (!array) return {};
  std::size_t size = SafeArrayGetElemsize(array);
  for (UINT dimension = 1; dimension <= SafeArrayGetDim(array); ++dimension) {
    LONG low = 0, high = -1;
    SafeArrayGetLBound(array, dimension, &low);
    SafeArrayGetUBound(array, dimension, &high);
    size *= high >= low ? static_cast<std::size_t>(high - low + 1) : 0;
  }
  void* data = nullptr;
  if (size == 0 || FAILED(SafeArrayAccessData(array, &data))) return {};
  std::string bytes(static_cast<const char*>(data), size);
  SafeArrayUnaccessData(array);
  return bytes;
}

// The answer to an out-parameter of the event: a VARIANT_BOOL by reference.
void SetCancel(VARIANT* value, bool cancel) {
  VARIANT_BOOL answer = cancel ? VARIANT_TRUE : VARIANT_FALSE;
  if (!value) return;
  if (V_VT(value) == (VT_BOOL | VT_BYREF) && V_BOOLREF(value))
    *V_BOOLREF(value) = answer;
  else if (V_VT(value) == VT_BOOL)
    V_BOOL(value) = answer;
}

// A movable memory block holding a text, freed with its holder.
class TextBlock {
 public:
  explicit TextBlock(const std::string& text) : block_(GlobalAlloc(GHND, text.size() + 1)) {
    if (void* bytes = block_ ? GlobalLock(block_) : nullptr) {
      std::memcpy(bytes, text.c_str(), text.size() + 1);
      GlobalUnlock(block_);
    }
  }
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;
  ~TextBlock() {
    if (block_) GlobalFree(block_);
  }
  HGLOBAL Get() const { return block_; }

 private:
  HGLOBAL block_;
};

// Replaces the content of `document` by the HTML text through its stream persistence;
// nothing when it has none or refuses a new state.
void LoadHtml(IDispatch* document, const std::string& html) {
  auto persist = ComPtr<IDispatch>::Share(document).As<IPersistStreamInit>(IID_IPersistStreamInit);
  if (!persist) return;
  TextBlock block(html);
  ComPtr<IStream> stream;
  if (!block.Get() || FAILED(CreateStreamOnHGlobal(block.Get(), FALSE, stream.Receive()))) return;
  // The block may be larger than asked for: the stream ends with the text.
  ULARGE_INTEGER size;
  size.QuadPart = html.size();
  stream->SetSize(size);
  if (SUCCEEDED(persist->InitNew())) persist->Load(stream.Get());
}

}  // namespace

// The handlers of the control's events, one per DISPID (DWebBrowserEvents2).
const CQuarnWnd::BrowserEventEntry CQuarnWnd::kBrowserEvents[] = {
    {DISPID_NEWWINDOW, &CQuarnWnd::IgnoreBrowserEvent},
    {DISPID_COMMANDSTATECHANGE, &CQuarnWnd::OnCommandStateChange},
    {DISPID_BEFORENAVIGATE2, &CQuarnWnd::OnBeforeNavigate},
    {DISPID_NAVIGATECOMPLETE2, &CQuarnWnd::OnNavigateComplete},
    {DISPID_DOCUMENTCOMPLETE, &CQuarnWnd::OnDocumentComplete},
};

bool CQuarnWnd::OpenBrowser() {
  auto browser = std::make_unique<CWebBrowser>();
  RECT client = {};
  GetClientRect(GetSafeHwnd(), &client);
  if (!browser->Create(nullptr, nullptr, WS_VISIBLE, client, this, 0, this)) return false;
  Browser = std::move(browser);
  return true;
}

void CQuarnWnd::FitBrowser(LPARAM size) {
  if (!Browser) return;
  HWND self = GetSafeHwnd();
  SendMessageA(self, WM_SETREDRAW, FALSE, 0);
  Browser->Move({0, 0, LOWORD(size), HIWORD(size)});
  SendMessageA(self, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(self, nullptr, nullptr, kRedrawAll);
}

void CQuarnWnd::CloseBrowser() { Browser.reset(); }

// Only keys and the mouse go to keyboard navigation, which would dispatch any other message
// itself, after queries that the program would see as events of its own.
bool CQuarnWnd::PreTranslateMessage(MSG* message) {
  if (!Browser) return false;
  UINT m = message->message;
  bool key = m >= WM_KEYFIRST && m <= WM_KEYLAST;
  bool mouse = m >= WM_MOUSEFIRST && m <= WM_MOUSELAST;
  if (key && Browser->TranslateAccelerator(message)) return true;
  return (key || mouse) && IsDialogMessageA(GetSafeHwnd(), message) != FALSE;
}

void CQuarnWnd::OnControlEvent(DISPID event, DISPPARAMS& params) {
  for (const BrowserEventEntry& entry : kBrowserEvents) {
    if (entry.Event != event) continue;
    // The program may close the window during the event: the object stays until it is done.
    KeepAlive alive(*this);
    (this->*entry.Handler)(params);
    return;
  }
}

void CQuarnWnd::DeliverBrowserEvent(UINT message) {
  MSG record = {};
  record.hwnd = GetSafeHwnd();
  record.message = message;
  DeliverEvent(this, record);
}

void CQuarnWnd::IgnoreBrowserEvent(DISPPARAMS&) {}

void CQuarnWnd::OnCommandStateChange(DISPPARAMS& params) {
  long command = NumberOf(EventArgument(params, 0));
  bool enable = NumberOf(EventArgument(params, 1)) != 0;
  if (command == kForwardCommand) CanGoForward = enable;
  if (command == kBackCommand) CanGoBack = enable;
}

// (dispatch, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
void CQuarnWnd::OnBeforeNavigate(DISPPARAMS& params) {
  NavAllowed = true;
  NavPostData = BytesOf(EventArgument(params, 4));
  NavUrl = TextOf(EventArgument(params, 1));
  NavHeaders = TextOf(EventArgument(params, 5));
  DeliverBrowserEvent(kNavigateEvent);
  SetCancel(EventArgument(params, 6), !NavAllowed);
}

// (dispatch, URL)
void CQuarnWnd::OnNavigateComplete(DISPPARAMS& params) {
  NavUrl = TextOf(EventArgument(params, 1));
  DeliverBrowserEvent(kNavigatedEvent);
}

// (dispatch, URL): the text of operation 14 goes into the blank document once the top-level
// document (whose dispatch is the control's Application) has loaded.
void CQuarnWnd::OnDocumentComplete(DISPPARAMS& params) {
  if (!HtmlPending) return;
  HtmlPending = false;
  if (!Browser || PendingHtml.empty()) return;
  ComPtr<IDispatch> application = Browser->Application();
  if (!SameObject(ObjectOf(EventArgument(params, 0)), application.Get())) return;
  ComPtr<IDispatch> document = Browser->Document();
  if (document) LoadHtml(document.Get(), PendingHtml);
}

}  // namespace quarn
