// A file read whole into memory, for the loaders of pictures, images, maps and meshes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

// The whole file `name`, when it can be read and holds at most `most` bytes; `bytes` is
// left empty otherwise.
bool ReadWholeFile(const std::string& name, std::vector<std::uint8_t>& bytes, std::size_t most);

}  // namespace quarn
