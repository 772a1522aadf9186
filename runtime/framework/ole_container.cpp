// COleControlSite: creating, activating, placing and closing a hosted ActiveX control, the
// COM objects it talks to (its site with the ambient properties, and the event sink), and
// the controls whose closing waits until their event has returned.
#include "ole_container.h"

#include <idispids.h>
#include <olectl.h>

#include <algorithm>
#include <vector>

namespace {

// Control events being handled now, over all hosted controls.
int controlEventDepth = 0;

// What a control left behind when its site went during one of its events.
struct RetiredControl {
  // Outlives the COleControlSite it came from: that destructor moves these members in, so the
  // control stays referenced until this record is destroyed.
  ComPtr<IOleObject> control;
  ComPtr<IConnectionPoint> connection;
  DWORD cookie = 0;
  // The order matters. The sink is disconnected first, so that deactivating and closing raise no
  // more events through this connection. Closing does not save, in keeping with a site whose
  // SaveObject is not implemented, and clearing the client site last makes the control let go of
  // ControlSiteObject.
  ~RetiredControl() {
    if (connection) connection->Unadvise(cookie);
    if (auto inPlace = control.As<IOleInPlaceObject>(IID_IOleInPlaceObject))
      inPlace->InPlaceDeactivate();
    if (control) {
      control->Close(OLECLOSE_NOSAVE);
      control->SetClientSite(nullptr);
    }
  }
};

std::vector<std::unique_ptr<RetiredControl>>& Retired() {
  static std::vector<std::unique_ptr<RetiredControl>> controls;
  return controls;
}

// Reference counting for the COM objects of the container: the last Release frees them.
template <class Self>
class Counted {
 public:
  // The count is a plain integer without interlocking, so references must be taken and dropped on
  // one thread.
  ULONG AddRefCount() { return ++references_; }
  // `left` is copied first because the counter is a member of `self`: once `last` has deleted the
  // object, references_ may no longer be read.
  ULONG ReleaseCount(Self* self) {
    ULONG left = --references_;
    if (left == 0) std::unique_ptr<Self> last(self);
    return left;
  }

 private:
  // Starts at one for the creator's own reference, which Create and Advise hand to a ComPtr
  // through release().
  ULONG references_ = 1;
};

}  // namespace

