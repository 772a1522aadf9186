// The VS_VERSIONINFO resource: parsing version texts and laying out the nested blocks.
#include "version_info.h"

#include <utility>
#include <vector>

#include "error.h"

namespace quarn {
namespace {

// Builds the version resource as a tree of blocks in memory and then writes it out as bytes.
// VersionResource checks the version text with ParseVersion, packs its numbers into the fixed
// part, and hangs the strings and the translation below the root. Write goes through the tree
// depth first, because a block's length includes its children and is known only once they are
// written.
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedStructVersion = 0x00010000;
constexpr std::uint32_t kFileFlagsMask = 0x3F;
constexpr std::uint32_t kOsNtWindows32 = 0x00040004;
constexpr std::uint32_t kFileTypeApplication = 1;
constexpr std::size_t kFixedInfoSize = 52;
constexpr std::uint16_t kBinary = 0, kText = 1;

// One block of the tree: length, value length, type, key, padding, value, padding, children.
// Every block starts on a 4-byte boundary of the resource.
class Block {
 public:
  Block(std::u16string key, std::uint16_t type) : key_(std::move(key)), type_(type) {}

  // Call it once for a block: a second call would append to value_ but count only the new text.
  // "ab" takes 6 bytes with its zero and has the length 3.
  Block& Text(const std::u16string& text) {
    for (char16_t c : text) Put16(value_, c);
    Put16(value_, 0);
    value_length_ = static_cast<std::uint16_t>(text.size() + 1);  // counted in characters
    return *this;
  }
  Block& Binary(Bytes value) {
    value_ = std::move(value);
    value_length_ = static_cast<std::uint16_t>(value_.size());
    return *this;
  }
  Block& Add(Block child) {
    children_.push_back(std::move(child));
    return *this;
  }

  // The first 6 bytes are held for the length, value length and type, filled in at the end. A
  // "Translation" block has 6 + 24 bytes up to the key's zero, is padded to 32, and with its
  // 4-byte value has the length 36.
  Bytes Write() const {
    Bytes out(6, 0);
    for (char16_t c : key_) Put16(out, c);
    Put16(out, 0);
    Pad(out);
    out.insert(out.end(), value_.begin(), value_.end());
    for (const Block& child : children_) {
      // Padding comes before a child, so it counts in the parent's length and not in the child's
      // own.
      Pad(out);
      const Bytes bytes = child.Write();
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // The length field has 16 bits; this test also covers the casts of value lengths in Text and
    // Binary.
    if (out.size() > 0xFFFF) throw Error("version information too long");
    Write16(out, 0, static_cast<std::uint16_t>(out.size()));
    Write16(out, 2, value_length_);
    Write16(out, 4, type_);
    return out;
  }

 private:
  static void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  static void Pad(Bytes& b) { b.resize(AlignUp(b.size(), 4), 0); }

  std::u16string key_;
  std::uint16_t type_;
  std::uint16_t value_length_ = 0;
  Bytes value_;
  std::vector<Block> children_;
};

std::u16string Widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

Bytes FixedFileInfo(const VersionNumbers& v) {
  Bytes b(kFixedInfoSize, 0);
  const std::uint32_t high = std::uint32_t{v[0]} << 16 | v[1],
                      low = std::uint32_t{v[2]} << 16 | v[3];
  const std::uint32_t fields[] = {
      kFixedSignature, kFixedStructVersion, high, low, high, low, kFileFlagsMask, 0,
      kOsNtWindows32,  kFileTypeApplication};
  for (std::size_t i = 0; i < std::size(fields); ++i) Write32(b, 4 * i, fields[i]);
  return b;  // subtype and file date stay 0
}

}  // namespace

void VersionInfo::Override(const VersionInfo& over) {
  if (!over.version.empty()) version = over.version;
  for (auto field : {&VersionInfo::product, &VersionInfo::company, &VersionInfo::description,
                     &VersionInfo::copyright})
    if (!(over.*field).empty()) this->*field = over.*field;
}

std::optional<VersionNumbers> ParseVersion(const std::string& text, std::size_t& bad_at) {
  VersionNumbers numbers{};
  std::size_t part = 0, digits = 0;
  std::uint32_t value = 0;
  // Runs one step past the text, so that the end closes the last number as a dot would. "1..2"
  // fails with bad_at 2, and so does "1.".
  for (std::size_t at = 0; at <= text.size(); ++at) {
    bad_at = at;
    if (at == text.size() || text[at] == '.') {
      if (digits == 0) return std::nullopt;  // an empty number
      numbers[part++] = static_cast<std::uint16_t>(value);
      if (at < text.size() && part == numbers.size()) return std::nullopt;  // a fifth follows
      value = 0;
      digits = 0;
    } else if (text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(text[at] - '0');
      ++digits;
      // Tested at every digit, so value cannot grow past 655359 and wrap; "65536" fails at its
      // last digit.
      if (value > 0xFFFF) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

Bytes VersionResource(const VersionInfo& info, const std::u16string& original_filename) {
  const std::string version = info.version.empty() ? "0.0.0.0" : info.version;
  std::size_t bad_at = 0;
  const auto numbers = ParseVersion(version, bad_at);
  if (!numbers) throw Error(std::string(kVersionRule) + ", not \"" + version + "\"");

  // The strings keep the version as written: "1.2" stays "1.2" here, while the fixed part holds
  // 1.2.0.0.
  const std::pair<const char16_t*, std::u16string> strings[] = {
      {u"CompanyName", info.company},           {u"FileDescription", info.description},
      {u"FileVersion", Widen(version)},         {u"LegalCopyright", info.copyright},
      {u"OriginalFilename", original_filename}, {u"ProductName", info.product},
      {u"ProductVersion", Widen(version)}};
  // The key is the language and code page in hex, 0409 and 04B0, and must name the same pair as
  // the translation below.
  Block table(u"040904B0", kText);
  for (const auto& [key, text] : strings)
    if (!text.empty()) table.Add(Block(key, kText).Text(text));

  Bytes translation(4, 0);
  Write16(translation, 0, kUsEnglish);
  Write16(translation, 2, kUnicodeCodePage);
  return Block(u"VS_VERSION_INFO", kBinary)
      .Binary(FixedFileInfo(*numbers))
      .Add(Block(u"StringFileInfo", kText).Add(std::move(table)))
      .Add(Block(u"VarFileInfo", kText)
               .Add(Block(u"Translation", kBinary).Binary(std::move(translation))))
      .Write();
}

}  // namespace quarn
