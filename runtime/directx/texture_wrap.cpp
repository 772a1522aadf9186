// Texture wraps: flat, cylinder, sphere, chrome, sheet and box coordinates in the wrap's axes.
#include "texture_wrap.h"

#include <cmath>
#include <vector>

namespace quarn {
namespace {

constexpr float kTwoPi = 6.28318530718f, kPi = 3.14159265359f;

// The normal of each vertex: the mesh's own where a face gives one, else the average of its
// faces' normals.
std::vector<Vector3> VertexNormals(const MeshBuilder& mesh) {
  std::vector<Vector3> normals(mesh.Positions.size());
  for (const Face& face : mesh.Faces)
    for (std::size_t k = 0; k < face.vertices.size(); ++k) {
      Vector3 n = mesh.FaceNormal(face);
      if (k < face.normals.size() && face.normals[k] >= 0 &&
          static_cast<std::size_t>(face.normals[k]) < mesh.Normals.size())
        n = mesh.Normals[static_cast<std::size_t>(face.normals[k])];
      auto v = static_cast<std::size_t>(face.vertices[k]);
      normals[v] = normals[v] + n;
    }
  for (Vector3& n : normals) n = Normalized(n);
  return normals;
}

}  // namespace

void ApplyWrap(const TextureWrap& wrap, const Matrix& toReference, MeshBuilder& mesh) {
  Vector3 z = Normalized(wrap.direction);
  Vector3 x = Normalized(Cross(wrap.up, z));
  if (Length(z) == 0 || Length(x) == 0) return;
  Vector3 y = Cross(z, x);
  std::vector<Vector3> normals = VertexNormals(mesh);
  auto in = [&](Vector3 v) { return Vector3{Dot(v, x), Dot(v, y), Dot(v, z)}; };
  for (std::size_t i = 0; i < mesh.Positions.size(); ++i) {
    Vector3 p = in(TransformPoint(mesh.Positions[i], toReference) - wrap.origin);
    Vector3 n = in(Normalized(TransformDirection(normals[i], toReference)));
    float a = p.x, b = p.y;  // flat and sheet: the plane across the direction
    switch (wrap.type) {
      case kWrapCylinder:
        a = std::atan2(p.x, p.z) / kTwoPi;
        break;
      case kWrapSphere:
        a = std::atan2(p.x, p.z) / kTwoPi;
        b = Length(p) > 0 ? std::acos(p.y / Length(p)) / kPi : 0;
        break;
      case kWrapChrome:  // the normal's direction, as a reflection of the surroundings
        a = (n.x + 1) / 2;
        b = (1 - n.y) / 2;
        break;
      case kWrapBox:  // the plane across the normal's largest axis
        if (std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z))
          a = p.z;
        else if (std::fabs(n.y) >= std::fabs(n.z))
          b = p.z;
        break;
      default:
        break;
    }
    mesh.TexCoords[i] = {wrap.scaleU * a - wrap.offsetU, wrap.scaleV * b - wrap.offsetV};
  }
}

}  // namespace quarn
