// Writes a fixture PE32 for the shell tests, or a scrambled copy of an image.
//   make_fixture OUT.exe [--section-after-resources] [--relocations-and-debug] [--certificate]
//   make_fixture --scramble IMAGE OUT
#include <cstdio>
#include <fstream>
#include <string>

#include "image_scramble.h"
#include "pe_fixture.h"

namespace {

// Builds a small PE file from command-line switches and writes it out, or reads a file whole,
// scrambles it in memory and writes the result. Both paths end in Write, whose result becomes exit
// status 0 or 1; a missing output name or an unknown option gives 2 before anything is written.
bool Write(const std::string& path, const quarn::Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int Scramble(const std::string& in_path, const std::string& out_path) {
  std::ifstream in(in_path, std::ios::binary);
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  quarn::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  quarn::ScrambleImage(bytes.data(), bytes.size());
  return Write(out_path, bytes) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested first, and only with exactly two paths, since argv[1] is otherwise taken as the output
  // name.
  if (argc == 4 && std::string(argv[1]) == "--scramble") return Scramble(argv[2], argv[3]);
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: make_fixture OUT.exe [--section-after-resources] "
                 "[--relocations-and-debug] [--certificate]\n");
    return 2;
  }
  fixture::Options options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--section-after-resources") {
      options.section_after_resources = true;
    } else if (arg == "--relocations-and-debug") {
      options.relocations_and_debug_after_resources = true;
    } else if (arg == "--certificate") {
      options.with_certificate = true;
    } else {
      std::fprintf(stderr, "make_fixture: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  return Write(argv[1], fixture::MakePe(options)) ? 0 : 1;
}
