// Mesh builders: adding and changing vertices, normals and faces, the box and sphere shapes,
// generated normals, bounds and deleting vertices.
#include "mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace quarn {
namespace {

// Builds and edits an indexed polygon mesh held in lists that must stay in step. Positions and
// TexCoords grow and shrink together, VertexColours is empty or as long as they are, and faces
// refer to vertices and normals by number. New faces start from NewFace with the current colour
// and material, which SetColour and SetMaterial also write into the faces already there. The
// sphere turns its faces outward with FaceNormal and ends with GenerateNormals; both read
// Positions by face vertex number unchecked, so those numbers must be valid before either runs.
constexpr float kPi = 3.14159265358979f;

template <class T>
bool Within(const std::vector<T>& items, int index) {
  // The sign is tested first, since a negative index cast to size_t would become a huge number.
  return index >= 0 && static_cast<std::size_t>(index) < items.size();
}

}  // namespace

int MeshBuilder::AddVertex(Vector3 position) {
  Positions.push_back(position);
  // A slot is added even without coordinates, so that SetTextureCoordinate accepts each vertex
  // number.
  TexCoords.push_back({});
  // An empty list means that the vertices have no colours, so it must stay empty here; otherwise
  // it grows along with Positions.
  if (!VertexColours.empty()) VertexColours.push_back(Colour);
  return static_cast<int>(Positions.size()) - 1;
}

int MeshBuilder::AddNormal(Vector3 normal) {
  Normals.push_back(normal);
  return static_cast<int>(Normals.size()) - 1;
}

bool MeshBuilder::SetVertex(int index, Vector3 position) {
  if (!Within(Positions, index)) return false;
  Positions[static_cast<std::size_t>(index)] = position;
  return true;
}

bool MeshBuilder::SetNormal(int index, Vector3 normal) {
  if (!Within(Normals, index)) return false;
  Normals[static_cast<std::size_t>(index)] = normal;
  return true;
}

bool MeshBuilder::SetTextureCoordinate(int index, float u, float v) {
  if (!Within(TexCoords, index)) return false;
  TexCoords[static_cast<std::size_t>(index)] = {u, v};
  return true;
}

void MeshBuilder::AddFacesIndexed(const std::int32_t* data, std::size_t count) {
  std::size_t at = 0;
  while (at < count) {
    std::int32_t corners = data[at++];
    // A count of 0, 1, 2 or below ends the list. Comparing with the numbers left, count - at,
    // avoids an addition that could overflow. For example 3, 0, 1, 2, 0 gives one triangle and
    // stops at the last 0.
    if (corners < 3 || static_cast<std::size_t>(corners) > count - at) return;
    Face face = NewFace();
    for (std::int32_t k = 0; k < corners; ++k) {
      std::int32_t index = data[at++];
      // The unfinished face is dropped here, while the faces added before it stay.
      if (!ValidVertex(index)) return;
      face.vertices.push_back(index);
    }
    Faces.push_back(std::move(face));
  }
}

void MeshBuilder::SetColour(std::uint32_t argb) {
  Colour = argb;
  for (Face& face : Faces) face.colour = argb;
  // Vertex colours take the place of face colours, so they must change too or the new colour would
  // not show.
  for (std::uint32_t& vertex : VertexColours) vertex = argb;
}

void MeshBuilder::SetMaterial(const Material& material) {
  // Every face takes the new material, so the old ones are no longer needed.
  Materials.assign(1, material);
  CurrentMaterial = 0;
  for (Face& face : Faces) face.material = 0;
}

const Material& MeshBuilder::MaterialOf(const Face& face) const {
  // One shared default for faces with material -1 or a number past the list, so that a reference
  // can be returned in both cases.
  static const Material kNone;
  return Within(Materials, face.material) ? Materials[static_cast<std::size_t>(face.material)]
                                          : kNone;
}

Face MeshBuilder::NewFace() const {
  Face face;
  face.colour = Colour;
  face.material = CurrentMaterial;
  return face;
}

bool MeshBuilder::SetFaceColour(int index, std::uint32_t argb) {
  if (!Within(Faces, index)) return false;
  Faces[static_cast<std::size_t>(index)].colour = argb;
  return true;
}

