// CQuarnWnd: a run-time window, the object a WINDOW variable holds. Its window procedure
// hands every message to the program's handler subroutine before the class library and the
// default window procedure see it.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control_factory.h"
#include "gdi.h"
#include "ole_container.h"
#include "quarn.h"
#include "web_browser.h"
#include "window_drawing.h"
#include "wnd.h"

namespace quarn {

// A menu the window owns, destroyed with it unless the system destroyed it with the window.
class OwnedMenu {
 public:
  OwnedMenu() = default;
  OwnedMenu(const OwnedMenu&) = delete;
  OwnedMenu& operator=(const OwnedMenu&) = delete;
  ~OwnedMenu() {
    if (menu_ && IsMenu(menu_)) DestroyMenu(menu_);
  }
  void Reset(HMENU menu) { menu_ = menu; }
  HMENU Get() const { return menu_; }

 private:
  HMENU menu_ = nullptr;
};

// A system window of a system class (an MDI client), destroyed with its owner.
class OwnedWindow {
 public:
  OwnedWindow() = default;
  OwnedWindow(const OwnedWindow&) = delete;
  OwnedWindow& operator=(const OwnedWindow&) = delete;
  ~OwnedWindow() {
    if (window_ && IsWindow(window_)) ::DestroyWindow(window_);
  }
  void Reset(HWND window) { window_ = window; }
  HWND Get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

class CQuarnWnd : public CWnd, public ControlEventHandler {
 public:
  static const CRuntimeClass kRuntimeClass;  // "CQuarnWnd"
  const CRuntimeClass* GetRuntimeClass() const override { return &kRuntimeClass; }

  std::string Handler;      // the subroutine that receives this window's events
  Quarn* Engine = nullptr;  // null: no events are delivered
  HCURSOR Cursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  // The DirectX screen, 3D scene, sprites and tiles of a window with a screen. Their
  // subsystems give them behaviour.
  void* DxScreen = nullptr;
  void* Scene3D = nullptr;
  void* SpriteList = nullptr;
  void* TileMap = nullptr;
  void* TileSet = nullptr;
  std::unique_ptr<CWebBrowser> Browser;  // the control filling a browser window
  bool CanGoBack = false, CanGoForward = false;
  std::string NavUrl, NavHeaders, NavPostData;
  bool NavAllowed = true;
  bool HtmlPending = false;
  std::string PendingHtml;
  CWnd* StatusBar = nullptr;  // the last status bar made in an MDI frame
  bool Active = false;        // active and not minimised
  bool DialogKeys = false;    // the wait passes its messages through dialog navigation
  // The drawing state: the contexts that replace the window's while it is printed, while its
  // erase event runs and while a program holds it, and the GDI state drawing commands select.
  // The drawing layer makes the font, the pen and the back buffer when the window is created.
  HDC PrintDC = nullptr, EventDC = nullptr, HeldDC = nullptr;
  unsigned HoldCount = 0;
  COLORREF BackColor = GetSysColor(COLOR_WINDOW);
  CFont DrawFont;
  CPen DrawPen;
  COLORREF TextBackColor = RGB(255, 255, 255);
  POINT CurrentPos = {0, 0};
  int BackMode = OPAQUE;
  int RasterOp = R2_COPYPEN;
  int PenStyle = PS_SOLID;
  int PenWidth = 1;
  CBitmap BackBuffer;
  bool Buffered = true;
  // Fonts given to children that keep none of their own (no wrapper), by program id.
  std::map<int, CFont> ChildFonts;
  // The drawing layer's handling of this window's messages (set when the object is made),
  // and its own part of the window, which goes first when the window object is deleted.
  WindowDrawing* Drawing = nullptr;
  std::unique_ptr<WindowCanvas> Canvas;
  std::vector<std::unique_ptr<CWnd>> Controls;

  // An MDI frame's client window, else the window itself.
  HWND ClientWnd() const { return mdiClient_.Get() ? mdiClient_.Get() : GetSafeHwnd(); }
  bool IsMdiFrame() const { return mdiClient_.Get() != nullptr; }
  // Opened as an MDI child: its parent is the MDI client of a run-time frame.
  bool IsMdiChild() const;
  // Makes the "&Window" menu and the MDI client of a frame, shown with `show`.
  void MakeMdiClient(int show);
  // Moves the MDI client beside the toolbars and status bars; true when there was one.
  bool LayoutBars();

  // The browser part (browser_window.cpp): the control over the client area, fitted to a
  // new client size (WM_SIZE's lParam), closed when the window goes; its keys and events.
  bool OpenBrowser();
  void FitBrowser(LPARAM size);
  void CloseBrowser();
  bool PreTranslateMessage(MSG* message) override;
  void OnControlEvent(DISPID event, DISPPARAMS& params) override;
  // Makes a control of `kind` in the window, owned by `object`, which takes it over: `style`
  // gets the kind's added styles, `box` is in pixels of the client area. The object, now in
  // Controls, or nullptr (and the object is dropped) when the system refuses the control.
  CControlWnd* CreateControl(std::unique_ptr<CControlWnd> object, ControlKind kind,
                             const std::string& title, DWORD style, const RECT& box, UINT systemId);
  // Appends a control's object to Controls; in an MDI frame the client is fitted between its
  // bars again.
  void AttachControl(std::unique_ptr<CWnd> control);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  bool DestroyWindow() override;

 protected:
  const MessageMap* GetMessageMap() const override { return &kMessages; }

 private:
  bool OnCreate(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnPaint(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnEraseBackground(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnClose(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnSetCursor(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnLeftButtonDown(WPARAM wParam, LPARAM lParam, LRESULT& result);
  LRESULT DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam);

  struct BrowserEventEntry {
    DISPID Event;
    void (CQuarnWnd::*Handler)(DISPPARAMS& params);
  };
  static const BrowserEventEntry kBrowserEvents[];
  void DeliverBrowserEvent(UINT message);
  void IgnoreBrowserEvent(DISPPARAMS& params);
  void OnCommandStateChange(DISPPARAMS& params);
  void OnBeforeNavigate(DISPPARAMS& params);
  void OnNavigateComplete(DISPPARAMS& params);
  void OnDocumentComplete(DISPPARAMS& params);

  static const MessageEntry kEntries[];
  static const MessageMap kMessages;
  OwnedWindow mdiClient_;
  OwnedMenu menuBar_;
  bool destroying_ = false;  // from WM_DESTROY on: the system window is going
};

}  // namespace quarn
