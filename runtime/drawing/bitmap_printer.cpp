// GBitmapPrinter: the image's conversion to a device-independent bitmap, its placement on the
// page and its drawing, whole or in strips of the printer's bands.
#include "bitmap_printer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gdi.h"

namespace quarn {
namespace {

constexpr int kHeaderSize = sizeof(BITMAPINFOHEADER);  // 40
// A printer that never reports its last band stops being asked after this many.
constexpr int kMostBands = 100000;

// Rows of a DIB are padded to a multiple of 4 bytes. At 24 bits and a width of 3, 72 bits become
// (72 + 31) / 32 = 3 words, or 12 bytes. Working in size_t keeps wide images from overflowing int.
std::size_t RowBytes(int bits, int width) {
  return (static_cast<std::size_t>(bits) * static_cast<std::size_t>(width) + 31) / 32 * 4;
}

}  // namespace

// Points into the image's own buffer, so it is valid only until the image is replaced. Null means
// no image, which the size functions turn into 0.
const BITMAPINFOHEADER* GBitmapPrinter::Header() const {
  return image_.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(image_.data());
}

int GBitmapPrinter::ImageWidth() const { return Header() ? Header()->biWidth : 0; }

// A negative height marks a bitmap stored top row first; the size is the same.
int GBitmapPrinter::ImageHeight() const { return Header() ? std::abs(Header()->biHeight) : 0; }

void GBitmapPrinter::PrintOn(HDC printer) {
  if (image_.empty() || !printer) return;
  // Draw uses the target rectangle that Place works out for this printer, so the order matters.
  Place(printer);
  Draw(printer);
}

// Needs a device context with no document started. Without an image the page is still started and
// ended, and comes out blank.
void GBitmapPrinter::PrintDocument(HDC printer) {
  DOCINFOA document = {};
  document.cbSize = sizeof document;
  document.lpszDocName = documentName_;
  if (StartDocA(printer, &document) <= 0) return;
  if (StartPage(printer) > 0) {
    PrintOn(printer);
    EndPage(printer);
  }
  // Reached even when the page could not be started, because a started document has to be ended.
  EndDoc(printer);
}

void GBitmapPrinter::SetDocumentName(const char* name) {
  // strncpy adds no terminating zero when the name fills the space, hence the next line. Longer
  // names are cut and null gives an empty name.
  std::strncpy(documentName_, name ? name : "", sizeof documentName_ - 1);
  documentName_[sizeof documentName_ - 1] = 0;
}

void GBitmapPrinter::SetTargetRect(const RECT& target) {
  target_ = target;
  // Keeps Place from replacing this rectangle with a computed one.
  placement_ = kAsSet;
}

void GBitmapPrinter::Place(HDC printer) {
  const int pageWidth = Capability(printer, HORZRES), pageHeight = Capability(printer, VERTRES);
  const double dpiX = Capability(printer, LOGPIXELSX), dpiY = Capability(printer, LOGPIXELSY);
  const double w = ImageWidth(), h = ImageHeight();
  if (w <= 0 || h <= 0 || dpiX <= 0 || dpiY <= 0) return;
  switch (placement_) {
    case kFitWidth:
      // The resolutions' ratio keeps the shape on printers whose dots are not square. An 800 by
      // 600 image on a page 4800 dots wide gets 3600 dots of height at 600 by 600 dpi, but 1800 at
      // 600 by 300. The height is not limited to the page.
      target_ = {0, 0, pageWidth, Rounded(h * pageWidth / w * dpiY / dpiX)};
      break;
    case kFitHeight:
      target_ = {0, 0, Rounded(pageHeight / h * dpiX / dpiY * w), pageHeight};
      break;
    case kFillPage:
      target_ = {0, 0, pageWidth, pageHeight};
      break;
    default:
      break;
  }
}

// Clips the strip to the target and finds the image part under it, with rows counted from the top.
// For a 100 by 200 image on a 400 by 800 target at the origin, the strip rows 80 to 160 give the
// source rows 20 to 40. False, with both rectangles unchanged, when nothing is to be drawn.
bool GBitmapPrinter::MapStrip(RECT& strip, RECT& source) const {
  RECT meet;
  if (!IntersectRect(&meet, &strip, &target_) || ImageWidth() <= 0 || ImageHeight() <= 0)
    return false;
  strip = meet;
  const double cx = double(target_.right - target_.left) / ImageWidth();
  const double cy = double(target_.bottom - target_.top) / ImageHeight();
  source.left = Rounded((meet.left - target_.left) / cx);
  source.right = source.left + Rounded((meet.right - meet.left) / cx);
  source.top = Rounded((meet.top - target_.top) / cy);
  source.bottom = source.top + Rounded((meet.bottom - meet.top) / cy);
  return true;
}

int GBitmapPrinter::Stretch(HDC printer, const RECT& to, int sourceX, int sourceY, int sourceWidth,
                            int sourceHeight) {
  // This mode drops surplus rows and columns when shrinking instead of combining their colours.
  SetStretchBltMode(printer, COLORONCOLOR);
  return StretchDIBits(printer, to.left, to.top, to.right - to.left, to.bottom - to.top, sourceX,
                       sourceY, sourceWidth, sourceHeight, Pixels(),
                       reinterpret_cast<const BITMAPINFO*>(image_.data()), DIB_RGB_COLORS, SRCCOPY);
}

// Windows of the NT line is drawn in one call without bands. Elsewhere the driver is asked whether
// it knows the NEXTBAND escape.
bool GBitmapPrinter::Bands(HDC printer) {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT) return false;
  int escape = NEXTBAND;
  return Escape(printer, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape),
                nullptr) > 0;
}

