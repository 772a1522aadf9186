// CPicture: a picture that OLE's picture loader decoded (BMP, GIF, JPEG, PNG and the other
// formats it reads), and the set of the pictures that the image commands made, whose
// addresses programs hold as image numbers.
#pragma once
#include <windows.h>
#include <olectl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "com_ptr.h"

namespace quarn {

// The whole of a file's bytes; none when it cannot be read.
std::vector<std::uint8_t> FileBytes(const std::string& path);

// The bytes of a resource of `module` (nullptr: none when it is missing or empty).
struct ResourceData {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};
ResourceData FindResourceData(HMODULE module, const char* type, const char* name);

class CPicture {
 public:
  CPicture() = default;
  CPicture(const CPicture&) = delete;
  CPicture& operator=(const CPicture&) = delete;
  virtual ~CPicture() = default;

  // Decodes `count` bytes; BMP data that fails IsSoundBitmap is refused before OLE sees it.
  bool LoadFromMemory(const std::uint8_t* bytes, std::size_t count);
  // The bytes of the executable's own resource `name` of `type`; false when it is missing
  // or empty.
  bool LoadFromResource(const char* type, const char* name);
  bool LoadFromFile(const std::string& path);
  // Draws the picture upright into width x height at (x, y).
  bool Draw(HDC dc, int x, int y, int width, int height);
  // Draws it at its natural size: its HIMETRIC size at the context's pixels per inch.
  bool DrawNatural(HDC dc, int x, int y);
  // Its natural size in pixels of `dc`; false when empty.
  bool NaturalSize(HDC dc, int& width, int& height);
  void Empty() { picture_.Reset(); }

 private:
  ComPtr<IPicture> picture_;
};

// The pictures that image numbers name. The set owns them; a number that is no picture's
// address finds nothing, so that a picture freed twice, or some other number passed as a
// picture, cannot reach freed memory.
namespace pictures {
// Keeps `picture` and returns its number.
std::uintptr_t Keep(std::unique_ptr<CPicture> picture);
// The picture of a number, or nullptr.
CPicture* Find(std::uintptr_t number);
// Deletes the picture of a number; nothing for a number that names none.
void Free(std::uintptr_t number);
// How many pictures are kept.
std::size_t Count();
}  // namespace pictures

}  // namespace quarn
