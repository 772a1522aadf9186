// Printing without a printer: GBitmapPrinter's strips, placement and conversions against
// fake printers and real bitmaps, the scale of a printed window, and raw printing through a
// recording spooler.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitmap_printer.h"
#include "gdi.h"
#include "program_text.h"
#include "raw_printer.h"

namespace quarn {
namespace {

// A printer that bands (one band, then an empty one) with fixed capabilities, and records
// each stretch: the strip and the source rectangle (y as passed: from the image's bottom).
class FakePrinter : public GBitmapPrinter {
 public:
  using GBitmapPrinter::GBitmapPrinter;
  struct Stretched {
    RECT to;
    int x, y, width, height;
  };
  // Handed out in order, one per NextBand call. Past the end of the list comes an empty rectangle,
  // and since NextBand returns true on every call, that rectangle is the fake's one sign that the
  // page is over.
  std::vector<RECT> bands;
  std::vector<Stretched> stretched;
  // At 600 dots per inch this is a page of 8 by 11 inches, with equal resolution both ways unless
  // a test changes dpiY.
  int horz = 4800, vert = 6600, dpiX = 600, dpiY = 600;

 protected:
  bool Bands(HDC) override { return true; }
  bool NextBand(HDC, RECT& band) override {
    band = next_ < bands.size() ? bands[next_] : RECT{};
    ++next_;
    return true;
  }
  // Any index other than the three named falls through to dpiY, so code that starts asking for
  // another capability would get that number here without a failure.
  int Capability(HDC, int index) override {
    return index == HORZRES ? horz : index == VERTRES ? vert : index == LOGPIXELSX ? dpiX : dpiY;
  }
  // Nothing is drawn and the context is ignored; the 1 stands for a stretch that succeeded.
  int Stretch(HDC, const RECT& to, int x, int y, int width, int height) override {
    stretched.push_back({to, x, y, width, height});
    return 1;
  }

