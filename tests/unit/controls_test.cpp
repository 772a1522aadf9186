// The coloured control wrappers on real controls of a test window: the colours each kind
// paints by its rule, the owner-drawn push button, the types buttons keep, fonts, bitmap
// captions, the toolbar's buttons and tooltips, and the rich edit's OLE callback.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "color_button.h"
#include "color_controls.h"
#include "color_rich_edit.h"
#include "color_toolbar.h"
#include "dialog_template.h"
#include "quarn_wnd.h"
#include "reole_callback.h"
#include "scratch_dir.h"

namespace quarn {
namespace {

// Drives the wrappers against live Win32 controls and compares what Windows paints or reports with
// fixed expectations. In the tests that need a window, Parent supplies it and is declared before
// the wrapper, so the wrapper is destroyed first while its parent still stands. Make creates the
// system control and lets the wrapper subclass it; the test then changes the wrapper and reads
// back pixels, styles, images or handles. Push button drawing is mostly checked without a window,
// through ButtonPicture's memory context. Ownership is checked by asking GDI whether an old handle
// still names an object, or by counting COM references.
constexpr char kParentClass[] = "QuarnControlsTest";
constexpr COLORREF kRed = RGB(255, 0, 0);
// BoxOf and LinesOf find caption pixels by exact equality with this colour, so it must differ from
// the fill that Look sets.
constexpr COLORREF kInk = RGB(0, 0, 160);

// A visible top-level window whose object hands its controls' messages to their wrappers.
class Parent {
 public:
  Parent() {
    // The toolbar, status bar, tooltip and list view classes exist for CreateWindowEx once this
    // call has registered them.
    INITCOMMONCONTROLSEX classes = {sizeof classes,
                                    ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&classes);
    // Loading the library registers the "RICHEDIT" window class, so the module has to stay loaded
    // for as long as a control of that class exists.
    richEdit_ = LoadLibraryA("RICHED32.DLL");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CWnd::StandardWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kParentClass;
    // The class is not unregistered afterwards, so for a second Parent in the same process this
    // call fails and the first registration serves. The result is ignored for that reason; a real
    // failure shows up as a control that cannot be made.
    RegisterClassA(&wc);
    window_.CreateEx(0, kParentClass, "controls", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                     nullptr);
  }
  // The window goes first and takes its child controls with it. Freeing the library before that
  // could unload the rich edit's window procedure while a control still uses it.
  ~Parent() {
    window_.DestroyWindow();
    if (richEdit_) FreeLibrary(richEdit_);
  }
  HWND Handle() const { return window_.GetSafeHwnd(); }

