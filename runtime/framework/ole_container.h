// COleControlSite: an ActiveX control hosted in place in a window of ours, in the manner of a
// classic class library's control container: its client site, in-place site and frame, the
// ambient properties it asks for, and a sink for one of its event interfaces.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <memory>

#include "com_ptr.h"

// What the owner of a hosted control learns of the control's events.
class ControlEventHandler {
 public:
  virtual ~ControlEventHandler() = default;
  virtual void OnControlEvent(DISPID event, DISPPARAMS& params) = 0;
};

class ControlSiteObject;
class ControlEventSink;

class COleControlSite {
 public:
  // Creates the control of `clsid` with no persistence (a new state) and activates it in
  // place in `host` over `area`, shown when `visible`; null when any step fails.
  static std::unique_ptr<COleControlSite> Create(REFCLSID clsid, HWND host, const RECT& area,
                                                 bool visible);
  // A site that only drives an automation object made elsewhere: no window, no activation,
  // no events. For a control that runs out of this container (or a stand-in for one).
  static std::unique_ptr<COleControlSite> Drive(IDispatch* automation);
  COleControlSite() = default;  // empty: Create and Drive make working sites
  COleControlSite(const COleControlSite&) = delete;
  COleControlSite& operator=(const COleControlSite&) = delete;
  // Disconnects the events, deactivates, closes and releases the control. While a control
  // event is being handled the control is still using itself: then that happens at the next
  // CloseRetired, after the event has returned to the control.
  ~COleControlSite();

  // Events of the interface `events` reach `handler` until the site goes.
  bool Advise(REFIID events, ControlEventHandler* handler);

  HWND ControlWindow() const;
  // Places the control over `area` of the host, on top of its siblings, and shows it.
  void Move(const RECT& area);
  // A keyboard message for the control's own accelerators; true when it took it.
  bool TranslateAccelerator(MSG* message);

  // One automation call by DISPID; `arguments` in the order of the call's parameters.
  HRESULT Invoke(DISPID member, WORD kind, VARIANT* arguments, UINT count, VARIANT* result);
  // The control's object: what else may connect to its events.
  IUnknown* Control() const {
    return control_ ? static_cast<IUnknown*>(control_.Get()) : automation_.Get();
  }

  // Closes the controls whose site went while one of their events ran, unless an event is
  // running still.
  static void CloseRetired();

 private:
  ComPtr<IOleObject> control_;
  ComPtr<IDispatch> automation_;
  ComPtr<ControlSiteObject> site_;
  ComPtr<ControlEventSink> sink_;
  ComPtr<IConnectionPoint> connection_;
  DWORD cookie_ = 0;
};