 private:
  std::size_t next_ = 0;
};

// The screen context is gone when this returns, but the bitmap lives on in the caller, which
// declares it before its printer so that it is destroyed after it.
CBitmap ScreenBitmap(int width, int height) {
  CClientDC screen(nullptr);
  return CBitmap(screen.Get(), width, height);
}

// RECT has no == of its own. Taking references lets the tests write the expected rectangle as a
// braced list.
bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

TEST(BitmapPrinter, ABandOf300RowsPrintsAsFourStripsFromItsTop) {
  CBitmap bitmap = ScreenBitmap(100, 100);
  FakePrinter printer;
  printer.SetImage(bitmap.Get(), nullptr);
  ASSERT_NE(printer.Header(), nullptr);
  printer.SetTargetRect({0, 0, 300, 300});
  printer.bands = {{0, 0, 300, 300}};
  // The handle 1 is no real context. That works because every override of the fake ignores its
  // HDC, so drawing here has to go through those overrides.
  printer.Draw(reinterpret_cast<HDC>(1));
  // An assertion rather than an expectation, since the loop below indexes four entries.
  ASSERT_EQ(printer.stretched.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& s = printer.stretched[static_cast<std::size_t>(i)];
    // The target shows each image row 3 high, so a strip of 75 rows takes 75 / 3 = 25 image rows.
    // For i = 2 the strip is 150 to 225 and its source starts at y = 100 - 75 = 25.
    EXPECT_TRUE(Same(s.to, {0, 75 * i, 300, 75 * i + 75}));
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(s.height, 25);
    EXPECT_EQ(s.y, 100 - (25 * i + 25));  // rows are stored bottom-up
  }
}

TEST(BitmapPrinter, StripsMeetTheTargetOrAreSkipped) {
  CBitmap bitmap = ScreenBitmap(10, 10);
  FakePrinter printer;
  printer.SetImage(bitmap.Get(), nullptr);
  printer.SetTargetRect({100, 100, 200, 150});  // cx 10, cy 5
  RECT strip = {0, 120, 1000, 140}, source;
  // MapStrip changes the strip in place, cutting it to the target: 0..1000 becomes 100..200. The
  // source follows from the scale, (120 - 100) / 5 = 4 to (140 - 100) / 5 = 8, counted from the
  // image's top, unlike the y that Stretch receives.
  ASSERT_TRUE(printer.MapStrip(strip, source));
  EXPECT_TRUE(Same(strip, {100, 120, 200, 140}));
  EXPECT_TRUE(Same(source, {0, 4, 10, 8}));
  RECT apart = {0, 0, 1000, 50};
  EXPECT_FALSE(printer.MapStrip(apart, source));
  // The second band begins at 150, exactly the target's bottom. A rectangle's bottom edge is
  // exclusive, so touching there is not meeting.
  printer.bands = {{0, 0, 1000, 60}, {0, 150, 1000, 210}};  // neither meets the target
  printer.Draw(reinterpret_cast<HDC>(1));
  EXPECT_TRUE(printer.stretched.empty());
}

TEST(BitmapPrinter, PlacementFromThePageAndItsResolution) {
  CBitmap bitmap = ScreenBitmap(100, 50);
  struct Case {
    std::int32_t placement;
    int dpiY;
    RECT want;
  };
  // The image is 100 x 50. Fitting the width gives 4800 * 50 / 100 = 2400 rows, halved to 1200
  // when the vertical resolution is half the horizontal. Fitting the height gives 6600 * 100 / 50
  // = 13200 columns, which may exceed the page, and 6600 at double vertical resolution. Filling
  // the page ignores the image's shape.
  const Case cases[] = {
      {GBitmapPrinter::kFitWidth, 600, {0, 0, 4800, 2400}},
      {GBitmapPrinter::kFitWidth, 300, {0, 0, 4800, 1200}},
      {GBitmapPrinter::kFitHeight, 600, {0, 0, 13200, 6600}},
      {GBitmapPrinter::kFitHeight, 1200, {0, 0, 6600, 6600}},
      {GBitmapPrinter::kFillPage, 600, {0, 0, 4800, 6600}},
      {GBitmapPrinter::kAsSet, 600, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.placement) + " at " + std::to_string(c.dpiY));
    // A new printer for each case, so that the as-set case sees the initial empty target and not a
    // rectangle left by the case before.
    FakePrinter printer(c.placement);
    printer.dpiY = c.dpiY;
    printer.SetImage(bitmap.Get(), nullptr);
    printer.Place(reinterpret_cast<HDC>(1));
    EXPECT_TRUE(Same(printer.TargetRect(), c.want));
    // Place works out a rectangle without changing the mode, whereas a caller's SetTargetRect,
    // tested below, switches the mode to kAsSet.
    EXPECT_EQ(printer.GetPlacement(), c.placement);
  }
  FakePrinter printer(GBitmapPrinter::kFillPage);
  printer.SetTargetRect({1, 2, 3, 4});
  EXPECT_EQ(printer.GetPlacement(), GBitmapPrinter::kAsSet);
}

TEST(BitmapPrinter, AWindowFitsThePageAtOneScale) {
  // The smaller ratio wins: 4800 / 1024 = 4.6875 against 6600 / 768, about 8.59. The height then
  // becomes 768 * 4.6875 = 3600. In landscape 4800 / 768 = 6.25 is below 6600 / 1024, about 6.45.
  const float scale = PrintScale(4800, 6600, 1024, 768);
  EXPECT_FLOAT_EQ(scale, 4.6875f);
  EXPECT_TRUE(Same(ScaledScreen(scale, 1024, 768), {0, 0, 4800, 3600}));
  EXPECT_FLOAT_EQ(PrintScale(6600, 4800, 1024, 768), 6.25f);  // landscape: the height bounds
}

// A printer stand-in: a memory context with a 24-bit bitmap of 40 x 40 selected.
struct PagePixels {
  PagePixels() : dc(nullptr), bitmap(Screen(), 40, 40), selected(dc.Get(), bitmap.Get()) {
    PatBlt(dc.Get(), 0, 0, 40, 40, WHITENESS);
  }
  static HDC Screen() {
    static CClientDC screen(nullptr);
    return screen.Get();
  }
  // The order of these members matters: the selection needs the other two to exist, and
  // destruction in reverse order drops it before the bitmap and the context it refers to.
  CMemoryDC dc;
  CBitmap bitmap;
  CSelection selected;
};

TEST(BitmapPrinter, ABitmapStillSelectedInItsContextPrintsStretched) {
  // A 2 x 2 device bitmap (red, green over blue, white), selected in a context as a window's
  // back buffer is, stretched onto a 20 x 20 rectangle of the page at (10, 10).
  CBitmap image = ScreenBitmap(2, 2);
  CMemoryDC holder(nullptr);
  // Lives to the end of the test, so the image is still selected while SetImage and PrintOn work
  // with it.
  CSelection held(holder.Get(), image.Get());
  SetPixelV(holder.Get(), 0, 0, RGB(255, 0, 0));
  SetPixelV(holder.Get(), 1, 0, RGB(0, 255, 0));
  SetPixelV(holder.Get(), 0, 1, RGB(0, 0, 255));
  SetPixelV(holder.Get(), 1, 1, RGB(255, 255, 255));
  GBitmapPrinter printer;
  printer.SetImage(image.Get(), nullptr);
  printer.SetTargetRect({10, 10, 30, 30});
  PagePixels page;
  printer.PrintOn(page.dc.Get());
  // Each image pixel covers 10 x 10 page pixels, so x = 12 falls in column 0 and x = 27 in column
  // 1. The samples keep away from the seam at 20.
  EXPECT_EQ(GetPixel(page.dc.Get(), 12, 12), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(page.dc.Get(), 27, 12), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(page.dc.Get(), 12, 27), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(page.dc.Get(), 27, 27), RGB(255, 255, 255));
  // Column 9 lies just left of the target and row 30 is its exclusive bottom, so both still show
  // the white page.
  EXPECT_EQ(GetPixel(page.dc.Get(), 9, 12), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(page.dc.Get(), 12, 30), RGB(255, 255, 255));
  GBitmapPrinter empty;  // no image: nothing is drawn
  empty.SetTargetRect({0, 0, 40, 40});
  empty.PrintOn(page.dc.Get());
  // The empty printer's target covers the whole page, so red left by the first print shows that it
  // neither drew nor cleared.
  EXPECT_EQ(GetPixel(page.dc.Get(), 12, 12), RGB(255, 0, 0));
}

// A DIB section of 2 x 2 pixels of `bits`, with BI_BITFIELDS masks for 16 bits.
CGdiObject DibSection(int bits, std::vector<std::uint8_t>& pixelsOut, void*& bitsOut) {
  // BITMAPINFO declares a single colour entry. This layout leaves room behind the header for three
  // masks or a full table of 256.
  struct {
    BITMAPINFOHEADER header;
    DWORD colours[256];
  } info = {};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = 2;
  info.header.biHeight = 2;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bits);
  if (bits == 16) {
    info.header.biCompression = BI_BITFIELDS;
    info.colours[0] = 0xF800;
    info.colours[1] = 0x07E0;
    info.colours[2] = 0x001F;
  } else {
    // Entry i is the grey i, i, i, so a test can tell from a colour which index it came from:
    // entry 200 is 0xC8C8C8.
    for (int i = 0; i < 256; ++i) info.colours[i] = static_cast<DWORD>(i * 0x010101);
  }
  HBITMAP made = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                  &bitsOut, nullptr, 0);
  // The pixels go in and bitsOut comes back. The caller supplies whole rows padded to 4 bytes, 8
  // bytes in all for either depth used here, because the copy length is the vector's size.
  if (made && bitsOut) std::memcpy(bitsOut, pixelsOut.data(), pixelsOut.size());
  return CGdiObject(made);
}

