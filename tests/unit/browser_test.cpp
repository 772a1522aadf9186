// The browser window's event sink and navigation, under Wine: events built as the control
// builds them (every argument by reference) reach the program through the real sink, with
// stand-ins for the control and its document; and real navigations to a page served on
// 127.0.0.1, watched through a second connection to the control's events.
#include <winsock2.h>
#include <windows.h>
#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "automation.h"
#include "library_fixture.h"
#include "quarn/command_codes.h"
#include "quarn_wnd.h"
#include "test_window.h"

namespace quarn {
namespace {

// ---------------------------------------------------------------------------------------
// The program: a browser window whose handler keeps what each event showed it.

std::string IfEvent(int message, const std::string& statement) {
  return Cmd(CMD_IF) + " " + Const(0) + "=" + std::to_string(message) + " " + Cmd(CMD_THEN) + " " +
         statement;
}

std::string Browser(int operation) {
  return Cmd(CMD_BROWSER) + "(w," + std::to_string(operation) + ")";
}

const std::vector<std::string> kBrowserProgram = {
    Cmd(CMD_DIM) + " w : WINDOW",
    Cmd(CMD_DIM) + " done, cancel, count, p1, p2, urlLength, completed : INT",
    Cmd(CMD_DIM) + " url, post, head, completedUrl : STRING",
    Cmd(CMD_OPENWINDOW) + " w,10,10,300,200,256,0,\"sink\",ev",
    Cmd(CMD_WAITUNTIL) + " done",
    Cmd(CMD_END),
    Cmd(CMD_DEFLABEL) + " ev",
    IfEvent(0x800D, "count=count+1"),
    IfEvent(0x800D, "url=" + Browser(12)),
    IfEvent(0x800D, "urlLength=" + Cmd(CMD_LEN) + "(" + Browser(12) + ")"),
    IfEvent(0x800D, "post=" + Browser(10)),
    IfEvent(0x800D, "head=" + Browser(11)),
    IfEvent(0x800D, "p1=" + Const(1)),
    IfEvent(0x800D, "p2=" + Const(2)),
    Cmd(CMD_IF) + " cancel=1 " + Cmd(CMD_THEN) + " " + Cmd(CMD_BROWSER) + " w,9",
    IfEvent(0x800E, "completed=completed+1"),
    IfEvent(0x800E, "completedUrl=" + Browser(12)),
    Cmd(CMD_RETURN),
};

// What a test does while the program waits, with the window open.
Quarn* engine = nullptr;
std::function<void(CQuarnWnd&)> step;
constexpr UINT kStep = WM_USER + 1;
constexpr UINT_PTR kGiveUp = 1;

void SetNumber(const char* name, std::int32_t value) {
  Variable* v = engine->FindVariable(name);
  if (v && v->Data) WriteCell(v->Data, static_cast<std::uint32_t>(value));
}

CQuarnWnd* ProgramWindow() {
  Variable* w = engine->FindVariable("w");
  return w && w->Data ? CellPointer<CQuarnWnd>(w->Data) : nullptr;
}

LRESULT CALLBACK StepWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kGiveUp) {
    KillTimer(window, kGiveUp);
    SetNumber("done", 1);
    return 0;
  }
  if (message != kStep) return DefWindowProcA(window, message, wParam, lParam);
  CQuarnWnd* browserWindow = ProgramWindow();
  if (browserWindow && step) step(*browserWindow);
  return 0;
}

// BROWSER(w, operation[, "text"]) run from inside a step, as the program would.
double Operation(int operation, const std::string& text = std::string()) {
  std::string call = Cmd(CMD_BROWSER) + "(w," + std::to_string(operation);
  if (!text.empty()) call += ",\"" + text + "\"";
  return engine->EvalExpression((call + ")").c_str());
}

class BrowserTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    engine = &q;
    ASSERT_NE(steps_.Handle(), nullptr);
  }
  void TearDown() override { step = nullptr; }

  // Runs the program; `body` runs once in its wait. Unless `waitMs` is given, the program
  // ends right after it; else when a step sets done or the time is up.
  void RunWithStep(std::function<void(CQuarnWnd&)> body, UINT waitMs = 0) {
    step = [body, waitMs, this](CQuarnWnd& window) {
      body(window);
      if (waitMs == 0)
        SetNumber("done", 1);
      else
        SetTimer(steps_.Handle(), kGiveUp, waitMs, nullptr);
    };
    PostMessageA(steps_.Handle(), kStep, 0, 0);
    RunClean(Program(kBrowserProgram));
  }

  TestWindow steps_{"QuarnBrowserSteps", StepWindowProc};
};

// ---------------------------------------------------------------------------------------
// Event arguments as the control passes them: each one a VARIANT by reference.

class EventArguments {
 public:
  // Arguments in the order of the event's parameters; stored last first, as IDispatch has it.
  DISPPARAMS Params() {
    reversed_.assign(slots_.rbegin(), slots_.rend());
    return {reversed_.data(), nullptr, static_cast<UINT>(reversed_.size()), 0};
  }
  void Dispatch(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_DISPATCH;
    V_DISPATCH(&v) = object;
    slots_.push_back(v);
  }
  // A VARIANT* argument whose value is `inner`.
  void ByReference(const VARIANT& inner) {
    values_.push_back(std::make_unique<VARIANT>(inner));
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&v) = values_.back().get();
    slots_.push_back(v);
  }
  void Text(const std::string& text) {
    texts_.push_back(std::make_unique<Bstr>(WideText(text)));
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = texts_.back()->Get();
    ByReference(v);
  }
  void Number(long number, VARTYPE type = VT_I4) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = number;
    if (type == VT_BOOL) V_VT(&v) = VT_BOOL, V_BOOL(&v) = number ? VARIANT_TRUE : VARIANT_FALSE;
    slots_.push_back(v);
  }
  // POST data as the control gives it: a variant by reference holding, by reference again,
  // an array of `elementType` over the bytes.
  void Array(const std::string& bytes, VARTYPE elementType = VT_UI1, ULONG elementSize = 1) {
    array_ = SafeArrayCreateVector(elementType, 0, static_cast<ULONG>(bytes.size() / elementSize));
    void* data = nullptr;
    SafeArrayAccessData(array_, &data);
    std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array_);
    VARIANT inner;
    VariantInit(&inner);
    V_VT(&inner) = VT_ARRAY | elementType;
    V_ARRAY(&inner) = array_;
    values_.push_back(std::make_unique<VARIANT>(inner));
    VARIANT middle;
    VariantInit(&middle);
    V_VT(&middle) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&middle) = values_.back().get();
    ByReference(middle);
  }
  void Empty() {
    VARIANT v;
    VariantInit(&v);
    ByReference(v);
  }
  void CancelSlot() {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BOOL | VT_BYREF;
    V_BOOLREF(&v) = &cancel_;
    slots_.push_back(v);
  }
  VARIANT_BOOL cancel_ = 12345;
  ~EventArguments() {
    if (array_) SafeArrayDestroy(array_);
  }

 private:
  std::vector<VARIANT> slots_, reversed_;
  std::vector<std::unique_ptr<VARIANT>> values_;
  std::vector<std::unique_ptr<Bstr>> texts_;
  SAFEARRAY* array_ = nullptr;
};

void BeforeNavigate(CQuarnWnd& window, EventArguments& a, const std::string& url,
                    const std::string& headers, const std::string* post) {
  a.Dispatch(nullptr);
  a.Text(url);
  a.Number(0);
  a.Text("");
  if (post)
    a.Array(*post);
  else
    a.Empty();
  a.Text(headers);
  a.CancelSlot();
  DISPPARAMS params = a.Params();
  window.OnControlEvent(DISPID_BEFORENAVIGATE2, params);
}

// ---------------------------------------------------------------------------------------
// Stand-ins for the control and its document.

// A COM object of the test's own: its life is the test's, so counting changes nothing.
template <class... Interfaces>
class Fake : public Interfaces... {
 public:
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
};