  // A control of `className` at (10, 10) with `size`, taken over by `wrapper`.
  HWND Make(CWnd& wrapper, const char* className, DWORD style, const char* text = "",
            SIZE size = {120, 60}, int id = 2025) {
    // The caption is already in the control before the wrapper takes over, so a wrapper that acts
    // on captions has to read it at that moment; the bitmap caption tests depend on this. For a
    // child window the menu argument carries the control id.
    HWND control = CreateWindowExA(
        0, className, text, WS_CHILD | WS_VISIBLE | style, 10, 10, size.cx, size.cy, Handle(),
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    // A control that could not be subclassed is destroyed at once. The handle returned is the
    // wrapper's own, so a caller's check against null covers a failed creation and a failed
    // take-over alike.
    if (control && !wrapper.SubclassWindow(control)) ::DestroyWindow(control);
    return wrapper.GetSafeHwnd();
  }

 private:
  CWnd window_;
  HMODULE richEdit_ = nullptr;
};

// The colour of a pixel of a control as it paints itself now.
COLORREF PixelOf(HWND control, int x, int y) {
  // Marks the whole control as out of date, background included, so that a colour changed since
  // the last painting shows. UpdateWindow then sends the paint message directly, and no message
  // loop has to run before the pixel is read.
  InvalidateRect(control, nullptr, TRUE);
  UpdateWindow(control);
  HDC dc = GetDC(control);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(control, dc);
  return colour;
}

// ---------------------------------------------------------------------------------------
// Colours by kind

struct ColourCase {
  const char* name;
  // A factory instead of an object, because the parameter is shared and copied by the test
  // framework while a wrapper belongs to a single test run.
  std::function<std::unique_ptr<CColorWnd>()> make;
  const char* className;
  DWORD style;
  POINT sample;     // a background pixel of the control's client area
  COLORREF before;  // what the new wrapper paints there (kSystemLook: not checked)
  bool redAfter;    // the red fill shows
};
// RGB leaves the top byte zero, so this value cannot be mistaken for a colour that a case expects.
constexpr COLORREF kSystemLook = 0xFFFFFFFF;

// The returned lambda yields a unique_ptr to the derived wrapper, which std::function converts to
// a pointer to CColorWnd. One table can therefore hold wrappers of different types.
template <class Wrapper>
std::function<std::unique_ptr<CColorWnd>()> Maker() {
  return [] { return std::make_unique<Wrapper>(); };
}

class ColourTest : public ::testing::TestWithParam<ColourCase> {};

// Takes up to three readings of the same pixel: the constructor's colour where the case names one,
// a baseline, and the colour after both setters ran. A kind with redAfter false must come back
// equal to the baseline.
TEST_P(ColourTest, PaintsTheConstructorColoursThenTheNewFill) {
  const ColourCase& c = GetParam();
  Parent parent;
  std::unique_ptr<CColorWnd> wrapper = c.make();
  HWND control = parent.Make(*wrapper, c.className, c.style);
  ASSERT_NE(control, nullptr) << c.name;
  if (c.before != kSystemLook) {
    EXPECT_EQ(PixelOf(control, c.sample.x, c.sample.y), c.before) << c.name;
  }
  // Read before the setters run, since the status bar's case has no fixed colour to compare with,
  // just the look it had a moment earlier.
  COLORREF system = PixelOf(control, c.sample.x, c.sample.y);
  wrapper->SetForeColor(kInk);
  wrapper->SetFillColor(kRed);
  COLORREF after = PixelOf(control, c.sample.x, c.sample.y);
  if (c.redAfter)
    EXPECT_EQ(after, kRed) << c.name;
  else
    EXPECT_EQ(after, system) << c.name << ": nothing of the control shows its colours";
}

// Read from the system once at program start, so the expectations follow the machine's colour
// scheme instead of assuming fixed greys and whites.
const COLORREF kFace = GetSysColor(COLOR_BTNFACE), kWindow = GetSysColor(COLOR_WINDOW);

// Controls are 120 by 60 with an empty caption, so a sample point must only avoid the control's
// own parts. For check boxes and radio buttons x = 100 lies well right of the mark; for the
// drop-down list (30, 10) lies in the selection field, left of the arrow, because the height given
// to a combo box includes its list.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ColourTest,
    ::testing::Values(
        ColourCase{
            "push button", Maker<CColorButton>(), "BUTTON", BS_PUSHBUTTON, {60, 30}, kFace, true},
        ColourCase{
            "check box", Maker<CColorButton>(), "BUTTON", BS_AUTOCHECKBOX, {100, 30}, kFace, true},
        ColourCase{"radio button",
                   Maker<CColorButton>(),
                   "BUTTON",
                   BS_AUTORADIOBUTTON,
                   {100, 30},
                   kFace,
                   true},
        ColourCase{"edit", Maker<CColorEdit>(), "EDIT", 0, {60, 30}, kWindow, true},
        ColourCase{
            "read-only edit", Maker<CColorEdit>(), "EDIT", ES_READONLY, {60, 30}, kWindow, true},
        ColourCase{"list box", Maker<CColorListBox>(), "LISTBOX", 0, {60, 30}, kWindow, true},
        ColourCase{"drop-down list",
                   Maker<CColorComboBox>(),
                   "COMBOBOX",
                   CBS_DROPDOWNLIST,
                   {30, 10},
                   kWindow,
                   true},
        ColourCase{"static", Maker<CColorStatic>(), "STATIC", 0, {60, 30}, kFace, true},
        ColourCase{"list view",
                   Maker<CColorListView>(),
                   "SysListView32",
                   LVS_REPORT,
                   {60, 40},
                   kSystemLook,
                   true},
        ColourCase{
            "rich edit", Maker<CColorRichEdit>(), "RICHEDIT", 0, {60, 30}, kSystemLook, true},
        ColourCase{"status bar",
                   Maker<CColorStatus>(),
                   "msctls_statusbar32",
                   0,
                   {60, 10},
                   kSystemLook,
                   false}),
    [](const ::testing::TestParamInfo<ColourCase>& info) {
      // The test framework accepts only letters, digits and underscores in a parameter name, so
      // "read-only edit" becomes "read_only_edit".
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ' || ch == '-') ch = '_';
      return name;
    });

// A null brush from ControlColor leaves the painting to the system. The rule looks at the current
// fill colour, not at whether one was ever set, so returning to the system colour must restore the
// first look.
TEST(ScrollBarColours, TheSystemPaintsABarOfTheSystemColourAndTheWrapperAnyOther) {
  Parent parent;
  CColorScrollBar bar;
  // With a length of 200 and the thumb at its starting position by the left arrow, the sample at x
  // = 100 falls on the bare shaft.
  HWND control = parent.Make(bar, "SCROLLBAR", SBS_HORZ, "", {200, 20});
  ASSERT_NE(control, nullptr);
  HDC dc = GetDC(control);
  EXPECT_EQ(bar.ControlColor(dc, CTLCOLOR_SCROLLBAR), nullptr) << "the system's own colour";
  ReleaseDC(control, dc);
  COLORREF system = PixelOf(control, 100, 10);
  bar.SetFillColor(kRed);
  EXPECT_EQ(PixelOf(control, 100, 10), kRed) << "the shaft in the fill colour";
  // Compared with the pixel read before red was set, which shows that no trace of the wrapper's
  // own painting stays behind.
  bar.SetFillColor(GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(PixelOf(control, 100, 10), system);
}

TEST(ComboBoxColours, ItsOwnEditFieldTakesTheStandardRule) {
  Parent parent;
  CColorComboBox combo;
  // The height of 100 covers the field together with its drop-down list; the visible field is much
  // lower.
  HWND control = parent.Make(combo, "COMBOBOX", CBS_DROPDOWN, "", {120, 100});
  ASSERT_NE(control, nullptr);
  // A CBS_DROPDOWN combo box holds a child window of class Edit. That child asks its parent, the
  // combo box, for its colours, so the combo's wrapper has to answer for a window it did not
  // subclass.
  HWND edit = FindWindowExA(control, nullptr, "Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  combo.SetFillColor(kRed);
  EXPECT_EQ(PixelOf(edit, 20, 5), kRed);
}

// Both brushes are deleted first to force the case where a wrapper has none. The plain rule then
// returns null, while the standard rule creates a brush from the fill colour, keeps it in
// FillBrush and returns that same handle, so the wrapper remains its owner.
TEST(ColourRules, PlainRuleGivesNoBrushWithoutOneAndTheStandardRuleMakesIt) {
  CColorStatic plain;
  CColorEdit standard;
  plain.FillBrush.DeleteObject();
  standard.FillBrush.DeleteObject();
  // A memory context is enough, because ControlColor is called directly and no control is
  // involved.
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(plain.ControlColor(dc, CTLCOLOR_STATIC), nullptr);
  HBRUSH made = standard.ControlColor(dc, CTLCOLOR_EDIT);
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(made, standard.FillBrush.Get());
  // The standard rule also sets the background and text colours in the context. Without them the
  // control would draw its text in the context's own colours on top of the right brush.
  EXPECT_EQ(GetBkColor(dc), kWindow);
  EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_BTNTEXT));
  DeleteDC(dc);
}

TEST(ColourRules, ANewFillReplacesAndDeletesTheBrush) {
  CColorEdit edit;
  HBRUSH first = edit.FillBrush.Get();
  edit.SetFillColor(kRed);
  // GetObjectType gives 0 for a handle that no longer names a GDI object. The other ownership
  // tests here use the same question to see whether a font or bitmap was deleted.
  EXPECT_EQ(GetObjectType(first), 0u);
  LOGBRUSH brush = {};
  GetObjectA(edit.FillBrush.Get(), sizeof brush, &brush);
  EXPECT_EQ(brush.lbColor, kRed);
}

// ---------------------------------------------------------------------------------------
// The owner-drawn push button, drawn into memory

// A 24-bit picture of a button drawn in memory, with a font whose text has no smoothing.
class ButtonPicture {
 public:
  ButtonPicture(int width, int height, int points = 10) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    // Each pixel takes 32 bits, and the negative height puts row 0 at the top. A DIB section is
    // used because a bitmap compatible with a fresh memory context would be monochrome, and the
    // tests compare exact colours.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    // A negative height asks for the size of the characters without internal leading: 10 points
    // give -10 * 96 / 72 = -13 after truncation. Without smoothing, glyph pixels have exactly the
    // text colour; blended edges would be missed by BoxOf and LinesOf.
    font_ = CreateFontA(-points * 96 / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                        NONANTIALIASED_QUALITY, 0, "Liberation Sans");
    oldFont_ = SelectObject(dc_, font_);
  }
  // The context's first font and bitmap are put back before deletion, because GDI objects should
  // not be deleted while a context still has them selected. The context itself goes last.
  ~ButtonPicture() {
    SelectObject(dc_, oldFont_);
    SelectObject(dc_, oldBitmap_);
    DeleteObject(font_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  void Draw(const PushButtonLook& look) {
    RECT item = {0, 0, width_, height_};
    DrawPushButton(dc_, item, look);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  // The smallest rectangle holding every pixel of `colour`; empty when there is none.
  RECT BoxOf(COLORREF colour) const {
    // Starts inside out, so the first hit sets all four sides through min and max. A single pixel
    // at (5, 7) gives {5, 7, 6, 8}, with right and bottom exclusive; with no hit in a 120 by 40
    // picture the box stays {120, 40, -1, -1}, which IsEmpty recognises.
    RECT box = {width_, height_, -1, -1};
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (At(x, y) == colour) {
          box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1),
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }
  // Rows that hold a pixel of `colour`, counted as runs.
  int LinesOf(COLORREF colour) const {
    // Counts each change from a row without the colour to a row with it. Ink in rows 10 to 20 and
    // 25 to 35 gives 2, but lines of text that touch without a blank row between them would count
    // as one.
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < height_; ++y) {
      bool ink = false;
      for (int x = 0; x < width_ && !ink; ++x) ink = At(x, y) == colour;
      if (ink && !inLine) ++lines;
      inLine = ink;
    }
    return lines;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ oldBitmap_, oldFont_;
  HFONT font_;
};

// The drawing tests compare pixels with this same fill literal, so changing it here means changing
// their expectations too.
PushButtonLook Look(const char* caption, DWORD style = 0, UINT state = 0) {
  PushButtonLook look;
  look.Caption = caption;
  look.Style = style;
  look.State = state;
  look.Fill = RGB(200, 220, 240);
  look.Ink = kInk;
  return look;
}

// Looking at the width is enough, because BoxOf moves the horizontal and vertical sides together.
bool IsEmpty(const RECT& r) { return r.right <= r.left; }

TEST(PushButtonDrawing, AShortCaptionIsCentredInTheInkColourOnTheFill) {
  ButtonPicture picture(120, 40);
  picture.Draw(Look("OK"));
  RECT ink = picture.BoxOf(kInk);
  ASSERT_FALSE(IsEmpty(ink));
  // The sum of the two edges is twice the midpoint, which avoids halves. Ink from 50 to 68 in a
  // width of 120 sums to 118, a difference of 2, so the midpoint may be one pixel off centre and
  // still pass.
  EXPECT_LE(std::abs((ink.left + ink.right) - picture.width()), 2) << "centred across";
  EXPECT_LE(std::abs((ink.top + ink.bottom) - picture.height()), 3) << "centred down";
  EXPECT_EQ(picture.At(10, 10), RGB(200, 220, 240)) << "the fill inside the frame";
  EXPECT_NE(picture.At(0, 0), RGB(200, 220, 240)) << "the frame";
}

// Both pictures have the same size, font and caption, so a shift of the ink's top left corner can
// come only from ODS_SELECTED.
TEST(PushButtonDrawing, PressedTheCaptionMovesOnePixelRightAndDown) {
  ButtonPicture up(120, 40), down(120, 40);
  up.Draw(Look("OK"));
  down.Draw(Look("OK", 0, ODS_SELECTED));
  RECT a = up.BoxOf(kInk), b = down.BoxOf(kInk);
  ASSERT_FALSE(IsEmpty(a));
  EXPECT_EQ(b.left - a.left, 1);
  EXPECT_EQ(b.top - a.top, 1);
}

TEST(PushButtonDrawing, DisabledTheCaptionIsEmbossedWithoutTheInk) {
  ButtonPicture picture(120, 40);
  picture.Draw(Look("OK", 0, ODS_DISABLED));
  EXPECT_TRUE(IsEmpty(picture.BoxOf(kInk)));
  RECT shadow = picture.BoxOf(GetSysColor(COLOR_3DSHADOW));
  RECT light = picture.BoxOf(GetSysColor(COLOR_3DHILIGHT));
  ASSERT_FALSE(IsEmpty(shadow));
  ASSERT_FALSE(IsEmpty(light));
  // The light copy lies one pixel right and down of the shadow (the frame has both colours
  // too, so only the caption's area is compared).
  ButtonPicture bare(120, 40);
  // The same button without a caption shows what the frame alone paints. A pixel that differs
  // between the two pictures belongs to the caption.
  bare.Draw(Look("", 0, ODS_DISABLED));
  // Counts shadow pixels brought in by the caption whose neighbour one right and one down is
  // light, or is shadow again where the stroke itself runs on that way. The loops stay 8 pixels
  // inside the 120 by 40 picture, clear of the frame.
  int embossed = 0;
  for (int y = 8; y < 32; ++y)
    for (int x = 8; x < 112; ++x)
      if (picture.At(x, y) == GetSysColor(COLOR_3DSHADOW) && bare.At(x, y) != picture.At(x, y))
        embossed += picture.At(x + 1, y + 1) == GetSysColor(COLOR_3DHILIGHT) ||
                    picture.At(x + 1, y + 1) == GetSysColor(COLOR_3DSHADOW);
  EXPECT_GT(embossed, 5);
}

TEST(PushButtonDrawing, DisabledMultiLineCaptionIsGreyText) {
  ButtonPicture picture(120, 60);
  picture.Draw(Look("a caption long enough to wrap", BS_MULTILINE, ODS_DISABLED));
  EXPECT_FALSE(IsEmpty(picture.BoxOf(GetSysColor(COLOR_GRAYTEXT))));
}

// The two looks differ only in BS_MULTILINE, so the second run of inked rows comes from wrapping
// and not from the caption or the font. The tolerance of 4 on doubled midpoints allows two pixels
// off centre.
TEST(PushButtonDrawing, MultiLineWrapsALongCaptionOntoTwoCentredLines) {
  ButtonPicture single(120, 60), wrapped(120, 60);
  const char* caption = "a caption long enough";
  single.Draw(Look(caption));
  wrapped.Draw(Look(caption, BS_MULTILINE));
  EXPECT_EQ(single.LinesOf(kInk), 1);
  EXPECT_EQ(wrapped.LinesOf(kInk), 2);
  RECT ink = wrapped.BoxOf(kInk);
  EXPECT_LE(std::abs((ink.top + ink.bottom) - wrapped.height()), 4) << "centred down";
  EXPECT_LE(std::abs((ink.left + ink.right) - wrapped.width()), 4) << "centred across";
}

TEST(PushButtonDrawing, FocusDrawsAnOutlineAroundTheFrame) {
  ButtonPicture plain(120, 40), focused(120, 40);
  plain.Draw(Look(""));
  focused.Draw(Look("", 0, ODS_FOCUS));
  // Column 0 at half height is the outermost edge. A new memory context has the black stock pen
  // selected and ButtonPicture selects no other, so an outline drawn with the current pen is black
  // there.
  EXPECT_EQ(focused.At(0, 20), RGB(0, 0, 0)) << "the outline in the pen";
  EXPECT_NE(plain.At(0, 20), RGB(0, 0, 0));
}

TEST(PushButtonDrawing, FlatIsARectangleOutlineOfThePen) {
  ButtonPicture picture(120, 40);
  picture.Draw(Look("", BS_FLAT));
  EXPECT_EQ(picture.At(0, 20), RGB(0, 0, 0));
  // Black at column 0 and fill at column 1 together prove that the flat outline is a single pixel
  // wide and has no raised edge inside it.
  EXPECT_EQ(picture.At(1, 20), RGB(200, 220, 240)) << "the fill right inside the outline";
}

TEST(PushButtonDrawing, TheContextKeepsItsModeAndTextColour) {
  ButtonPicture picture(120, 40);
  HDC dc = CreateCompatibleDC(nullptr);
  // Made from a fresh memory context, this bitmap is monochrome. That does no harm, as the test
  // reads the context's settings and no pixels.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 50, 20);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // An unusual colour, so a drawing that left its own text colour behind, or reset the context to
  // black, would be noticed. The disabled look is drawn because its caption needs colours other
  // than the context's.
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, OPAQUE);
  RECT item = {0, 0, 50, 20};
  DrawPushButton(dc, item, Look("x", 0, ODS_DISABLED));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Covers the path the memory pictures leave out: the control asks its parent to draw it, and the
// parent's window object passes the request to the wrapper.
TEST(PushButtonDrawing, ARealButtonIsDrawnByItsWrapperInItsColours) {
  Parent parent;
  CColorButton button;
  HWND control = parent.Make(button, "BUTTON", BS_PUSHBUTTON, "", {80, 24});
  ASSERT_NE(control, nullptr);
  // A button's type is held in the low four bits of its style, hence the mask of 15. The empty
  // caption leaves the centre pixel at (40, 12) to the fill.
  EXPECT_EQ(GetWindowLongA(control, GWL_STYLE) & 15, BS_OWNERDRAW);
  button.SetFillColor(RGB(0, 200, 0));
  EXPECT_EQ(PixelOf(control, 40, 12), RGB(0, 200, 0));
}

// ---------------------------------------------------------------------------------------
// The types buttons keep

TEST(ButtonTypes, OnlyPushButtonsBecomeOwnerDrawn) {
  struct {
    DWORD style, kept;
  } cases[] = {
      {BS_PUSHBUTTON, BS_OWNERDRAW},
      {BS_DEFPUSHBUTTON, BS_OWNERDRAW},
      {BS_CHECKBOX, BS_CHECKBOX},
      {BS_AUTOCHECKBOX, BS_AUTOCHECKBOX},
      {BS_RADIOBUTTON, BS_RADIOBUTTON},
      {BS_3STATE, BS_3STATE},
      {BS_AUTO3STATE, BS_AUTO3STATE},
      {BS_GROUPBOX, BS_GROUPBOX},
      {BS_USERBUTTON, BS_USERBUTTON},
      {BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON},
      {BS_PUSHBUTTON | BS_BITMAP, BS_PUSHBUTTON},
  };
  Parent parent;
  for (const auto& c : cases) {
    // Checks the pure style rule first, then the style a live control has after the take-over.
    // BS_USERBUTTON gets the first check alone.
    EXPECT_EQ(OwnerDrawnStyle(c.style) & 15, c.kept) << "style " << c.style;
    if (c.style == BS_USERBUTTON) continue;  // the system makes it a push button at creation
    CColorButton button;
    // BS_MULTILINE lies outside the type's four bits; it is added to show that changing the type
    // does not overwrite the rest of the style.
    HWND control = parent.Make(button, "BUTTON", c.style | BS_MULTILINE);
    ASSERT_NE(control, nullptr);
    DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
    EXPECT_EQ(style & 15, c.kept) << "style " << c.style;
    EXPECT_TRUE(style & BS_MULTILINE) << "the other bits stay";
  }
}

// ---------------------------------------------------------------------------------------
// Fonts

HFONT MakeFont(int points) {
  // MulDiv rounds to the nearest whole number, so 8 points give -11 and 12 points give -16.
  return CreateFontA(-MulDiv(points, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                     "Liberation Sans");
}

// A control of its own class that notes, when it is given a font, whether the font it held
// before still exists.
struct FontWitness {
  // Keeps the font handle in the window's user data and, on WM_SETFONT, asks whether the handle
  // held so far still names a font before replacing it. A wrapper that deleted the old font before
  // sending the new one would record false. The first font has no predecessor and records nothing.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFONT) {
      HFONT before = reinterpret_cast<HFONT>(GetWindowLongPtrA(window, GWLP_USERDATA));
      if (before) previousAlive.push_back(GetObjectType(before) == OBJ_FONT);
      SetWindowLongPtrA(window, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
      return 0;
    }
    if (message == WM_GETFONT) return GetWindowLongPtrA(window, GWLP_USERDATA);
    return DefWindowProcA(window, message, wParam, lParam);
  }
  // Static because a window procedure has no object to store results in. The list therefore
  // outlives a test and has to be cleared before use.
  static std::vector<bool> previousAlive;
};
std::vector<bool> FontWitness::previousAlive;

TEST(Fonts, TheOldFontGoesOnlyOnceTheControlHoldsTheNewOne) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = FontWitness::Procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QuarnFontWitness";
  RegisterClassA(&wc);
  Parent parent;
  // SetOwnedFont passes both fonts to the wrapper, so the test itself does not delete them.
  HFONT first = MakeFont(8), second = MakeFont(12);
  {
    CColorStatic wrapper;
    HWND control = parent.Make(wrapper, "QuarnFontWitness", 0);
    ASSERT_NE(control, nullptr);
    FontWitness::previousAlive.clear();
    wrapper.SetOwnedFont(first);
    wrapper.SetOwnedFont(second);
    // Two fonts were set but just the second had one to replace, so exactly one entry is expected.
    EXPECT_EQ(FontWitness::previousAlive, std::vector<bool>{true});
    EXPECT_EQ(GetObjectType(first), 0u) << "deleted after the change";
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), second);
  }
  EXPECT_EQ(GetObjectType(second), 0u) << "deleted with the wrapper";
}

// Without a window the wrapper can only keep the font. It has to send it when Make subclasses the
// control, or the control would go on using the system font.
TEST(Fonts, AFontGivenBeforeTheTakeOverReachesTheControlThen) {
  Parent parent;
  CColorEdit edit;
  HFONT font = MakeFont(12);
  edit.SetOwnedFont(font);
  HWND control = parent.Make(edit, "EDIT", 0);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), font);
  LOGFONTA face = {};
  GetObjectA(font, sizeof face, &face);
  EXPECT_EQ(face.lfHeight, -16) << "12 points at 96 dpi";
}

