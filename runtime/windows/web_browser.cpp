// CWebBrowser: hosting the WebBrowser control in a run-time window and its automation calls
// by DISPID.
#include "web_browser.h"

#include <exdisp.h>

#include "automation.h"

namespace quarn {
namespace {

// {8856F961-340A-11D0-A96B-00C04FD705A2}
const CLSID kWebBrowserClass = {
    0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};

// A VARIANT* parameter of an automation call.
VARIANT ByReference(Variant& target) {
  // The result only points at `target` and owns nothing: `target` must outlive the call that uses
  // it, and the result needs no clearing.
  VARIANT reference;
  VariantInit(&reference);
  V_VT(&reference) = VT_VARIANT | VT_BYREF;
  V_VARIANTREF(&reference) = target.Ptr();
  return reference;
}

VARIANT Long(long value) {
  VARIANT number;
  VariantInit(&number);
  V_VT(&number) = VT_I4;
  V_I4(&number) = value;
  return number;
}

}  // namespace

const CRuntimeClass CWebBrowser::kRuntimeClass = {"CWebBrowser", &CWnd::kRuntimeClass};

// One object hosts at most one control: a second call, or a call after Drive has set a site,
// returns false and leaves the existing site alone. The result of Advise is not looked at, so true
// does not promise events.
bool CWebBrowser::Create(const char*, const char*, DWORD style, const RECT& area, CWnd* parent,
                         UINT, ControlEventHandler* events) {
  if (site_ || !parent || !parent->GetSafeHwnd()) return false;
  site_ = COleControlSite::Create(kWebBrowserClass, parent->GetSafeHwnd(), area,
                                  (style & WS_VISIBLE) != 0);
  if (site_ && events) site_->Advise(DIID_DWebBrowserEvents2, events);
  return site_ != nullptr;
}

void CWebBrowser::Move(const RECT& area) {
  if (site_) site_->Move(area);
}

void CWebBrowser::Call(DISPID method) {
  if (site_) site_->Invoke(method, DISPATCH_METHOD, nullptr, 0, nullptr);
}

// The arguments stand in the order URL, flags, frame, post data, headers; the last four refer to
// empty variants.
void CWebBrowser::Navigate(const std::string& url) {
  if (!site_) return;
  Bstr address(WideText(url));
  Variant flags, frame, postData, headers;
  VARIANT arguments[5];
  VariantInit(&arguments[0]);
  V_VT(&arguments[0]) = VT_BSTR;
  // The argument borrows the string from `address`, which frees it. Clearing the array as well
  // would free it twice.
  V_BSTR(&arguments[0]) = address.Get();
  arguments[1] = ByReference(flags);
  arguments[2] = ByReference(frame);
  arguments[3] = ByReference(postData);
  arguments[4] = ByReference(headers);
  site_->Invoke(kNavigate, DISPATCH_METHOD, arguments, 5, nullptr);
}

void CWebBrowser::ExecWB(long command, long option) {
  if (!site_) return;
  Variant in, out;
  VARIANT arguments[] = {Long(command), Long(option), ByReference(in), ByReference(out)};
  site_->Invoke(kExecWB, DISPATCH_METHOD, arguments, 4, nullptr);
}

// An object property may arrive as VT_DISPATCH or VT_UNKNOWN; both go through IUnknown and are
// asked for IDispatch. A failed call or a value of another type gives an empty pointer.
ComPtr<IDispatch> CWebBrowser::DispatchProperty(DISPID property) {
  Variant result;
  if (!site_ || FAILED(site_->Invoke(property, DISPATCH_PROPERTYGET, nullptr, 0, result.Ptr())))
    return {};
  VARIANT& value = result.Get();
  if (V_VT(&value) != VT_DISPATCH && V_VT(&value) != VT_UNKNOWN) return {};
  IUnknown* object = V_VT(&value) == VT_DISPATCH ? V_DISPATCH(&value) : V_UNKNOWN(&value);
  return ComPtr<IUnknown>::Share(object).As<IDispatch>(IID_IDispatch);
}

std::string CWebBrowser::LocationName() {
  Variant result;
  if (!site_ ||
      FAILED(site_->Invoke(kLocationName, DISPATCH_PROPERTYGET, nullptr, 0, result.Ptr())))
    return {};
  // The text is converted while `result` still holds the string; a value that is not a string
  // gives empty text.
  return V_VT(&result.Get()) == VT_BSTR ? NarrowText(V_BSTR(&result.Get())) : std::string();
}

}  // namespace quarn