// The client site, in-place site and in-place frame of one control, and the dispatch of
// its ambient properties. The host window is the frame and the document window at once.
class ControlSiteObject : public IOleClientSite,
                          public IOleInPlaceSite,
                          public IOleInPlaceFrame,
                          public IDispatch {
 public:
  explicit ControlSiteObject(HWND host) : host_(host) {}
  virtual ~ControlSiteObject() = default;
  // The control may hold references to this object after its COleControlSite is gone. From here on
  // GetWindow fails and CanInPlaceActivate declines, instead of handing out the old host window.
  void Detach() { host_ = nullptr, control_ = nullptr; }
  void SetControl(IOleObject* control) { control_ = control; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // IUnknown must come from one fixed base. The class inherits it four times, at different
    // addresses, and COM compares IUnknown pointers to tell whether two interfaces belong to the
    // same object.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
      *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
      *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
      *out = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == IID_IDispatch)
      *out = static_cast<IDispatch*>(this);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return count_.AddRefCount(); }
  STDMETHODIMP_(ULONG) Release() override { return count_.ReleaseCount(this); }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, shared by the in-place site and the frame
  STDMETHODIMP GetWindow(HWND* out) override {
    *out = host_;
    return host_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return host_ ? S_OK : S_FALSE; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // Position and clip are both the host's whole client area, or empty once detached; Create passes
  // the real place to DoVerb and applies it again with Move. A null document window says that it
  // is the same as the frame window.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) override {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer goes out as a reference of its own, which the control releases.
    AddRef();
    *document = nullptr;
    RECT client = {};
    if (host_) GetClientRect(host_, &client);
    *position = *clip = client;
    info->fMDIApp = FALSE;
    info->hwndFrame = host_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  // Grants whatever rectangle the control asks for, by handing it straight back as both position
  // and clip. Share takes a reference of its own for the call, since control_ is not counted.
  STDMETHODIMP OnPosRectChange(LPCRECT area) override {
    if (auto inPlace =
            ComPtr<IOleObject>::Share(control_).As<IOleInPlaceObject>(IID_IOleInPlaceObject))
      inPlace->SetObjectRects(area, area);
    return S_OK;
  }

  // IOleInPlaceUIWindow and IOleInPlaceFrame: no tools, menus or status line to share.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE tells the control that the frame did not use the key, so it goes on handling it
  // itself.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDispatch: the ambient properties. The control runs in user mode, draws no grab handles
  // or hatching, and shows no boxes of its own about script errors.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD kind, DISPPARAMS*, VARIANT* result,
                      EXCEPINFO*, UINT*) override {
    // `kind` is a set of flags, so the property bit is tested rather than compared: a caller that
    // passes DISPATCH_METHOD | DISPATCH_PROPERTYGET (1 | 2 = 3) is answered, while a plain
    // DISPATCH_PROPERTYPUT (4) is turned away.
    if (!(kind & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
    switch (member) {
      case DISPID_AMBIENT_USERMODE:
      case DISPID_AMBIENT_SILENT:
        return Boolean(result, true);
      case DISPID_AMBIENT_SHOWGRABHANDLES:
      case DISPID_AMBIENT_SHOWHATCHING:
      case DISPID_AMBIENT_UIDEAD:
      case DISPID_AMBIENT_MESSAGEREFLECT:
        return Boolean(result, false);
      case DISPID_AMBIENT_LOCALEID:
        V_VT(result) = VT_I4;
        V_I4(result) = static_cast<LONG>(GetUserDefaultLCID());
        return S_OK;
    }
    // Tells the control that this host has no such ambient property, which leaves it to its own
    // default.
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // Automation's true is VARIANT_TRUE, which is -1 and not 1, so a C++ bool must not be stored
  // directly.
  static HRESULT Boolean(VARIANT* result, bool value) {
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  Counted<ControlSiteObject> count_;
  HWND host_;
  IOleObject* control_ = nullptr;  // not counted: the site lives inside the control's life
};

// The dispatch a control calls for each of its events.
class ControlEventSink : public IDispatch {
 public:
  // `handler` is not owned. It must live until Detach, which the destructor of COleControlSite
  // calls.
  ControlEventSink(REFIID events, ControlEventHandler* handler)
      : events_(events), handler_(handler) {}
  virtual ~ControlEventSink() = default;
  void Detach() { handler_ = nullptr; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // A connection point asks the sink for the event interface itself. Such a dispatch interface
    // is called through IDispatch::Invoke, so the same pointer serves for its id as well.
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != events_) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return count_.AddRefCount(); }
  STDMETHODIMP_(ULONG) Release() override { return count_.ReleaseCount(this); }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID event, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    // The handler may disconnect this sink: it stays until the call is done.
    ComPtr<ControlEventSink> keep = ComPtr<ControlEventSink>::Share(this);
    DISPPARAMS none = {};
    // While the depth is above zero, ~COleControlSite puts its control aside instead of closing
    // it. It is a count and not a flag because a handler can cause further events: at depth 2 the
    // inner return leaves 1, and closing still waits.
    ++controlEventDepth;
    // After Detach an event is accepted and dropped. A call without parameters reaches the handler
    // as an empty DISPPARAMS, so that it gets a valid reference.
    if (handler_) handler_->OnControlEvent(event, params ? *params : none);
    --controlEventDepth;
    return S_OK;
  }

 private:
  Counted<ControlEventSink> count_;
  IID events_;
  ControlEventHandler* handler_;
};

std::unique_ptr<COleControlSite> COleControlSite::Create(REFCLSID clsid, HWND host,
                                                         const RECT& area, bool visible) {
  // On each early return below, `site` is destroyed and its destructor closes as much of the
  // control as was set up.
  auto site = std::make_unique<COleControlSite>();
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              site->control_.ReceiveVoid())))
    return nullptr;
  site->site_ = ComPtr<ControlSiteObject>(std::make_unique<ControlSiteObject>(host).release());
  // Set before SetClientSite and DoVerb, during which the control may already call back into the
  // site, for example with OnPosRectChange.
  site->site_->SetControl(site->control_.Get());
  if (FAILED(site->control_->SetClientSite(site->site_.Get()))) return nullptr;
  // No persistence: the control starts from a new state.
  if (auto persist = site->control_.As<IPersistStreamInit>(IID_IPersistStreamInit))
    persist->InitNew();
  RECT place = area;
  if (FAILED(site->control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site->site_.Get(), 0, host,
                                    &place)))
    return nullptr;
  site->automation_ = site->control_.As<IDispatch>(IID_IDispatch);
  // Checked after activation, because an in-place control need not have a window before it.
  if (!site->automation_ || !site->ControlWindow()) return nullptr;
  site->Move(area);
  // Must follow Move, which shows the window whatever `visible` says; in the other order a hidden
  // control would appear.
  ShowWindow(site->ControlWindow(), visible ? SW_SHOW : SW_HIDE);
  return site;
}