// A document that records what its stream persistence was asked to do.
class FakeDocument : public Fake<IDispatch, IPersistStreamInit> {
 public:
  bool persists = true, initFails = false;
  std::vector<std::string> calls;
  std::string loaded;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    if (iid == IID_IPersistStreamInit && persists) *out = static_cast<IPersistStreamInit*>(this);
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP InitNew() override {
    calls.push_back("InitNew");
    return initFails ? E_FAIL : S_OK;
  }
  STDMETHODIMP Load(IStream* stream) override {
    calls.push_back("Load");
    char buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
      loaded.append(buffer, read);
    return S_OK;
  }
};

// A control whose Application is itself and whose Document is the fake document; it
// records the DISPIDs invoked on it.
class FakeControl : public Fake<IDispatch> {
 public:
  explicit FakeControl(FakeDocument* document) : document_(document) {}
  std::vector<DISPID> invoked;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = (iid == IID_IUnknown || iid == IID_IDispatch) ? static_cast<IDispatch*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    invoked.push_back(member);
    if (member != CWebBrowser::kApplication && member != CWebBrowser::kDocument) return S_OK;
    if (!result) return E_INVALIDARG;
    V_VT(result) = VT_DISPATCH;
    V_DISPATCH(result) = member == CWebBrowser::kApplication ? static_cast<IDispatch*>(this)
                                                             : static_cast<IDispatch*>(document_);
    return S_OK;
  }

 private:
  FakeDocument* document_;
};

void DocumentComplete(CQuarnWnd& window, IDispatch* from) {
  EventArguments a;
  a.Dispatch(from);
  a.Text("about:blank");
  DISPPARAMS params = a.Params();
  window.OnControlEvent(DISPID_DOCUMENTCOMPLETE, params);
}

// ---------------------------------------------------------------------------------------
// Through the sink

TEST_F(BrowserTest, BeforeNavigateGivesItsTextsToTheHandlerAndKeepsThem) {
  const std::string post = "a=1&b=2";
  VARIANT_BOOL cancel = 0;
  RunWithStep([&](CQuarnWnd& window) {
    EventArguments a;
    BeforeNavigate(window, a, "http://127.0.0.1/form", "Content-Type: text/plain\r\n", &post);
    cancel = a.cancel_;
  });
  EXPECT_EQ(NumberOf("count"), 1);
  EXPECT_EQ(TextOf("url"), "http://127.0.0.1/form");
  EXPECT_EQ(TextOf("post"), "a=1&b=2");
  EXPECT_EQ(TextOf("head"), "Content-Type: text/plain\r\n");
  EXPECT_EQ(NumberOf("p1"), 0);
  EXPECT_EQ(NumberOf("p2"), 0);
  EXPECT_EQ(cancel, VARIANT_FALSE);
}

TEST_F(BrowserTest, OperationNineDuringTheEventCancelsThatNavigationOnly) {
  std::vector<VARIANT_BOOL> answers;
  RunWithStep([&](CQuarnWnd& window) {
    SetNumber("cancel", 1);
    EventArguments first;
    BeforeNavigate(window, first, "file:///C:/one.html", "", nullptr);
    SetNumber("cancel", 0);
    EventArguments second;
    BeforeNavigate(window, second, "file:///C:/two.html", "", nullptr);
    answers = {first.cancel_, second.cancel_};
  });
  EXPECT_EQ(answers, (std::vector<VARIANT_BOOL>{VARIANT_TRUE, VARIANT_FALSE}));
  EXPECT_EQ(NumberOf("count"), 2);
}