TEST(Fonts, TheLastFontGoesWhenTheWindowThatOwnsTheControlGoes) {
  Parent parent;  // registers the class of the test's windows
  auto window = std::make_unique<CQuarnWnd>();
  ASSERT_TRUE(window->CreateEx(0, kParentClass, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr));
  // The window owns the new wrapper and the returned pointer is borrowed. After window.reset()
  // neither made nor edit may be used, so the test keeps the plain control and font handles for
  // its last checks.
  CControlWnd* made = window->CreateControl(std::make_unique<CColorEdit>(), ControlKind::kEdit, "",
                                            0, RECT{10, 10, 110, 34}, 2025);
  ASSERT_NE(made, nullptr);
  // CreateControl returns the common base type, while SetOwnedFont is called on the edit wrapper.
  auto* edit = dynamic_cast<CColorEdit*>(made);
  ASSERT_NE(edit, nullptr);
  HFONT font = MakeFont(12);
  edit->SetOwnedFont(font);
  HWND control = made->GetSafeHwnd();
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), font);
  window.reset();
  EXPECT_FALSE(IsWindow(control));
  EXPECT_EQ(GetObjectType(font), 0u);
}

// ---------------------------------------------------------------------------------------
// Bitmap captions

// Writes a 24-bit bitmap file of `width` × `height`, cut short by `missing` bytes.
std::string WriteBitmapFile(const std::string& path, int width, int height, int missing = 0) {
  // Bitmap rows are padded to a multiple of 4 bytes. A width of 7 needs 21 bytes and gets 24, so
  // five rows take 120.
  int stride = (width * 3 + 3) / 4 * 4;
  BITMAPFILEHEADER head = {};
  BITMAPINFOHEADER info = {sizeof info, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  head.bfType = 0x4D42;
  head.bfOffBits = sizeof head + sizeof info;
  // The header states the full size even when bytes are left out, so a shortened file promises
  // more pixels than it holds.
  head.bfSize = head.bfOffBits + stride * height;
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  // The value of missing must not exceed the size of the pixels, or the count turns negative and
  // converts to a huge number. The 50 by 50 file cut by 3000 keeps 4600 of its 7600 pixel bytes.
  bytes.append(static_cast<std::size_t>(stride * height - missing), '\x40');
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return path;
}

// Buttons and statics use different messages to hand out their picture, so the caller names the
// one to send. The bitmap still belongs to the control's side and must not be deleted here. No
// image, or a handle that is no bitmap, gives {0, 0}.
SIZE SizeOfImage(HWND control, UINT getImage) {
  auto image = reinterpret_cast<HBITMAP>(SendMessageA(control, getImage, IMAGE_BITMAP, 0));
  BITMAP bitmap = {};
  if (!image || !GetObjectA(image, sizeof bitmap, &bitmap)) return {0, 0};
  return {bitmap.bmWidth, bitmap.bmHeight};
}

class BitmapCaptionTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) { return dir_.Path(name); }
  ScratchDir dir_;
  Parent parent_;
};