// A printer given a DIB section of 2 x 2 pixels.
class SectionPrinter : public testing::Test {
 protected:
  void Load(int bits, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> copy = pixels;
    void* data = nullptr;
    section_ = DibSection(bits, copy, data);
    ASSERT_NE(data, nullptr);
    printer.SetImage(static_cast<HBITMAP>(section_.GetSafeHandle()), nullptr);
    ASSERT_NE(printer.Header(), nullptr);
  }
  GBitmapPrinter printer;

 private:
  // Held as a member so that the section outlives Load while the test examines the printer.
  CGdiObject section_;
};

TEST_F(SectionPrinter, ABitfieldsSectionBecomesTwentyFourBitsWithItsColours) {
  // Rows bottom-up of 4 bytes: blue, white, then red, green (5-6-5).
  Load(16, {0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07});
  EXPECT_EQ(printer.Header()->biBitCount, 24);
  EXPECT_EQ(printer.Header()->biCompression, static_cast<DWORD>(BI_RGB));
  const std::uint8_t* p = printer.Pixels();
  // Bottom row: blue, white; top row (8 bytes on): red, green. Bytes are B, G, R.
  const std::vector<std::uint8_t> want = {0xFF, 0, 0,    0xFF, 0xFF, 0xFF, 0, 0,
                                          0,    0, 0xFF, 0,    0xFF, 0,    0, 0};
  // A row of two pixels takes 6 bytes and is padded to 8, and the padding is compared too. Full
  // 5-bit and 6-bit values must widen to 0xFF, not to 0xF8 or 0xFC.
  EXPECT_EQ(std::vector<std::uint8_t>(p, p + want.size()), want);
}

