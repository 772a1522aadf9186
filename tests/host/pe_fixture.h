// Small hand-laid PE32 executables for the packer tests: a .text section that
// returns 42, a .rsrc section with an icon and a named group icon, and
// optionally a section after the resources, a certificate table at the end, or
// the sections a linker puts after the resources: base relocations (one, for the
// code's load of the 42) and a debug section with a long name, whose name lives
// in the COFF string table at the end of the file; a debug table in .text points
// into that section.
// Laid out byte by byte here, independent of the code under test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "byte_order.h"

namespace fixture {

struct Options {
  bool section_after_resources = false;  // like the .reloc that mingw puts after .rsrc
  bool with_certificate = false;
  bool relocations_and_debug_after_resources = false;
};

quarn::Bytes MakePe(const Options& options = {});

// Fixed places in every fixture, for tests that damage or read one.
inline constexpr std::size_t kPeOffset = 0x40;  // e_lfanew
inline constexpr std::size_t kFileHeader = kPeOffset + 4;
inline constexpr std::size_t kOptionalHeader = kPeOffset + 24;
inline constexpr std::size_t kSectionTable = kOptionalHeader + 224;
inline constexpr std::size_t kSizeOfHeaders = 0x200;
inline constexpr std::uint32_t kResourceRva = 0x2000;
inline constexpr std::size_t kResourceOffset = 0x400;  // file offset of .rsrc

// The resources it carries: RT_ICON 1 and RT_GROUP_ICON "MAINICON", both US English.
inline constexpr std::uint16_t kEnglish = 1033;
inline const char16_t kGroupName[] = u"MAINICON";
quarn::Bytes IconBytes();
quarn::Bytes GroupIconBytes();

// Where the relocated and debug parts are in the fixture with relocations and debug information.
inline constexpr std::uint32_t kRelocationRva = 0x3000;
inline constexpr std::uint32_t kDebugRva = 0x4000;
inline constexpr std::size_t kDebugOffset = 0x800;
inline constexpr std::size_t kStringTableOffset = 0xA00;
inline constexpr std::size_t kDebugTableOffset = 0x220;  // file offset of the debug table in .text
inline constexpr std::uint8_t kDebugFill = 0xDB;
quarn::Bytes RelocationBytes();

// The signature blob the certificate table points at.
quarn::Bytes CertificateBytes();

}  // namespace fixture
