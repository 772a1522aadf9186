// Files that become resources of a built program: icons, bitmaps and anything else.
#include "resource_files.h"

#include <algorithm>
#include <filesystem>

#include "error.h"
#include "quarn/bitmap_check.h"
#include "file_io.h"
#include "table_file.h"

namespace quarn {
namespace {

// Turns the bytes of a file into entries of a resource table. AddResourceFile reads the file and
// chooses by its extension: an icon file is split into one entry per image plus a group that
// refers to them by number, a bitmap loses its file header, and other files are stored unchanged.
// Problems found while converting are thrown as Error and get the path put in front there.
constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr std::size_t kGroupEntrySize = 14;
constexpr std::size_t kBitmapFileHeaderSize = 14;

// One more than the highest icon number in use, or 1 if there is none. Gaps stay unused: icons 1,
// 2 and 7 give 8. Named icons do not count.
std::uint16_t NextIconNumber(const ResourceTable& table) {
  std::uint16_t next = 1;
  for (const ResourceEntry& e : table.entries())
    if (e.type == ResourceId::Number(kRtIcon) && !e.name.is_name() && e.name.number() >= next)
      next = static_cast<std::uint16_t>(e.name.number() + 1);
  return next;
}

// The dot is kept, so logo.ico gives ".ICO".
std::string Extension(const std::string& path) {
  return UpperAscii(std::filesystem::path(path).extension().string());
}

}  // namespace

ResourceId ParseResourceId(const std::string& text, bool is_type) {
  const std::string upper = UpperAscii(text);
  if (is_type && upper == "RCDATA") return ResourceId::Number(kRtRcdata);
  if (is_type && upper == "BITMAP") return ResourceId::Number(kRtBitmap);
  // At most five digits reach stoul, so it cannot overflow. Digits outside 1 to 65535, such as "0"
  // or "70000", fall through and become a name; "007" is number 7.
  if (!text.empty() && text.size() <= 5 &&
      text.find_first_not_of("0123456789") == std::string::npos) {
    const unsigned long number = std::stoul(text);
    if (number >= 1 && number <= 0xFFFF)
      return ResourceId::Number(static_cast<std::uint16_t>(number));
  }
  if (text.empty()) throw Error("an empty resource name");
  return ResourceId::Name(std::u16string(upper.begin(), upper.end()));
}

void AddIconResource(ResourceTable& table, const ResourceId& name, const Bytes& ico) {
  // An icon file starts with a zero word, the type 1 and the image count.
  if (ico.size() < kIconDirSize || Read16(ico, 0) != 0 || Read16(ico, 2) != 1 ||
      Read16(ico, 4) == 0)
    throw Error("not an icon file");
  const std::uint16_t count = Read16(ico, 4);
  if (ico.size() < kIconDirSize + count * kIconEntrySize) throw Error("truncated icon directory");
  // The bytes start as zero, which already is the right first word of the group header.
  Bytes group(kIconDirSize + count * kGroupEntrySize);
  Write16(group, 2, 1);
  Write16(group, 4, count);
  std::uint16_t number = NextIconNumber(table);
  for (std::uint16_t i = 0; i < count; ++i, ++number) {
    const std::size_t entry = kIconDirSize + i * kIconEntrySize;
    const std::uint32_t size = Read32(ico, entry + 8), offset = Read32(ico, entry + 12);
    // Subtracting after the first test avoids adding offset and size, whose 32-bit sum could wrap.
    if (offset > ico.size() || size > ico.size() - offset)
      throw Error("icon image " + std::to_string(i + 1) + " lies outside the file");
    const std::size_t out = kIconDirSize + i * kGroupEntrySize;
    // The two entry formats share their first 12 bytes. The file's 4-byte image offset is then
    // replaced by the 2-byte number of the icon resource, hence 14 bytes instead of 16.
    std::copy(ico.begin() + static_cast<std::ptrdiff_t>(entry),
              ico.begin() + static_cast<std::ptrdiff_t>(entry + 12),
              group.begin() + static_cast<std::ptrdiff_t>(out));
    Write16(group, out + 12, number);
    table.Set(ResourceId::Number(kRtIcon), ResourceId::Number(number), kLanguageNeutral,
              Bytes(ico.begin() + offset, ico.begin() + offset + size));
  }
  table.Set(ResourceId::Number(kRtGroupIcon), name, kLanguageNeutral, std::move(group));
}

void AddBitmapResource(ResourceTable& table, const ResourceId& name, const Bytes& bmp) {
  // At least one byte must follow the 14-byte file header.
  if (bmp.size() <= kBitmapFileHeaderSize || bmp[0] != 'B' || bmp[1] != 'M')
    throw Error("not a bitmap file");
  // The check sees the whole file, before the header is cut off.
  if (!IsSoundBitmap(bmp.data(), bmp.size(), true))
    throw Error(
        "a broken bitmap: its headers promise more than the file holds, or a format "
        "no loader reads");
  table.Set(ResourceId::Number(kRtBitmap), name, kLanguageNeutral,
            Bytes(bmp.begin() + kBitmapFileHeaderSize, bmp.end()));
}

void AddResourceFile(ResourceTable& table, const std::string& type, const std::string& name,
                     const std::string& path) {
  // Read outside the try block, so an error from reading passes on without the added prefix.
  const Bytes bytes = ReadFileBytes(path);
  try {
    const ResourceId id = ParseResourceId(name, false);
    const std::string extension = Extension(path);
    // For icons and bitmaps `type` is ignored and not even parsed.
    if (extension == ".ICO") return AddIconResource(table, id, bytes);
    if (extension == ".BMP") return AddBitmapResource(table, id, bytes);
    table.Set(ParseResourceId(type, true), id, kLanguageNeutral, bytes);
  } catch (const Error& e) {
    throw Error(path + ": " + e.what());
  }
}

}  // namespace quarn
