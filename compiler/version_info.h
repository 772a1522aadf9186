// The version information of an executable: what Windows shows as its file properties, kept
// as the resource VS_VERSIONINFO (type 16, number 1).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "byte_order.h"

namespace quarn {

inline constexpr std::uint16_t kRtVersion = 16;
inline constexpr std::uint16_t kVersionResourceNumber = 1;
inline constexpr std::uint16_t kUsEnglish = 0x0409;
inline constexpr std::uint16_t kUnicodeCodePage = 0x04B0;
inline constexpr std::size_t kMaxVersionText = 255;  // characters of one property

// What the program says of itself; empty fields are not given.
struct VersionInfo {
  std::string version;  // "1.2.3.4" as written
  std::u16string product, company, description, copyright;

  bool empty() const {
    return version.empty() && product.empty() && company.empty() && description.empty() &&
           copyright.empty();
  }
  // Every field that `over` gives replaces this one's.
  void Override(const VersionInfo& over);
};

using VersionNumbers = std::array<std::uint16_t, 4>;

// One to four numbers from 0 to 65535 joined by dots; missing ones are 0. Otherwise nothing,
// with `bad_at` the offset of the first character at fault.
std::optional<VersionNumbers> ParseVersion(const std::string& text, std::size_t& bad_at);
inline constexpr char kVersionRule[] =
    "a version is one to four numbers from 0 to 65535 joined by dots, like \"1.2.3.4\"";

// The VS_VERSIONINFO bytes: the fixed file information with the version as file and product
// version, the strings for US English in Unicode (FileVersion and ProductVersion always,
// OriginalFilename, and the given ones), and the translation that names that table.
// The version must be valid or empty (0.0.0.0).
Bytes VersionResource(const VersionInfo& info, const std::u16string& original_filename);

}  // namespace quarn