void MeshBuilder::MakeBox(Vector3 sizes) {
  // Bits 0, 1 and 2 of a vertex number choose the positive x, y and z half. Vertex 6, binary 110,
  // is at -h.x, +h.y, +h.z. The sides below name the corners as 0 to 7 directly, so the mesh must
  // hold no vertices beforehand.
  Vector3 h = sizes * 0.5f;
  for (int i = 0; i < 8; ++i)
    AddVertex({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
  // Each side: its outward axis and its corners, clockwise as seen from outside.
  struct Side {
    Vector3 normal;
    int corners[4];
  };
  const Side sides[6] = {
      {{0, 0, -1}, {2, 3, 1, 0}}, {{0, 0, 1}, {7, 6, 4, 5}}, {{-1, 0, 0}, {6, 2, 0, 4}},
      {{1, 0, 0}, {3, 7, 5, 1}},  {{0, 1, 0}, {6, 7, 3, 2}}, {{0, -1, 0}, {0, 1, 5, 4}},
  };
  for (const Side& side : sides) {
    Face face = NewFace();
    int normal = AddNormal(side.normal);
    face.vertices.assign(side.corners, side.corners + 4);
    // The four corners share the side's own normal instead of averaged ones, which keeps the edges
    // of the box sharp.
    face.normals.assign(4, normal);
    Faces.push_back(std::move(face));
  }
  Perspective = true;
}

void MeshBuilder::MakeSphere(float radius, int segments) {
  // The clamped n is both the number of bands from pole to pole and the number of points around a
  // ring. That makes n - 1 rings and two poles: 8 vertices for n = 3.
  int n = std::clamp(segments, kFewestSegments, kMostSegments);
  int first = AddVertex({0, radius, 0});
  for (int k = 1; k < n; ++k) {
    float polar = static_cast<float>(k) * kPi / static_cast<float>(n);
    for (int j = 0; j < n; ++j) {
      float around = static_cast<float>(j) * 2 * kPi / static_cast<float>(n);
      AddVertex({radius * std::sin(polar) * std::sin(around), radius * std::cos(polar),
                 radius * std::sin(polar) * std::cos(around)});
    }
  }
  int last = AddVertex({0, -radius, 0});
  // Ring k counts from 1 and j wraps around, so j + 1 closes the ring. With n = 8 and first = 0,
  // ring(2, 8) is 1 + 8 + 0 = 9, the same vertex as ring(2, 0).
  auto ring = [&](int k, int j) { return first + 1 + (k - 1) * n + (j % n); };
  auto add = [&](std::vector<int> corners) {
    Face face = NewFace();
    face.vertices = std::move(corners);
    // Every face of the sphere faces away from its centre.
    Vector3 centre;
    // The sum of the corners is enough, because only the sign of the product with the normal
    // matters, not the length.
    for (int v : face.vertices) centre = centre + Positions[static_cast<std::size_t>(v)];
    if (Dot(FaceNormal(face), centre) < 0) std::reverse(face.vertices.begin(), face.vertices.end());
    Faces.push_back(std::move(face));
  };
  for (int j = 0; j < n; ++j) add({first, ring(1, j), ring(1, j + 1)});
  for (int k = 1; k + 1 < n; ++k)
    for (int j = 0; j < n; ++j)
      add({ring(k, j), ring(k + 1, j), ring(k + 1, j + 1), ring(k, j + 1)});
  for (int j = 0; j < n; ++j) add({last, ring(n - 1, j + 1), ring(n - 1, j)});
  GenerateNormals();
  Perspective = true;
}

Vector3 MeshBuilder::FaceNormal(const Face& face) const {
  if (face.vertices.size() < 3) return {};
  auto at = [&](std::size_t k) { return Positions[static_cast<std::size_t>(face.vertices[k])]; };
  // Newell's sum: sound for any polygon, also one whose first corners are in a line.
  Vector3 sum;
  // For the corners (0,0,0), (0,1,0), (1,1,0), (1,0,0) the products add up to (0,0,-2), giving the
  // normal (0,0,-1). Clockwise corners thus give a normal towards the viewer.
  for (std::size_t k = 0; k < face.vertices.size(); ++k) {
    Vector3 a = at(k), b = at((k + 1) % face.vertices.size());
    sum = sum + Cross(a, b);
  }
  return Normalized(sum);
}

void MeshBuilder::GenerateNormals() {
  // Unit normals are added, so a small face counts as much as a large one.
  std::vector<Vector3> sums(Positions.size());
  for (const Face& face : Faces)
    for (int v : face.vertices)
      sums[static_cast<std::size_t>(v)] = sums[static_cast<std::size_t>(v)] + FaceNormal(face);
  Normals.clear();
  for (Vector3 sum : sums) Normals.push_back(Normalized(sum));
  // Normal i now belongs to vertex i, so the vertex numbers serve as normal numbers too. The
  // earlier normals are gone, and face normals not replaced here would point at the wrong entries.
  for (Face& face : Faces) face.normals = face.vertices;
}

void MeshBuilder::Scale(Vector3 f) {
  for (Vector3& p : Positions) p = {p.x * f.x, p.y * f.y, p.z * f.z};
}

bool MeshBuilder::Bounds(Vector3& least, Vector3& most) const {
  least = most = {};
  if (Positions.empty()) return false;
  // Starting from a real vertex keeps the origin out of the box: x values 2 and 5 give 2 to 5, not
  // 0 to 5.
  least = most = Positions[0];
  for (Vector3 p : Positions) {
    least = {std::min(least.x, p.x), std::min(least.y, p.y), std::min(least.z, p.z)};
    most = {std::max(most.x, p.x), std::max(most.y, p.y), std::max(most.z, p.z)};
  }
  return true;
}

void MeshBuilder::DeleteVertices(int index, int count) {
  if (!ValidVertex(index) || count <= 0) return;
  // One past the last vertex removed, cut to the end of the list. The sum is made in size_t, so a
  // huge count does not overflow int.
  int end = static_cast<int>(
      std::min<std::size_t>(Positions.size(), static_cast<std::size_t>(index) + count));
  auto removed = [&](int v) { return v >= index && v < end; };
  Faces.erase(std::remove_if(Faces.begin(), Faces.end(),
                             [&](const Face& f) {
                               return std::any_of(f.vertices.begin(), f.vertices.end(), removed);
                             }),
              Faces.end());
  // Vertices behind the gap move down by its size. Removing 3 vertices from index 2 gives end = 5,
  // and vertex 7 becomes 4. Normals are a list of their own, so their numbers stay.
  for (Face& face : Faces)
    for (int& v : face.vertices)
      if (v >= end) v -= end - index;
  Positions.erase(Positions.begin() + index, Positions.begin() + end);
  TexCoords.erase(TexCoords.begin() + index, TexCoords.begin() + end);
  if (!VertexColours.empty())
    VertexColours.erase(VertexColours.begin() + index, VertexColours.begin() + end);
}

}  // namespace quarn