TEST_F(BrowserTest, TextsAreKeptWholeAndResultsCutToTheResultRoom) {
  const std::string longUrl = "http://127.0.0.1/" + std::string(70000, 'u');
  // A POST array of 16-bit elements is copied over its whole size, zero bytes and all.
  const std::string wide("x\0y\0z\0", 6);
  std::string kept, keptPost;
  RunWithStep([&](CQuarnWnd& window) {
    EventArguments a;
    a.Dispatch(nullptr);
    a.Text(longUrl);
    a.Number(0);
    a.Text("");
    a.Array(wide, VT_I2, 2);
    a.Text("");
    a.CancelSlot();
    DISPPARAMS params = a.Params();
    window.OnControlEvent(DISPID_BEFORENAVIGATE2, params);
    kept = window.NavUrl;
    keptPost = window.NavPostData;
  });
  EXPECT_EQ(kept, longUrl);
  EXPECT_EQ(keptPost, wide);
  EXPECT_EQ(NumberOf("urlLength"), 65535);
  EXPECT_EQ(TextOf("post"), "x");  // a text ends at its first zero byte
}

TEST_F(BrowserTest, CommandStateChangeSetsWhatOperationsSevenAndEightGive) {
  struct Change {
    long command;
    bool enable;
    double back, forward;
  };
  const Change changes[] = {
      {1, true, 0, 1},    // forward
      {2, true, 1, 1},    // back
      {-1, false, 1, 1},  // the other commands change nothing
      {1, false, 1, 0},  {2, false, 0, 0},
  };
  RunWithStep([&](CQuarnWnd& window) {
    for (const Change& c : changes) {
      EventArguments a;
      a.Number(c.command);
      a.Number(c.enable, VT_BOOL);
      DISPPARAMS params = a.Params();
      window.OnControlEvent(DISPID_COMMANDSTATECHANGE, params);
      EXPECT_EQ(Operation(7), c.back) << c.command << " " << c.enable;
      EXPECT_EQ(Operation(8), c.forward) << c.command << " " << c.enable;
    }
  });
}

TEST_F(BrowserTest, NavigateCompleteDeliversItsEventWithTheUrl) {
  std::string kept;
  RunWithStep([&](CQuarnWnd& window) {
    EventArguments a;
    a.Dispatch(nullptr);
    a.Text("about:blank");
    DISPPARAMS params = a.Params();
    window.OnControlEvent(DISPID_NAVIGATECOMPLETE2, params);
    kept = window.NavUrl;
    // NewWindow and the events the window does not handle deliver nothing.
    EventArguments none;
    DISPPARAMS empty = none.Params();
    window.OnControlEvent(DISPID_NEWWINDOW, empty);
    window.OnControlEvent(DISPID_DOWNLOADBEGIN, empty);
  });
  EXPECT_EQ(NumberOf("completed"), 1);
  EXPECT_EQ(TextOf("completedUrl"), "about:blank");
  EXPECT_EQ(kept, "about:blank");
  EXPECT_EQ(NumberOf("count"), 0);
}

TEST_F(BrowserTest, DocumentCompleteLoadsTheLastPendingTextIntoTheTopDocument) {
  FakeDocument document;
  FakeControl control(&document);
  bool pendingAfter = true;
  RunWithStep([&](CQuarnWnd& window) {
    window.Browser->Drive(&control);
    Operation(14, "<p>first</p>");
    Operation(14, "<p>About</p>");  // replaces the text still waiting
    DocumentComplete(window, &control);
    pendingAfter = window.HtmlPending;
  });
  EXPECT_EQ(document.calls, (std::vector<std::string>{"InitNew", "Load"}));
  EXPECT_EQ(document.loaded, "<p>About</p>");
  EXPECT_FALSE(pendingAfter);
  // Operation 14 navigated the control twice (to the blank page).
  int navigations = 0;
  for (DISPID d : control.invoked) navigations += d == CWebBrowser::kNavigate;
  EXPECT_EQ(navigations, 2);
}

TEST_F(BrowserTest, ATextOfAnyLengthIsLoadedWhole) {
  FakeDocument document;
  FakeControl control(&document);
  const std::string html = "<pre>" + std::string(200000, 'h') + "</pre>";
  RunWithStep([&](CQuarnWnd& window) {
    window.Browser->Drive(&control);
    window.PendingHtml = html;
    window.HtmlPending = true;
    DocumentComplete(window, &control);
  });
  EXPECT_EQ(document.loaded.size(), html.size());
  EXPECT_EQ(document.loaded, html);
}

