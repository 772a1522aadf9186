// CWnd: one object bound to one system window, with a message table, in the manner of a
// classic Windows class library. The run-time's window, dialog and control classes derive
// from it; nothing here knows the interpreter.
#pragma once
#include <windows.h>

#include <cstddef>
#include <memory>

#include "gdi.h"

// The name of a class at run time, so that code holding a CWnd can tell what it is.
struct CRuntimeClass {
  const char* Name;
  const CRuntimeClass* Base;
};

class CWnd;

// True when `size` bytes at `address` can be read: for records whose address a message
// carries, which a program may post with any number.
bool IsReadableMemory(const void* address, std::size_t size);

// One row of a message table: a message and the member that handles it. A handler returns
// true when it handled the message, with the message's result in `result`; false lets the
// message go on to the base class's table and then to default processing.
using MessageHandler = bool (CWnd::*)(WPARAM wParam, LPARAM lParam, LRESULT& result);
struct MessageEntry {
  UINT Message;
  MessageHandler Handler;
};
struct MessageMap {
  const MessageMap* Base;
  const MessageEntry* Entries;
  std::size_t Count;
};

// A member of a derived class as a row of its table.
template <class Derived>
constexpr MessageEntry OnMessage(UINT message, bool (Derived::*handler)(WPARAM, LPARAM, LRESULT&)) {
  return {message, static_cast<MessageHandler>(handler)};
}

class CWnd {
 public:
  static const CRuntimeClass kRuntimeClass;  // "CWnd"

  CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;
  // Destroys the system window when it still exists: the object owns it.
  virtual ~CWnd();

  virtual const CRuntimeClass* GetRuntimeClass() const { return &kRuntimeClass; }
  bool IsKindOf(const CRuntimeClass* type) const;

  // Creates the system window of a class whose window procedure is StandardWindowProc and
  // binds this object to it at its first message, so that even WM_GETMINMAXINFO, WM_NCCREATE
  // and WM_CREATE reach the object. False when the system refuses the window.
  bool CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                int width, int height, HWND parent, HMENU menuOrId, void* param = nullptr);
  // True when the system window is gone afterwards.
  virtual bool DestroyWindow();

  // Takes over a system window that someone else made (a control): its messages come to this
  // object first, and what the object leaves goes to the window's own procedure. False when
  // the object already has a window or another object owns this one. PreSubclassWindow runs
  // just before, with the object bound (GetSafeHwnd) while the window's messages still go
  // straight to its own procedure.
  bool SubclassWindow(HWND window);
  // The same for the child of `parent` with the control id `id`.
  bool SubclassDlgItem(UINT id, HWND parent);
  // Gives the window back to its own procedure and unbinds the object; the window stays.
  HWND UnsubclassWindow();

  HWND GetSafeHwnd() const { return handle_; }
  // The object bound to a system window, or nullptr for a window no CWnd owns.
  static CWnd* FromHandlePermanent(HWND window);

  // Deletes an object now, or, while one of its window procedures is running (it is being
  // deleted from inside one of its own messages), when the outermost of them has returned,
  // so that no procedure goes on in a deleted object.
  static void Delete(std::unique_ptr<CWnd> object);
  // True while a window procedure of this object, or its creation, runs.
  bool InWindowProc() const { return procedureDepth_ > 0; }

  // Gives the window a font to keep while it shows it: a control wrapper that owns its
  // control's font takes `font` (deleting the one it had) and returns true; a window that
  // keeps no font leaves `font` as it is and returns false.
  virtual bool TakeFont(CFont& /*font*/) { return false; }

  // Keeps the object while code that is none of its window procedures runs a program that
  // may delete it (an event of a hosted control): deleted meanwhile, it goes with the guard.
  class KeepAlive {
   public:
    explicit KeepAlive(CWnd& object) : object_(object) { ++object_.procedureDepth_; }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;
    ~KeepAlive() { LeaveProcedure(&object_); }

   private:
    CWnd& object_;
  };

  // Centres the window: a child in its parent's client area, a top-level window over its
  // owner or, without one, in the screen's work area, and always inside the work area.
  void CenterWindow();

  // The class window procedure of every window class whose windows are CWnd objects.
  static LRESULT CALLBACK StandardWindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam);

  // Every message of the window: the message table, then default processing.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Looks the message up in the tables from this class to the base; WM_COMMAND goes to
  // OnCommand. True when something handled it; `result` changes only then.
  virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // A command of a menu, an accelerator or a control; true when handled.
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
  // A message of this window before it is dispatched; true when it needs no dispatch.
  virtual bool PreTranslateMessage(MSG* message);
  // A message that the parent received about this window (a control): WM_CTLCOLOR* (all
  // seven), WM_DRAWITEM, WM_NOTIFY, and WM_COMMAND from a control. The parent's OnWndMsg offers
  // it here first; true when this object answered it, with the parent's result in `result`.
  virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 protected:
  // After the system window is gone (WM_NCDESTROY). The object stays: whoever made it
  // deletes it.
  virtual void PostNcDestroy() {}
  // Before SubclassWindow takes over a window; GetSafeHwnd() is that window.
  virtual void PreSubclassWindow() {}
  // A loop of the object's own (a modal loop) counts as one of its procedures, so that the
  // object is not freed under it.
  void EnterProcedure() { ++procedureDepth_; }
  // Ends one of the object's procedures; the last one frees an object deleted meanwhile, so
  // the caller must not touch it afterwards.
  static void LeaveProcedure(CWnd* object);
  // A class with messages of its own overrides this with a table whose Base is its base
  // class's kMessages.
  virtual const MessageMap* GetMessageMap() const { return &kMessages; }
  static const MessageMap kMessages;  // none: CWnd leaves everything to default processing

 private:
  void Attach(HWND window);
  void Detach();

  // The child window a parent's message is about, for the messages OnChildNotify receives.
  static HWND ChildOfMessage(UINT message, WPARAM wParam, LPARAM lParam);

  HWND handle_ = nullptr;
  WNDPROC superProcedure_ = nullptr;  // the window's own procedure, for a subclassed window
  int procedureDepth_ = 0;
};
