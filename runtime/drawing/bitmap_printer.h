// GBitmapPrinter: a bitmap made device-independent and stretched onto a printer context,
// in strips of bands on printers that band.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

namespace quarn {

class GBitmapPrinter {
 public:
  // How the target rectangle is found from the page (Place).
  enum Placement : std::int32_t { kFitWidth = 0, kFitHeight = 1, kFillPage = 2, kAsSet = 3 };
  static constexpr int kStripRows = 75;

  explicit GBitmapPrinter(std::int32_t placement = kAsSet) : placement_(placement) {}
  GBitmapPrinter(const GBitmapPrinter&) = delete;
  GBitmapPrinter& operator=(const GBitmapPrinter&) = delete;

  // Places and draws the image; nothing without an image or a context.
  virtual void PrintOn(HDC printer);
  // The same as a whole document of one page, named by the document name.
  virtual void PrintDocument(HDC printer);
  // Draws at the target rectangle: the result of the last GDI call.
  virtual int Draw(HDC printer);
  // A DIB section is copied, any other bitmap converted to 24 bits.
  virtual void SetImage(HBITMAP bitmap, HPALETTE palette);
  virtual const char* DocumentName() const { return documentName_; }
  virtual void SetDocumentName(const char* name);
  virtual RECT TargetRect() const { return target_; }
  virtual void SetTargetRect(const RECT& target);
  virtual std::int32_t GetPlacement() const { return placement_; }
  virtual void Place(HDC printer);
  // Meets `strip` with the target rectangle (the strip becomes their intersection) and maps
  // it to the image's rectangle `source`; false when they don't meet.
  virtual bool MapStrip(RECT& strip, RECT& source) const;
  virtual void SetFromDeviceBitmap(HBITMAP bitmap, HPALETTE palette);
  virtual void SetFromDibSection(HBITMAP bitmap);

  const BITMAPINFOHEADER* Header() const;
  const std::uint8_t* Pixels() const {
    return image_.empty() ? nullptr : image_.data() + pixelsOffset_;
  }

 protected:
  // The printer's side, which tests replace: banding, its bands, its capabilities, and the
  // stretch of part of the image onto it.
  virtual bool Bands(HDC printer);
  virtual bool NextBand(HDC printer, RECT& band);
  virtual int Capability(HDC printer, int index) { return GetDeviceCaps(printer, index); }
  virtual int Stretch(HDC printer, const RECT& to, int sourceX, int sourceY, int sourceWidth,
                      int sourceHeight);

 private:
  int ImageWidth() const;
  int ImageHeight() const;  // absolute
  int DrawBands(HDC printer);

  std::vector<std::uint8_t> image_;  // header, colour table and pixels
  std::size_t pixelsOffset_ = 0;
  char documentName_[MAX_PATH] = {};
  RECT target_ = {};
  std::int32_t placement_;
};

// The scale at which a screen of screenWidth x screenHeight fits a printable area, the same
// across and down (single precision).
float PrintScale(int pageWidth, int pageHeight, int screenWidth, int screenHeight);
// The screen scaled by it from the page's top-left corner, each side truncated.
RECT ScaledScreen(float scale, int screenWidth, int screenHeight);

// x + 0.5, truncated toward zero.
inline int Rounded(double x) { return static_cast<int>(x + 0.5); }

}  // namespace quarn
