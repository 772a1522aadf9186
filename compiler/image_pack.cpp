// Packing a scrambled program image into a copy of the run-time, and reading it back.
#include "image_pack.h"

#include <utility>

#include "error.h"
#include "file_io.h"
#include "image_scramble.h"
#include "pe_file.h"

namespace quarn {
namespace {

// Runs `step`, prefixing any Error with the file it concerns.
template <typename Step>
auto AboutFile(const std::string& path, Step step) {
  try {
    return step();
  } catch (const Error& e) {
    throw Error(path + ": " + e.what());
  }
}

}  // namespace

Bytes StoredImage(Bytes plain) {
  if (plain.empty()) throw Error("empty program image");
  // The zero goes on before scrambling, so it is scrambled too: bytes 41 42 become 41 42 00, while
  // 41 42 00 stays as it is.
  if (plain.back() != 0) plain.push_back(0);
  ScrambleImage(plain.data(), plain.size());
  return plain;
}

Bytes PackImage(Bytes runtime, Bytes plain) {
  PeFile pe = PeFile::Parse(std::move(runtime));
  ResourceTable table = ReadResources(pe);
  // Set names a single language, so an image stored under another one would otherwise stay beside
  // the new image.
  table.RemoveAllLanguages(ImageResourceType(), ImageResourceName());
  table.Set(ImageResourceType(), ImageResourceName(), kLanguageNeutral,
            StoredImage(std::move(plain)));
  WriteResources(pe, table);
  return pe.bytes();
}

Bytes UnpackImage(Bytes exe) {
  const PeFile pe = PeFile::Parse(std::move(exe));
  const ResourceTable table = ReadResources(pe);
  const ResourceEntry* image =
      table.Find(ImageResourceType(), ImageResourceName(), kLanguageNeutral);
  // The language-neutral image wins; without one, the first image listed in another language is
  // taken.
  if (!image) {
    const auto others = table.FindAllLanguages(ImageResourceType(), ImageResourceName());
    if (others.empty()) throw Error("no program image (RCDATA \"A6F2D1FB\") in this file");
    image = others.front();
  }
  // Unscrambling works in place and the table is const, so it needs its own copy.
  Bytes plain = image->bytes;
  UnscrambleImage(plain.data(), plain.size());
  return plain;
}

void PackFile(const std::string& image_path, const std::string& runtime_path,
              const std::string& out_path) {
  Bytes image = ReadFileBytes(image_path);
  // Tested here although StoredImage tests it too: inside AboutFile the message would blame the
  // run-time file.
  if (image.empty()) throw Error(image_path + ": empty program image");
  Bytes runtime = ReadFileBytes(runtime_path);
  const Bytes packed =
      AboutFile(runtime_path, [&] { return PackImage(std::move(runtime), std::move(image)); });
  WriteFileReplacing(out_path, packed);
}

void UnpackFile(const std::string& exe_path, const std::string& out_path) {
  Bytes exe = ReadFileBytes(exe_path);
  // The output is written only after unpacking has succeeded, so an exe without an image leaves
  // out_path untouched.
  const Bytes image = AboutFile(exe_path, [&] { return UnpackImage(std::move(exe)); });
  WriteFileReplacing(out_path, image);
}

}  // namespace quarn
