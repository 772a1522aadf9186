// REOLECallback: reference counting, the interfaces it answers for, and storage on memory
// for the objects a rich edit takes; every other request is left to the control.
#include "reole_callback.h"

namespace quarn {

// Gives a rich edit storage for embedded objects and manages its own lifetime by COM reference
// counting. Create stores the object in its own self_ and returns it with one reference, which the
// caller must release. QueryInterface and AddRef add references, and the Release that reaches zero
// destroys the object. Apart from GetNewStorage and QueryInsertObject, the callback requests
// answer E_NOTIMPL.
REOLECallback* REOLECallback::Create() {
  std::unique_ptr<REOLECallback> object(new REOLECallback);  // private constructor
  REOLECallback* callback = object.get();
  callback->self_ = std::move(object);
  return callback;
}

STDMETHODIMP REOLECallback::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IRichEditOleCallback)) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IRichEditOleCallback*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) REOLECallback::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

STDMETHODIMP_(ULONG) REOLECallback::Release() {
  LONG left = InterlockedDecrement(&references_);
  if (left == 0) {
    // Moving self_ out first leaves the member empty while the destructor runs, so the object is
    // deleted once. The count returned below is a local because no member may be read after this
    // block.
    std::unique_ptr<REOLECallback> gone = std::move(self_);
  }
  return static_cast<ULONG>(left);
}

STDMETHODIMP REOLECallback::GetNewStorage(LPSTORAGE* storage) {
  if (!storage) return E_POINTER;
  *storage = nullptr;
  ILockBytes* bytes = nullptr;
  // The null handle makes the call allocate the memory itself, and TRUE frees that memory with the
  // last reference to the bytes.
  HRESULT made = CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
  if (FAILED(made)) return made;
  made = StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0,
                                      storage);
  bytes->Release();  // a storage holds the bytes it lives on
  return made;
}

STDMETHODIMP REOLECallback::GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                              LPOLEINPLACEFRAMEINFO) {
  return E_NOTIMPL;
}
STDMETHODIMP REOLECallback::ShowContainerUI(BOOL) { return E_NOTIMPL; }
// S_OK lets the insertion go ahead.
STDMETHODIMP REOLECallback::QueryInsertObject(LPCLSID, LPSTORAGE, LONG) { return S_OK; }
STDMETHODIMP REOLECallback::DeleteObject(LPOLEOBJECT) { return E_NOTIMPL; }
STDMETHODIMP REOLECallback::QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) {
  return E_NOTIMPL;
}
STDMETHODIMP REOLECallback::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
STDMETHODIMP REOLECallback::GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) { return E_NOTIMPL; }
STDMETHODIMP REOLECallback::GetDragDropEffect(BOOL, DWORD, LPDWORD) { return E_NOTIMPL; }
STDMETHODIMP REOLECallback::GetContextMenu(WORD, LPOLEOBJECT, CHARRANGE*, HMENU*) {
  return E_NOTIMPL;
}

}  // namespace quarn
