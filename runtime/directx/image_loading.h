// Images for sprites and tile sets, recognised by their content: loaded from files or from
// bitmap resources of the executable, every size checked before anything is allocated.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

// An image as 0x00RRGGBB pixels, row by row from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The widest and tallest image loaded.
constexpr int kLargestImage = 16384;

// The bytes of the bitmap resource `name` of the executable (a packed bitmap); false for none.
bool BitmapResource(const std::string& name, const std::uint8_t*& data, std::size_t& size);

// The image file `name`, else the bitmap resource of that name; false when neither loads.
// A file of a type no loader knows writes its line to the debugger output.
bool LoadImageNamed(const std::string& name, Image& image);
// The bytes of an image file of any format the loader knows; a file of a type it does not
// know writes its line to the debugger output.
bool DecodeImage(const std::uint8_t* data, std::size_t size, Image& image);
// A packed bitmap: its information header, colour table and pixels (a bitmap resource).
bool DecodePackedBitmap(const std::uint8_t* data, std::size_t size, Image& image);

}  // namespace quarn
