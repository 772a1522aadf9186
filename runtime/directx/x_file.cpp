// Reading and writing DirectX .x mesh files (not yet built: both refuse).
#include "x_file.h"

namespace quarn {

bool ReadXMesh(const std::uint8_t*, std::size_t, int, XMesh&) { return false; }

bool WriteXMesh(const XMesh&, int, std::uint32_t, std::vector<std::uint8_t>&) { return false; }

}  // namespace quarn