// Documents that take no text: the event raises nothing and still ends the wait for it.
struct NothingLoaded {
  const char* what;
  bool persists, initFails, frame;
  std::vector<std::string> calls;
};

class NothingLoadedTest : public BrowserTest,
                          public ::testing::WithParamInterface<NothingLoaded> {};

TEST_P(NothingLoadedTest, RaisesNothingAndClearsThePendingText) {
  const NothingLoaded& c = GetParam();
  FakeDocument document, frame;
  document.persists = c.persists;
  document.initFails = c.initFails;
  FakeControl control(&document);
  bool pendingAfter = true;
  RunWithStep([&](CQuarnWnd& window) {
    window.Browser->Drive(&control);
    Operation(14, "<p>x</p>");
    DocumentComplete(window, c.frame ? static_cast<IDispatch*>(&frame) : &control);
    pendingAfter = window.HtmlPending;
  });
  EXPECT_EQ(document.calls, c.calls);
  EXPECT_TRUE(document.loaded.empty());
  EXPECT_FALSE(pendingAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, NothingLoadedTest,
    ::testing::Values(NothingLoaded{"no stream persistence", false, false, false, {}},
                      NothingLoaded{"InitNew fails", true, true, false, {"InitNew"}},
                      NothingLoaded{"a frame's document", true, false, true, {}}));

// Without COM on its thread the system makes no control: the window keeps no browser and
// no half-made child.
TEST_F(BrowserTest, AControlThatCannotBeMadeLeavesNoBrowser) {
  q.StartWindowSystem();
  bool opened = true, hasBrowser = true, created = false;
  HWND child = nullptr;
  std::thread([&] {
    CQuarnWnd window;
    created = window.CreateEx(0, "QuarnWindow", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr);
    opened = window.OpenBrowser();
    hasBrowser = window.Browser != nullptr;
    child = GetWindow(window.GetSafeHwnd(), GW_CHILD);
  }).join();
  EXPECT_TRUE(created);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(hasBrowser);
  EXPECT_EQ(child, nullptr);
}

// Keys for the control are offered to it and to the window's keyboard navigation before
// they are dispatched; other messages, and a window without a browser, are left to the wait.
TEST_F(BrowserTest, KeysOfABrowserWindowAreTranslatedFirst) {
  bool browserTook = false, otherTook = true, plainTook = true;
  RunWithStep([&](CQuarnWnd& window) {
    MSG tab = {window.Browser->ControlWindow(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    browserTook = window.PreTranslateMessage(&tab);
    MSG own = {window.GetSafeHwnd(), WM_USER + 5, 0, 0, 0, {0, 0}};
    otherTook = window.PreTranslateMessage(&own);
    CQuarnWnd plain;
    plain.CreateEx(0, "QuarnWindow", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
    MSG key = {plain.GetSafeHwnd(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    plainTook = plain.PreTranslateMessage(&key);
  });
  EXPECT_TRUE(browserTook);
  EXPECT_FALSE(otherTook);  // a message that is no input is dispatched as usual
  EXPECT_FALSE(plainTook);
}

TEST_F(BrowserTest, NoArgumentsDoNothingAndFourAreTooMany) {
  EXPECT_TRUE(RunLine(Cmd(CMD_BROWSER)));
  EXPECT_EQ(q.ErrorCode, 0);
  EXPECT_FALSE(RunLine(Cmd(CMD_BROWSER) + " 0, 0, \"a\", 1"));
  EXPECT_EQ(q.ErrorCode, 56);
}

// ---------------------------------------------------------------------------------------
// End to end: real navigations of Wine's control.

// A one-page HTTP server on 127.0.0.1 that records the request lines it is sent.
class LoopbackServer {
 public:
  LoopbackServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    closesocket(listener_);
    WSACleanup();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Requests() const { return requests_; }

 private:
  void Serve() {
    while (!stop_) {
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(listener_, &ready);
      timeval wait = {0, 50000};
      if (select(0, &ready, nullptr, nullptr, &wait) <= 0) continue;
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) continue;
      char buffer[2048];
      if (recv(client, buffer, sizeof buffer, 0) > 0) ++requests_;
      const std::string page = "<html><head><title>Served</title></head><body>Hi</body></html>";
      const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                std::to_string(page.size()) + "\r\n\r\n" + page;
      send(client, reply.data(), static_cast<int>(reply.size()), 0);
      closesocket(client);
    }
  }

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// A second connection to the control's events: the DISPIDs it fires, in order. NavigateError
// ends the program's wait: under Wine nothing comes after it.
class EventWatcher : public Fake<IDispatch> {
 public:
  std::vector<DISPID> events;
  std::string urlAtError;  // what the window kept of the announcement when the error came
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    bool ours = iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2;
    *out = ours ? static_cast<IDispatch*>(this) : nullptr;
    return ours ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP Invoke(DISPID event, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    events.push_back(event);
    if (event != DISPID_NAVIGATEERROR) return S_OK;
    if (CQuarnWnd* window = ProgramWindow()) urlAtError = window->NavUrl;
    SetNumber("done", 1);
    return S_OK;
  }
  bool Saw(DISPID event) const {
    for (DISPID e : events)
      if (e == event) return true;
    return false;
  }
  void Connect(IUnknown* control) {
    ComPtr<IConnectionPointContainer> points =
        ComPtr<IUnknown>::Share(control).As<IConnectionPointContainer>(
            IID_IConnectionPointContainer);
    ASSERT_TRUE(points);
    ASSERT_TRUE(SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, point_.Receive())));
    ASSERT_TRUE(SUCCEEDED(point_->Advise(this, &cookie_)));
  }
  void Disconnect() {
    if (point_) point_->Unadvise(cookie_);
    point_.Reset();
  }

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

TEST_F(BrowserTest, ANavigationToALoopbackPageIsAnnouncedOnceAndFetched) {
  LoopbackServer server;
  EventWatcher watcher;
  const std::string url = server.Url("/page.html");
  RunWithStep(
      [&](CQuarnWnd& window) {
        ASSERT_TRUE(window.Browser);
        watcher.Connect(window.Browser->Control());
        Operation(0, url);
      },
      10000);
  EXPECT_EQ(NumberOf("count"), 1);
  EXPECT_EQ(TextOf("url"), url);
  EXPECT_EQ(TextOf("post"), "");
  EXPECT_EQ(TextOf("head"), "");
  EXPECT_EQ(NumberOf("p1"), 0);
  EXPECT_EQ(NumberOf("p2"), 0);
  EXPECT_EQ(watcher.urlAtError, url);
  EXPECT_EQ(NumberOf("completed"), 0);  // no HTML engine: NavigateError ends it
  EXPECT_GE(server.Requests(), 1);
  EXPECT_TRUE(watcher.Saw(DISPID_DOWNLOADBEGIN));
  EXPECT_TRUE(watcher.Saw(DISPID_NAVIGATEERROR));
  watcher.Disconnect();
}

TEST_F(BrowserTest, ACancelledNavigationDownloadsNothing) {
  LoopbackServer server;
  EventWatcher watcher;
  RunWithStep(
      [&](CQuarnWnd& window) {
        ASSERT_TRUE(window.Browser);
        watcher.Connect(window.Browser->Control());
        SetNumber("cancel", 1);
        Operation(0, server.Url("/page.html"));
      },
      1500);
  EXPECT_EQ(NumberOf("count"), 1);
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_TRUE(watcher.Saw(DISPID_BEFORENAVIGATE2));
  EXPECT_FALSE(watcher.Saw(DISPID_DOWNLOADBEGIN));
  EXPECT_FALSE(watcher.Saw(DISPID_NAVIGATEERROR));
  watcher.Disconnect();
}

}  // namespace
}  // namespace quarn
