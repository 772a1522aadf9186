// REOLECallback: the OLE callback of a rich edit, which gives the control storage for the
// objects inserted into it.
#pragma once
#include <windows.h>
#include <ole2.h>
#include <richole.h>

#include <memory>

namespace quarn {

class REOLECallback : public IRichEditOleCallback {
 public:
  // A new callback with one reference, the caller's.
  static REOLECallback* Create();

  // The references held now.
  ULONG References() const { return references_; }

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetNewStorage(LPSTORAGE* storage) override;
  STDMETHODIMP GetInPlaceContext(LPOLEINPLACEFRAME*, LPOLEINPLACEUIWINDOW*,
                                 LPOLEINPLACEFRAMEINFO) override;
  STDMETHODIMP ShowContainerUI(BOOL) override;
  STDMETHODIMP QueryInsertObject(LPCLSID, LPSTORAGE, LONG) override;
  STDMETHODIMP DeleteObject(LPOLEOBJECT) override;
  STDMETHODIMP QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL, HGLOBAL) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override;
  STDMETHODIMP GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT*) override;
  STDMETHODIMP GetDragDropEffect(BOOL, DWORD, LPDWORD) override;
  STDMETHODIMP GetContextMenu(WORD, LPOLEOBJECT, CHARRANGE*, HMENU*) override;

  virtual ~REOLECallback() = default;

 private:
  REOLECallback() = default;

  LONG references_ = 1;
  // The object itself while anyone holds a reference: the last Release frees it.
  std::unique_ptr<REOLECallback> self_;
};

// One reference to a COM object, released when the holder goes.
template <class Interface>
class ComReference {
 public:
  explicit ComReference(Interface* object = nullptr) : object_(object) {}
  ComReference(const ComReference&) = delete;
  ComReference& operator=(const ComReference&) = delete;
  ~ComReference() {
    if (object_) object_->Release();
  }
  Interface* Get() const { return object_; }

 private:
  Interface* object_;
};

}  // namespace quarn
