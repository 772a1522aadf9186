// The box of the .x file tests: (-1, -2, -3) to (1, 2, 3), eight corners, two triangles to
// each side with their corners clockwise as seen from outside, a normal per side, texture
// coordinates and two materials, the second textured.
#pragma once
#include "x_file.h"

namespace quarn {

inline XMesh MakeXBox() {
  XMesh box;
  for (int corner = 0; corner < 8; ++corner) {
    box.positions.push_back(
        {corner & 4 ? 1.f : -1.f, corner & 2 ? 2.f : -2.f, corner & 1 ? 3.f : -3.f});
    box.texcoords.push_back({corner & 4 ? 1.f : 0.f, corner & 2 ? 0.f : 1.f});
  }
  box.materials.resize(2);
  box.materials[0] = {{1, 0.5f, 0.25f, 1}, 8, {1, 1, 1}, {0, 0, 0.125f}, ""};
  box.materials[1] = {{0, 0, 1, 0.5f}, 0, {0, 0, 0}, {0, 0, 0}, "box.bmp"};
  for (int axis = 0; axis < 3; ++axis) {
    int u = 4 >> ((axis + 1) % 3), v = 4 >> ((axis + 2) % 3);  // the side's other two axes
    for (int end = 0; end < 2; ++end) {
      int base = end ? 4 >> axis : 0;
      std::uint32_t ring[4] = {std::uint32_t(base), std::uint32_t(base + u),
                               std::uint32_t(base + u + v), std::uint32_t(base + v)};
      // (u, v, axis) is a cyclic order, so u then v makes a normal along +axis: the negative
      // side takes the ring backwards.
      if (!end) std::swap(ring[1], ring[3]);
      std::array<float, 3> normal = {0, 0, 0};
      normal[axis] = end ? 1.f : -1.f;
      box.normals.push_back(normal);
      auto side = static_cast<std::uint32_t>(box.normals.size() - 1);
      box.faces.push_back({ring[0], ring[1], ring[2]});
      box.faces.push_back({ring[0], ring[2], ring[3]});
      box.faceNormals.insert(box.faceNormals.end(), 2, {side, side, side});
      box.faceMaterials.insert(box.faceMaterials.end(), 2, side % 2);
    }
  }
  return box;
}

}  // namespace quarn
