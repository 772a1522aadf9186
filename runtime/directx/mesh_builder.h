// Mesh builders: vertices, normals, texture coordinates and polygon faces with colours, the
// box and sphere shapes, generated normals, and a material and texture for the whole mesh.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry3d.h"
#include "scene_colour.h"
#include "texture.h"

namespace quarn {

// The most segments a sphere is made with, and the fewest.
constexpr int kFewestSegments = 3, kMostSegments = 256;

// How a face reflects light beside its colour: a specular highlight of `power` (none at 0),
// light of its own, and how much of the ambient light it reflects, which is its face colour
// unless the material has an ambient colour of its own.
struct Material {
  float power = 0;
  Colour specular = {0, 0, 0, 1}, emissive = {0, 0, 0, 1}, ambient = {0, 0, 0, 1};
  bool ownAmbient = false;
};

struct TextureCoordinate {
  float u = 0, v = 0;
};

// A polygon of three or more vertices, clockwise as seen from its front; `normals` is empty
// or holds one normal index per vertex; `material` indexes the mesh's materials (-1: none).
struct Face {
  std::vector<int> vertices, normals;
  std::uint32_t colour = 0xFFFFFFFF;  // alpha, red, green, blue
  int material = -1;
};

class MeshBuilder {
 public:
  int AddVertex(Vector3 position);
  int AddNormal(Vector3 normal);
  bool SetVertex(int index, Vector3 position);
  bool SetNormal(int index, Vector3 normal);
  bool SetTextureCoordinate(int index, float u, float v);
  // Faces as a vertex count followed by that many vertex indices, ended by 0; a count or an
  // index that runs past `count` numbers or past the vertices ends the list there.
  void AddFacesIndexed(const std::int32_t* data, std::size_t count);
  // The colour of every face (and vertex) and of the faces added after.
  void SetColour(std::uint32_t argb);
  // The material of every face and of the faces added after.
  void SetMaterial(const Material& material);
  // A face's material; a face without one reflects only its colour.
  const Material& MaterialOf(const Face& face) const;
  bool SetFaceColour(int face, std::uint32_t argb);
  // Shapes: a box of the given sizes, or a sphere of `segments` (at least 3, at most 256),
  // both centred on the origin.
  void MakeBox(Vector3 sizes);
  void MakeSphere(float radius, int segments);
  // One normal per vertex, the average of the normals of the faces around it.
  void GenerateNormals();
  void Scale(Vector3 factors);
  // The smallest box around the vertices; false (and zeros) for a mesh without any.
  bool Bounds(Vector3& least, Vector3& most) const;
  // Removes `count` vertices from `index` on, with the faces that use them.
  void DeleteVertices(int index, int count);
  // The face's normal from its first three vertices (zero when they make no plane).
  Vector3 FaceNormal(const Face& face) const;

  std::vector<Vector3> Positions, Normals;
  std::vector<TextureCoordinate> TexCoords;  // one per vertex
  // Alpha, red, green, blue of each vertex, which then take the place of the face colours;
  // empty when the vertices have none.
  std::vector<std::uint32_t> VertexColours;
  std::vector<Face> Faces;
  std::uint32_t Colour = 0xFFFFFFFF;
  std::vector<Material> Materials;
  int CurrentMaterial = -1;  // the material of faces added from now on
  std::shared_ptr<Texture> Image;
  bool Perspective = false;

 private:
  // A face without corners in the mesh's current colour and material.
  Face NewFace() const;
  bool ValidVertex(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < Positions.size();
  }
};

}  // namespace quarn
