// Texture wraps: texture coordinates for every vertex of a mesh, computed from the vertex's
// place (and for chrome and box wraps its normal) in the wrap's own axes.
#pragma once
#include "geometry3d.h"
#include "mesh_builder.h"

namespace quarn {

enum WrapType {
  kWrapFlat = 0,
  kWrapCylinder = 1,
  kWrapSphere = 2,
  kWrapChrome = 3,
  kWrapSheet = 4,
  kWrapBox = 5
};

struct TextureWrap {
  int type = kWrapFlat;
  // The wrap's origin and axes (z along the direction, y along the up vector), in the
  // reference frame's coordinates.
  Vector3 origin, direction = {0, 0, 1}, up = {0, 1, 0};
  float offsetU = 0, offsetV = 0, scaleU = 1, scaleV = 1;
};

// Sets the texture coordinates of every vertex of `mesh`, whose coordinates `toReference`
// takes into the reference frame's. A wrap whose direction and up make no axes does nothing.
void ApplyWrap(const TextureWrap& wrap, const Matrix& toReference, MeshBuilder& mesh);

}  // namespace quarn