TEST_F(BitmapCaptionTest, ACaptionWithAColonIsAFileLoadedOnceAtTheTakeOver) {
  // Each picture gets an unusual size, so the dimensions read back tell which file was loaded.
  std::string file = WriteBitmapFile(Path("seven.bmp"), 7, 5);
  CColorButton button;
  HWND control = parent_.Make(button, "BUTTON", BS_BITMAP, file.c_str());
  ASSERT_NE(control, nullptr);
  SIZE size = SizeOfImage(control, BM_GETIMAGE);
  EXPECT_EQ(size.cx, 7);
  EXPECT_EQ(size.cy, 5);
}

TEST_F(BitmapCaptionTest, ANewCaptionReplacesThePictureAndDeletesTheOldOne) {
  std::string first = WriteBitmapFile(Path("first.bmp"), 3, 2);
  std::string second = WriteBitmapFile(Path("second.bmp"), 9, 4);
  CColorStatic picture;
  HWND control = parent_.Make(picture, "STATIC", SS_BITMAP, first.c_str());
  ASSERT_NE(control, nullptr);
  // The handle is noted before the caption changes, because afterwards the control can no longer
  // name the old picture.
  auto shown = reinterpret_cast<HBITMAP>(SendMessageA(control, STM_GETIMAGE, IMAGE_BITMAP, 0));
  ASSERT_NE(shown, nullptr);
  // The new caption reaches the control as an ordinary text change, which the wrapper has to
  // notice, load and then follow by deleting the picture it replaced.
  SetWindowTextA(control, second.c_str());
  EXPECT_EQ(GetObjectType(shown), 0u);
  SIZE size = SizeOfImage(control, STM_GETIMAGE);
  EXPECT_EQ(size.cx, 9);
  EXPECT_EQ(size.cy, 4);
}