TEST_F(SectionPrinter, AnEightBitSectionKeepsItsColourTable) {
  const std::vector<std::uint8_t> pixels = {7, 9, 0, 0, 200, 255, 0, 0};
  Load(8, pixels);
  EXPECT_EQ(printer.Header()->biBitCount, 8);
  const auto* table = reinterpret_cast<const RGBQUAD*>(
      reinterpret_cast<const std::uint8_t*>(printer.Header()) + sizeof(BITMAPINFOHEADER));
  EXPECT_EQ(table[200].rgbRed, 200);
  EXPECT_EQ(table[200].rgbBlue, 200);
  // Header, 256 table entries and pixels have to lie in one block without gaps.
  EXPECT_EQ(printer.Pixels(), reinterpret_cast<const std::uint8_t*>(table + 256));
  EXPECT_EQ(std::vector<std::uint8_t>(printer.Pixels(), printer.Pixels() + 8), pixels);
}

// A spooler that records its calls and fails where it is told to.
class RecordingSpooler : public Spooler {
 public:
  DWORD major = 6;
  bool failDocument = false, failPage = false;
  std::vector<std::string> calls;
  std::string defaultsType, documentType;
  DWORD access = 0;
  bool hadDefaults = false;
  std::string written;

  BOOL Open(const char* name, HANDLE* printer, PRINTER_DEFAULTSA* defaults) override {
    calls.push_back(std::string("open ") + name);
    hadDefaults = defaults != nullptr;
    if (defaults) {
      // Copied into a string, since the structure belongs to the caller and may be gone when the
      // test looks.
      defaultsType = defaults->pDatatype ? defaults->pDatatype : "";
      access = defaults->DesiredAccess;
    }
    *printer = reinterpret_cast<HANDLE>(0x1234);
    return TRUE;
  }
  DWORD StartDocument(HANDLE, DOC_INFO_1A* document) override {
    calls.push_back(std::string("doc ") + document->pDocName);
    // A missing type is recorded as a word of its own, so that it differs from an empty one.
    documentType = document->pDatatype ? document->pDatatype : "(none)";
    return failDocument ? 0 : 1;
  }
  // The call is recorded before the result is chosen, so a page that is refused still appears in
  // the list.
  BOOL StartPage(HANDLE) override { return calls.push_back("page"), !failPage; }
  BOOL EndPage(HANDLE) override { return calls.push_back("end page"), TRUE; }
  BOOL EndDocument(HANDLE) override { return calls.push_back("end doc"), TRUE; }
  BOOL Close(HANDLE) override { return calls.push_back("close"), TRUE; }
  BOOL Write(HANDLE, const void* bytes, DWORD count) override {
    // The count decides the length, so zero bytes would be kept. The call list says just "write";
    // the data is checked through this string.
    written.append(static_cast<const char*>(bytes), count);
    return calls.push_back("write"), TRUE;
  }
  DWORD MajorVersion() override { return major; }
};

using Calls = std::vector<std::string>;

