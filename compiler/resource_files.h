// Files that become resources of a built program: icons, bitmaps and anything else.
#pragma once
#include <string>

#include "byte_order.h"
#include "resources.h"

namespace quarn {

inline constexpr std::uint16_t kRtBitmap = 2;
inline constexpr std::uint16_t kProgramIcon = 101;  // the icon of the program's windows

// "10" is resource number 10; any other text is a name (stored upper case, as Windows looks
// names up). RCDATA and BITMAP stand for their type numbers.
ResourceId ParseResourceId(const std::string& text, bool is_type);

// A .ico file as the icon group `name` with its images (numbered after those already there).
// Throws Error for a file that is no icon.
void AddIconResource(ResourceTable& table, const ResourceId& name, const Bytes& ico);

// A .bmp file as RT_BITMAP `name`, without its file header. Throws Error for no bitmap.
void AddBitmapResource(ResourceTable& table, const ResourceId& name, const Bytes& bmp);

// Adds `path` by its extension: .ico and .bmp as above, any other file as it is under `type`.
// Errors name the file.
void AddResourceFile(ResourceTable& table, const std::string& type, const std::string& name,
                     const std::string& path);

}  // namespace quarn