// Leaves control_ and site_ empty, so Control() returns the automation object and the destructor
// has nothing to deactivate or close.
std::unique_ptr<COleControlSite> COleControlSite::Drive(IDispatch* automation) {
  auto site = std::make_unique<COleControlSite>();
  site->automation_ = ComPtr<IDispatch>::Share(automation);
  return site;
}

// Handler and host are cut off first, so that calls the control makes while closing reach neither.
// With no event running, `retired` closes the control at the end of this body, while site_ and
// sink_ are still alive as members. During an event it moves to Retired() and waits for
// CloseRetired.
COleControlSite::~COleControlSite() {
  if (sink_) sink_->Detach();
  if (site_) site_->Detach();
  auto retired = std::make_unique<RetiredControl>();
  retired->control = std::move(control_);
  retired->connection = std::move(connection_);
  retired->cookie = cookie_;
  automation_.Reset();
  if (controlEventDepth > 0) Retired().push_back(std::move(retired));
}

void COleControlSite::CloseRetired() {
  // The depth covers the events of every hosted control, so an event of one control also delays
  // the closing of another. Call this again later if an event was running: nothing here repeats
  // the attempt.
  if (controlEventDepth == 0) Retired().clear();
}

// There is room for one connection and one cookie, so call this once for a site. `handler` is kept
// as a plain pointer and must outlive the site.
bool COleControlSite::Advise(REFIID events, ControlEventHandler* handler) {
  auto points = control_.As<IConnectionPointContainer>(IID_IConnectionPointContainer);
  if (!points || FAILED(points->FindConnectionPoint(events, connection_.Receive()))) return false;
  sink_ = ComPtr<ControlEventSink>(std::make_unique<ControlEventSink>(events, handler).release());
  if (SUCCEEDED(connection_->Advise(sink_.Get(), &cookie_))) return true;
  // A connection that is set means a valid cookie_: RetiredControl calls Unadvise whenever it has
  // one, so a refused Advise must leave none.
  connection_.Reset();
  return false;
}

HWND COleControlSite::ControlWindow() const {
  HWND window = nullptr;
  if (auto inPlace = control_.As<IOleInPlaceObject>(IID_IOleInPlaceObject))
    inPlace->GetWindow(&window);
  return window;
}

// `area` is in client coordinates of the host. SetObjectRects tells the control its place and
// clip; SetWindowPos then adds the stacking order and visibility. It takes a size, not corners:
// left 10 and right 110 give a width of 100.
void COleControlSite::Move(const RECT& area) {
  if (auto inPlace = control_.As<IOleInPlaceObject>(IID_IOleInPlaceObject))
    inPlace->SetObjectRects(&area, &area);
  SetWindowPos(ControlWindow(), HWND_TOP, area.left, area.top, area.right - area.left,
               area.bottom - area.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

bool COleControlSite::TranslateAccelerator(MSG* message) {
  auto active = control_.As<IOleInPlaceActiveObject>(IID_IOleInPlaceActiveObject);
  // S_FALSE, the answer for a key not taken, is also a success code, so only a comparison with
  // S_OK tells the two apart.
  return active && active->TranslateAccelerator(message) == S_OK;
}

HRESULT COleControlSite::Invoke(DISPID member, WORD kind, VARIANT* arguments, UINT count,
                                VARIANT* result) {
  if (!automation_) return E_FAIL;
  // The dispatch takes its arguments last first.
  std::vector<VARIANT> reversed(arguments, arguments + count);
  // The VARIANTs are copied bit by bit, so strings and objects in them still belong to the caller,
  // and nothing is cleared here.
  std::reverse(reversed.begin(), reversed.end());
  // A property put must name its new value with DISPID_PROPERTYPUT, and named arguments come first
  // in the array. The caller passes the value last: (index, value) is reversed to (value, index),
  // with a count of 2 and 1 named.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(),
                       kind == DISPATCH_PROPERTYPUT ? &named : nullptr, count,
                       kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
  // Overwrites without freeing, so `result` must not hold a string or object that still needs
  // clearing.
  if (result) VariantInit(result);
  return automation_->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, kind, &params, result, nullptr,
                             nullptr);
}