TEST(RawPrinter, OpensWithTheDataTypeAndPagesEndAndStart) {
  RecordingSpooler spooler;
  HANDLE printer = OpenRawPrinter(spooler, "P", "raw test", "RAW");
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(spooler.hadDefaults);
  EXPECT_EQ(spooler.defaultsType, "RAW");
  EXPECT_EQ(spooler.access, 0xF0008u);
  EXPECT_EQ(spooler.documentType, "RAW");
  NewRawPage(spooler, printer);
  CloseRawPrinter(spooler, printer);
  // Opening already starts the first page. NewRawPage ends it and starts the next, and closing
  // ends the page, the document and the printer in that order.
  EXPECT_EQ(spooler.calls, (Calls{"open P", "doc raw test", "page", "end page", "page", "end page",
                                  "end doc", "close"}));
  EXPECT_EQ(spooler.written, "");
  // A null handle must reach the spooler with no call at all, so the count stays at 8.
  NewRawPage(spooler, nullptr);
  CloseRawPrinter(spooler, nullptr);
  EXPECT_EQ(spooler.calls.size(), 8u);
}

TEST(RawPrinter, OlderSystemsOpenWithoutDefaultsAndEndWithAFormFeed) {
  RecordingSpooler spooler;
  spooler.major = 4;
  HANDLE printer = OpenRawPrinter(spooler, "P", "d", "RAW");
  ASSERT_NE(printer, nullptr);
  EXPECT_FALSE(spooler.hadDefaults);
  EXPECT_EQ(spooler.documentType, "(none)");
  CloseRawPrinter(spooler, printer);
  // The form feed is written while the page is still open, before "end page" in the list below.
  // The data type asked for is dropped on this route.
  EXPECT_EQ(spooler.written, "\x0C");
  EXPECT_EQ(spooler.calls,
            (Calls{"open P", "doc d", "page", "write", "end page", "end doc", "close"}));
}

TEST(RawPrinter, AFailedStartUndoesWhatWasStarted) {
  RecordingSpooler noDocument;
  noDocument.failDocument = true;
  EXPECT_EQ(OpenRawPrinter(noDocument, "P", "d", "RAW"), nullptr);
  // Only what succeeded is undone: a refused document is not ended, and in the second case a
  // refused page is not ended but its document is.
  EXPECT_EQ(noDocument.calls, (Calls{"open P", "doc d", "close"}));
  RecordingSpooler noPage;
  noPage.failPage = true;
  EXPECT_EQ(OpenRawPrinter(noPage, "P", "d", "RAW"), nullptr);
  EXPECT_EQ(noPage.calls, (Calls{"open P", "doc d", "page", "end doc", "close"}));
}

// The raw printer commands of a program, through a recording spooler.
TEST(RawPrinter, TheCommandsWriteFormattedLinesAndPages) {
  RecordingSpooler spooler;
  // The program's commands reach the spooler through this shared setting, so it has to be in place
  // before the run.
  UseSpooler(&spooler);
  RecordingEngine engine;
  ASSERT_TRUE(engine.Load());
  std::string image = Program({Cmd(21) + "h:INT", "h=" + Cmd(192) + "(\"P\",\"raw test\",\"RAW\")",
                               Cmd(195) + "h,5,\"x\"", Cmd(195) + "h,\"second\"", Cmd(195) + "h",
                               Cmd(194) + "h", Cmd(193) + "h", Cmd(193) + "0", Cmd(194) + "0"}) +
                      '\0';
  // The engine reads the text where it lies, so image has to stay alive and unchanged during the
  // run; the added zero ends it.
  engine.ProgramImage = reinterpret_cast<std::uint8_t*>(&image[0]);
  EXPECT_TRUE(engine.Run());
  // The recorder is a local of this test, so it is withdrawn before it goes out of scope.
  UseSpooler(nullptr);
  EXPECT_EQ(engine.boxCode, 0);
  // Values on one line are joined by a space and each command ends its line with a bare LF. With
  // no values, just the LF is written.
  EXPECT_EQ(spooler.written, "5 x\nsecond\n\n");
  // The last two commands of the program are given handle 0 and leave no trace here.
  EXPECT_EQ(spooler.calls, (Calls{"open P", "doc raw test", "page", "write", "write", "write",
                                  "end page", "page", "end page", "end doc", "close"}));
}

}  // namespace
}  // namespace quarn
