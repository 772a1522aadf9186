// Textures of the 3D scene: an image sampled at the nearest texel, and decals that show one
// facing the camera.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "image_loading.h"

namespace quarn {

// A number no other texture of the run has, for back ends that keep copies of textures.
std::uint64_t NewTextureId();

struct Texture {
  Image pixels;
  std::string name;  // the file it was loaded from
  std::uint64_t id = NewTextureId();
  // 0x00RRGGBB at texture coordinates (u, v), repeating beyond 0 to 1.
  std::uint32_t Sample(float u, float v) const;
};

// The image file `name` as a texture: every format of the image loader, and binary PPM.
std::shared_ptr<Texture> LoadTexture(const std::string& name);

// A texture drawn at its frame's origin facing the camera, `width` x `height` in scene
// units, with its texel (`originX`, `originY`) on the origin.
struct Decal {
  std::shared_ptr<Texture> texture;
  float width = 1, height = 1, originX = 0, originY = 0;
};

}  // namespace quarn