TEST_F(BitmapCaptionTest, WhatNamesNoPictureShowsNoneAndFailsNothing) {
  std::string cut = WriteBitmapFile(Path("cut.bmp"), 50, 50, 3000);
  // The names cover both readings of a caption. Those without a colon are looked up as bitmap
  // names; those with one are opened as files, here missing, cut short, or 300 characters long.
  const std::string names[] = {"no such bitmap",
                               Path("missing.bmp"),
                               cut,
                               std::string(300, 'a'),
                               "C:" + std::string(298, 'b'),
                               "0",
                               ""};
  for (const std::string& name : names) {
    CColorButton button;
    HWND control = parent_.Make(button, "BUTTON", BS_BITMAP, name.c_str());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(SendMessageA(control, BM_GETIMAGE, IMAGE_BITMAP, 0), 0) << name.substr(0, 40);
    // Large enough for the longest caption, 300 characters, so the comparison sees the whole text.
    char text[400] = {};
    GetWindowTextA(control, text, sizeof text);
    EXPECT_EQ(text, name) << "the caption is kept";
  }
}

TEST_F(BitmapCaptionTest, TheRuleOfACaption) {
  EXPECT_EQ(LoadCaptionBitmap(nullptr), nullptr);
  // At 259 characters the name is one below the limit of 260, so it fails for not being found and
  // not for its length.
  EXPECT_EQ(LoadCaptionBitmap(std::string(259, 'x').c_str()), nullptr);  // a name, not found
  std::string file = WriteBitmapFile(Path("rule.bmp"), 4, 4);
  CBitmap loaded;
  loaded.Attach(LoadCaptionBitmap(file.c_str()));
  EXPECT_NE(loaded.Get(), nullptr);
  // A path of 260 characters or more names no picture, even when the file exists.
  std::string deep = Path("") + std::string(250, 'd') + ".bmp";
  EXPECT_EQ(LoadCaptionBitmap(deep.c_str()), nullptr);
}