bool GBitmapPrinter::NextBand(HDC printer, RECT& band) {
  return Escape(printer, NEXTBAND, 0, nullptr, &band) > 0;
}

int GBitmapPrinter::DrawBands(HDC printer) {
  int result = 0;
  RECT band;
  // An empty rectangle is how the driver says that the page is finished.
  for (int bands = 0; bands < kMostBands && NextBand(printer, band) && !IsRectEmpty(&band);
       ++bands) {
    for (LONG top = band.top; top < band.bottom; top += kStripRows) {
      // The last strip of a band is cut at the band's bottom edge.
      RECT strip = {band.left, top, band.right, std::min<LONG>(top + kStripRows, band.bottom)};
      RECT source;
      if (!MapStrip(strip, source)) continue;
      // StretchDIBits counts the rows of a bottom-up bitmap from the bottom, so the source is
      // turned over: rows 20 to 40 of 200 start at 200 - 40 = 160. The result returned is that of
      // the last strip drawn.
      result = Stretch(printer, strip, source.left, ImageHeight() - source.bottom,
                       source.right - source.left, source.bottom - source.top);
    }
  }
  return result;
}

int GBitmapPrinter::Draw(HDC printer) {
  if (IsRectEmpty(&target_) || image_.empty()) return 0;
  if (Bands(printer)) return DrawBands(printer);
  return Stretch(printer, target_, 0, 0, ImageWidth(), ImageHeight());
}

void GBitmapPrinter::SetImage(HBITMAP bitmap, HPALETTE palette) {
  BITMAP description = {};
  if (!GetObjectA(bitmap, sizeof description, &description)) return;
  // GetObject fills in this pointer only for a DIB section, whose pixels can be copied directly.
  // Its colours come from its own table, so the palette is not used for it.
  if (description.bmBits)
    SetFromDibSection(bitmap);
  else
    SetFromDeviceBitmap(bitmap, palette);
}

