// Writes the box of the .x file tests as DIR/box_text.x and DIR/box_binary.x, for readers of
// other implementations to check: every part and the templates, with one material (such readers
// make a mesh of each material's faces) and so without a texture name.
#include <cstdio>
#include <string>

#include "x_box.h"

namespace {

bool Save(const std::string& path, int format) {
  quarn::XMesh box = quarn::MakeXBox();
  box.materials.resize(1);
  box.faceMaterials.assign(box.faces.size(), 0);
  std::vector<std::uint8_t> bytes;
  if (!quarn::WriteXMesh(box, format, quarn::kXSaveAll | quarn::kXSaveTemplates, bytes))
    return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_x_box DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  return Save(dir + "/box_text.x", quarn::kXText) && Save(dir + "/box_binary.x", quarn::kXBinary)
             ? 0
             : 1;
}