// The file exists and its path has a colon, yet without BS_BITMAP in the style the caption stays
// plain text.
TEST_F(BitmapCaptionTest, APlainButtonIgnoresItsCaptionAsAPicture) {
  std::string file = WriteBitmapFile(Path("plain.bmp"), 4, 4);
  CColorButton button;
  HWND control = parent_.Make(button, "BUTTON", BS_PUSHBUTTON, file.c_str());
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(SendMessageA(control, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
}

// ---------------------------------------------------------------------------------------
// The toolbar

class ToolbarTest : public ::testing::Test {
 protected:
  TBBUTTON Button(int index) {
    // Starts zeroed, so an index that the toolbar does not have yields an empty entry instead of
    // leftover memory.
    TBBUTTON button = {};
    SendMessageA(toolbar_.GetSafeHwnd(), TB_GETBUTTON, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&button));
    return button;
  }
  int Count() {
    return static_cast<int>(SendMessageA(toolbar_.GetSafeHwnd(), TB_BUTTONCOUNT, 0, 0));
  }
  Parent parent_;
  CColorToolbar toolbar_;
};

TEST_F(ToolbarTest, IdsMakeButtonsOfSystemIdsAndZeroASeparator) {
  ASSERT_TRUE(toolbar_.Create(WS_CHILD | WS_VISIBLE | CCS_TOP, parent_.Handle(), 2030));
  EXPECT_EQ(GetDlgCtrlID(toolbar_.GetSafeHwnd()), 2030);
  // Command ids start at 2025 for id 1, so id n becomes 2024 + n. The separator takes no image:
  // the entry at index 2 uses image 1, not 2.
  const std::int32_t ids[] = {1, 0, 2};
  ASSERT_TRUE(toolbar_.SetButtons(ids, 3));
  ASSERT_EQ(Count(), 3);
  EXPECT_EQ(Button(0).idCommand, 2025);
  EXPECT_EQ(Button(0).fsStyle & TBSTYLE_SEP, 0);
  EXPECT_EQ(Button(1).fsStyle & TBSTYLE_SEP, TBSTYLE_SEP);
  // For a separator the toolbar reads iBitmap as a width in pixels, not as an image index.
  EXPECT_EQ(Button(1).iBitmap, 8) << "the separator's width";
  EXPECT_EQ(Button(2).idCommand, 2026);
  EXPECT_EQ(Button(2).iBitmap, 1) << "the second button's image";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Button(i).fsState & TBSTATE_WRAP, 0);
  const std::int32_t again[] = {5};
  ASSERT_TRUE(toolbar_.SetButtons(again, 1));
  ASSERT_EQ(Count(), 1) << "the buttons before are gone";
  EXPECT_EQ(Button(0).idCommand, 2029);
  // With no id array the given number of entries is still added, and the one checked has command
  // 0.
  ASSERT_TRUE(toolbar_.SetButtons(nullptr, 2));
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Button(1).idCommand, 0);
  // The entries for this count would need far more memory than can be had. The refusal comes after
  // the old buttons were removed, so a failed call leaves the toolbar empty, not unchanged.
  EXPECT_FALSE(toolbar_.SetButtons(nullptr, 0x7FFFFFFF)) << "more than memory: refused";
  EXPECT_EQ(Count(), 0);
}

