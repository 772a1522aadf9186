// CWebBrowser: the system's WebBrowser control in a run-time window, and its automation
// calls. The window that hosts it keeps the browser state and receives its events.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "com_ptr.h"
#include "ole_container.h"
#include "wnd.h"

namespace quarn {

class CWebBrowser : public CWnd {
 public:
  static const CRuntimeClass kRuntimeClass;  // "CWebBrowser"
  const CRuntimeClass* GetRuntimeClass() const override { return &kRuntimeClass; }

  // Creates the control in place of a window of a class: visible with WS_VISIBLE, over
  // `area` of `parent`, whose `events` receive the control's navigation events. The class
  // and window names and the id are kept for the manner of window creation; the control
  // has neither. False when the system has no such control or it cannot be hosted.
  bool Create(const char* className, const char* windowName, DWORD style, const RECT& area,
              CWnd* parent, UINT id, ControlEventHandler* events);

  // Drives an automation object made elsewhere in place of a control of its own.
  void Drive(IDispatch* automation) { site_ = COleControlSite::Drive(automation); }
  IUnknown* Control() const { return site_ ? site_->Control() : nullptr; }

  HWND ControlWindow() const { return site_ ? site_->ControlWindow() : nullptr; }
  void Move(const RECT& area);
  bool TranslateAccelerator(MSG* message) { return site_ && site_->TranslateAccelerator(message); }

  // The automation calls. A call that fails does nothing and gives nothing.
  void GoBack() { Call(kGoBack); }
  void GoForward() { Call(kGoForward); }
  void GoHome() { Call(kGoHome); }
  void Refresh() { Call(kRefresh); }
  void Stop() { Call(kStop); }
  void Navigate(const std::string& url);
  void ExecWB(long command, long option);
  ComPtr<IDispatch> Application() { return DispatchProperty(kApplication); }
  ComPtr<IDispatch> Document() { return DispatchProperty(kDocument); }
  std::string LocationName();

  static constexpr DISPID kGoBack = 100, kGoForward = 101, kGoHome = 102, kNavigate = 104,
                          kRefresh = -550 /* DISPID_REFRESH */, kStop = 106, kApplication = 200,
                          kDocument = 203, kLocationName = 210, kExecWB = 502;

 private:
  void Call(DISPID method);
  ComPtr<IDispatch> DispatchProperty(DISPID property);

  std::unique_ptr<COleControlSite> site_;
};

}  // namespace quarn