void GBitmapPrinter::SetFromDeviceBitmap(HBITMAP bitmap, HPALETTE palette) {
  // The old image goes first, so a failure further down leaves no image rather than the earlier
  // one.
  image_.clear();
  BITMAP description = {};
  if (!GetObjectA(bitmap, sizeof description, &description) || description.bmWidth <= 0 ||
      description.bmHeight <= 0)
    return;
  const int width = description.bmWidth, height = description.bmHeight;
  const std::size_t rows = RowBytes(24, width) * static_cast<std::size_t>(height);
  // 24-bit pixels need no colour table, so the rows follow the header directly.
  std::vector<std::uint8_t> image(kHeaderSize + rows);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(image.data());
  header->biSize = kHeaderSize;
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  CClientDC screen(nullptr);
  // GetDIBits translates the colours of a palette bitmap through the palette selected in the
  // context, so it has to be selected and realized before the read.
  HPALETTE previous = palette ? SelectPalette(screen.Get(), palette, TRUE) : nullptr;
  if (palette) RealizePalette(screen.Get());
  int read =
      GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(height), image.data() + kHeaderSize,
                reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS);
  if (palette) SelectPalette(screen.Get(), previous, TRUE);
  if (read <= 0) return;
  // Taken over only after a successful read, so a half-filled buffer does not become the image.
  image_ = std::move(image);
  pixelsOffset_ = kHeaderSize;
}

void GBitmapPrinter::SetFromDibSection(HBITMAP bitmap) {
  DIBSECTION section = {};
  // GetObject returns the full structure size only for a DIB section; other bitmaps go through the
  // device path.
  if (GetObjectA(bitmap, sizeof section, &section) != sizeof section || !section.dsBm.bmBits)
    return SetFromDeviceBitmap(bitmap, nullptr);
  const BITMAPINFOHEADER& source = section.dsBmih;
  const int bits = source.biBitCount, width = source.biWidth, height = std::abs(source.biHeight);
  // A count of 0 means the full table for the depth: 256 entries at 8 bits, and none above 8 bits.
  const DWORD entries = source.biClrUsed ? source.biClrUsed : bits <= 8 ? 1u << bits : 0;
  if ((entries != 0 || bits > 8) && source.biCompression != BI_RGB)
    return SetFromDeviceBitmap(bitmap, nullptr);
  const bool bitfields = source.biCompression == BI_BITFIELDS;
  const std::size_t table = bitfields ? 0 : entries * sizeof(RGBQUAD);
  const std::size_t rows = RowBytes(bits, width) * static_cast<std::size_t>(height);
  // Header, colour table and rows lie in one block, as StretchDIBits expects the first two. An
  // 8-bit image of 10 by 5 takes 40 + 1024 + 60 = 1124 bytes, with its pixels at 1064.
  image_.assign(kHeaderSize + table + rows, 0);
  std::memcpy(image_.data(), &source, kHeaderSize);
  // Only the first 40 bytes of the header are copied, so the size must say so for the colour table
  // to be found behind it.
  reinterpret_cast<BITMAPINFOHEADER*>(image_.data())->biSize = kHeaderSize;
  if (table) {
    CMemoryDC memory(nullptr);
    // GetDIBColorTable reads from the DIB section selected in a device context, not from the
    // bitmap handle.
    CSelection selected(memory.Get(), bitmap);
    GetDIBColorTable(memory.Get(), 0, entries,
                     reinterpret_cast<RGBQUAD*>(image_.data() + kHeaderSize));
  }
  pixelsOffset_ = kHeaderSize + table;
  std::memcpy(image_.data() + pixelsOffset_, section.dsBm.bmBits, rows);
}

// The smaller ratio makes both sides fit. A 1600 by 1200 screen on a 4800 by 6600 page gives 3 and
// 5.5, so 3, and ScaledScreen then yields 4800 by 3600. The screen sizes must not be 0.
float PrintScale(int pageWidth, int pageHeight, int screenWidth, int screenHeight) {
  const float across = static_cast<float>(pageWidth) / static_cast<float>(screenWidth),
              down = static_cast<float>(pageHeight) / static_cast<float>(screenHeight);
  return across < down ? across : down;
}

RECT ScaledScreen(float scale, int screenWidth, int screenHeight) {
  // The casts drop the fraction instead of rounding up.
  return {0, 0, static_cast<LONG>(scale * static_cast<float>(screenWidth)),
          static_cast<LONG>(scale * static_cast<float>(screenHeight))};
}

}  // namespace quarn