TEST_F(ToolbarTest, AVerticalToolbarWrapsEveryEntry) {
  ASSERT_TRUE(toolbar_.Create(WS_CHILD | WS_VISIBLE | CCS_VERT, parent_.Handle(), 2030));
  const std::int32_t ids[] = {1, 0, 2};
  ASSERT_TRUE(toolbar_.SetButtons(ids, 3));
  // TBSTATE_WRAP makes the next entry start a new row, so the separator needs it as well or the
  // column would break there.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Button(i).fsState & TBSTATE_WRAP, TBSTATE_WRAP) << i;
}

// No window is created, which shows that the texts live in the wrapper and may be set before
// Create. Id 0 and a null text add no entry, and 100 characters are cut to 79.
TEST_F(ToolbarTest, TooltipsKeepOneEntryPerIdWithTheLastTextCut) {
  toolbar_.SetTooltip(1, "first");
  toolbar_.SetTooltip(1, "second");
  toolbar_.SetTooltip(0, "never");
  toolbar_.SetTooltip(2, nullptr);
  toolbar_.SetTooltip(3, std::string(100, 'x').c_str());
  EXPECT_STREQ(toolbar_.TooltipOf(2025), "second");
  EXPECT_EQ(toolbar_.TooltipOf(2024), nullptr);
  EXPECT_EQ(toolbar_.TooltipOf(2026), nullptr);
  EXPECT_EQ(std::string(toolbar_.TooltipOf(2027)), std::string(79, 'x'));
}

TEST_F(ToolbarTest, TheToolbarAnswersItsTooltipsRequests) {
  ASSERT_TRUE(toolbar_.Create(WS_CHILD | WS_VISIBLE | CCS_TOP, parent_.Handle(), 2030));
  toolbar_.SetTooltip(1, "Open");
  HWND self = toolbar_.GetSafeHwnd();
  // Built by hand and sent straight to the toolbar, so the answer can be checked without hovering
  // over a button. The reply is left in lpszText.
  NMTTDISPINFOA request = {};
  request.hdr.code = TTN_NEEDTEXTA;
  request.hdr.idFrom = 2025;
  EXPECT_EQ(SendMessageA(self, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request)), 1);
  ASSERT_NE(request.lpszText, nullptr);
  EXPECT_STREQ(request.lpszText, "Open");
  NMTTDISPINFOA unknown = {};
  unknown.hdr.code = TTN_NEEDTEXTA;
  unknown.hdr.idFrom = 2040;
  // An id without a text is still answered with 1, as handled, but lpszText stays null.
  EXPECT_EQ(SendMessageA(self, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&unknown)), 1);
  EXPECT_EQ(unknown.lpszText, nullptr);
  // By window: the id is the control id of the window named.
  NMTTDISPINFOA byWindow = {};
  byWindow.hdr.code = TTN_NEEDTEXTA;
  byWindow.uFlags = TTF_IDISHWND;
  // With TTF_IDISHWND the field holds a window handle instead of an id. The toolbar must turn it
  // into the window's control id, 2030, which is 2024 + 6.
  byWindow.hdr.idFrom = reinterpret_cast<UINT_PTR>(self);
  toolbar_.SetTooltip(6, "Itself");  // the toolbar's own id, 2030
  EXPECT_EQ(SendMessageA(self, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&byWindow)), 1);
  ASSERT_NE(byWindow.lpszText, nullptr);
  EXPECT_STREQ(byWindow.lpszText, "Itself");
  NMHDR draw = {self, 0, static_cast<UINT>(NM_CUSTOMDRAW)};
  EXPECT_EQ(SendMessageA(self, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw)), 0);
  // A number posted as the notification's address is not read.
  SendMessageA(self, WM_NOTIFY, 0, 0x10);
  EXPECT_TRUE(IsWindow(self));
}

TEST_F(ToolbarTest, ABitmapItLoadedGoesWithIt) {
  std::unique_ptr<CColorToolbar> toolbar = std::make_unique<CColorToolbar>();
  ASSERT_TRUE(toolbar->Create(WS_CHILD | WS_VISIBLE, parent_.Handle(), 2030));
  const std::int32_t ids[] = {1, 2};
  toolbar->SetButtons(ids, 2);
  // A width of 32 holds two images of the toolbar's default size of 16 by 15, one for each button.
  HBITMAP bitmap = CreateBitmap(32, 15, 1, 32, nullptr);
  EXPECT_TRUE(toolbar->AddBitmap(bitmap, true));
  HWND window = toolbar->GetSafeHwnd();
  // The parent window still exists at this point, so the toolbar window can have gone only through
  // its object's destructor.
  toolbar.reset();
  EXPECT_EQ(GetObjectType(bitmap), 0u);
  EXPECT_FALSE(IsWindow(window)) << "the window goes with its object";
}

// ---------------------------------------------------------------------------------------
// The rich edit's OLE callback

TEST(REOLECallbackTest, AnswersForItsTwoInterfacesOnlyAndCounts) {
  // The object starts with one reference. The two successful queries add one each, giving 3; the
  // refused one adds none and clears the output pointer. The last Release brings the count to 0,
  // after which the pointer must not be used.
  REOLECallback* callback = REOLECallback::Create();
  EXPECT_EQ(callback->References(), 1u);
  void* object = nullptr;
  EXPECT_EQ(callback->QueryInterface(IID_IRichEditOleCallback, &object), S_OK);
  EXPECT_EQ(object, static_cast<IRichEditOleCallback*>(callback));
  EXPECT_EQ(callback->QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(callback->References(), 3u);
  EXPECT_EQ(callback->QueryInterface(IID_IStorage, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(callback->Release(), 2u);
  EXPECT_EQ(callback->Release(), 1u);
  EXPECT_EQ(callback->QueryInsertObject(nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(callback->ShowContainerUI(TRUE), E_NOTIMPL);
  EXPECT_EQ(callback->Release(), 0u);
}

TEST(REOLECallbackTest, GetNewStorageGivesAStorageOnMemory) {
  ComReference<REOLECallback> callback(REOLECallback::Create());
  IStorage* storage = nullptr;
  ASSERT_EQ(callback.Get()->GetNewStorage(&storage), S_OK);
  ASSERT_NE(storage, nullptr);
  IStream* stream = nullptr;
  // Creating a stream proves that the storage can be written, not merely that a pointer came back.
  // Stream and storage are each released by the caller.
  EXPECT_EQ(storage->CreateStream(L"part", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                  0, &stream),
            S_OK);
  if (stream) stream->Release();
  storage->Release();
  EXPECT_EQ(callback.Get()->GetNewStorage(nullptr), E_POINTER);
}

// Runs the messages waiting for the thread.
void RunPostedMessages() {
  // Takes messages until the queue is empty and then returns without waiting. The rich edit tests
  // use it to let the request posted at the take-over arrive at a moment they choose.
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

TEST(RichEditCallback, TheControlTakesItsReferenceOnceThePostArrivesAndGivesItBack) {
  // OLE must be up before the control receives its callback. The inner block destroys the wrapper
  // and the parent before OleUninitialize runs.
  OleInitialize(nullptr);
  {
    Parent parent;
    CColorRichEdit edit;
    HWND control = parent.Make(edit, "RICHEDIT", 0);
    ASSERT_NE(control, nullptr);
    ULONG before = edit.Callback()->References();
    EXPECT_EQ(before, 1u) << "the wrapper's own";
    RunPostedMessages();
    EXPECT_EQ(edit.Callback()->References(), 2u) << "the control holds one";
    // Detaching first leaves the wrapper out of the window's destruction, so the drop from 2 to 1
    // comes from the control giving back its own reference.
    edit.UnsubclassWindow();
    ::DestroyWindow(control);
    EXPECT_EQ(edit.Callback()->References(), 1u) << "given back with the window";
  }
  OleUninitialize();
}

// Answers FALSE to every message, which leaves all handling to the dialog manager.
INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(RichEditCallback, InADialogTheControlTakesItWhenTheDialogRunsAndGivesItBack) {
  OleInitialize(nullptr);
  {
    // Also keeps the rich edit library loaded; without its class the dialog below could not create
    // its control.
    Parent parent;
    CDlgTempl layout;
    ASSERT_TRUE(layout.SetHeader(WS_POPUP | WS_VISIBLE | DS_MODALFRAME, 0, 0, 0, 120, 60));
    ASSERT_TRUE(layout.SetTitle("rich"));
    ASSERT_TRUE(layout.SetFont(8, "MS Sans Serif"));
    // Window class names ignore case, so "RichEdit" finds the class registered as "RICHEDIT".
    ASSERT_TRUE(
        layout.AddItem(5, 5, 100, 40, 2025, WS_CHILD | WS_VISIBLE, "RichEdit", "", 0, nullptr, 0));
    HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), layout.Build(),
                                             parent.Handle(), PlainDialog, 0);
    ASSERT_NE(dialog, nullptr);
    CColorRichEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(2025, dialog));  // as at WM_INITDIALOG
    EXPECT_EQ(edit.Callback()->References(), 1u);
    RunPostedMessages();
    EXPECT_EQ(edit.Callback()->References(), 2u) << "the control holds one";
    // Here the wrapper is still attached when the window dies, unlike in the test before. It has
    // to drop its handle by itself while keeping its own reference to the callback.
    DestroyWindow(dialog);
    EXPECT_EQ(edit.GetSafeHwnd(), nullptr) << "the control went with its dialog";
    EXPECT_EQ(edit.Callback()->References(), 1u) << "given back with the window";
  }
  OleUninitialize();
}

TEST(RichEditCallback, ACallbackTheControlNeverTookGoesWithTheWrapper) {
  Parent parent;
  auto edit = std::make_unique<CColorRichEdit>();
  HWND control = parent.Make(*edit, "RICHEDIT", 0);
  ASSERT_NE(control, nullptr);
  REOLECallback* callback = edit->Callback();
  // Raises the count to 2 and keeps the object alive past the wrapper. Without it the count could
  // not be read after the reset, as the callback would be gone.
  callback->AddRef();  // the test's own, to read the count afterwards
  edit.reset();        // the window goes before the posted request arrives
  RunPostedMessages();
  EXPECT_EQ(callback->References(), 1u) << "only the test's reference is left";
  callback->Release();
}

TEST(RichEditColours, TheFillGoesToTheControlWithoutABrush) {
  Parent parent;
  CColorRichEdit edit;
  HBRUSH brush = edit.FillBrush.Get();
  edit.SetFillColor(kRed);
  EXPECT_EQ(edit.FillColor, kRed);
  // The handle is the same as before the change: the rich edit takes its background colour
  // directly, so no new brush is made for it.
  EXPECT_EQ(edit.FillBrush.Get(), brush);
}

}  // namespace
}  // namespace quarn
