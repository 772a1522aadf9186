// Mesh builders to and from .x files through the plain mesh of the file reader and writer.
#include "mesh_file.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "image_loading.h"
#include "x_file.h"
#include "whole_file.h"

namespace quarn {
namespace {

// Turns .x files into mesh builders and back, with XMesh as the plain form in between. Loading
// reads the whole file, lets ReadXMesh pick one mesh, and has Convert check it and fill a fresh
// builder that replaces the caller's only on success. Saving goes through PlainMesh and
// WriteXMesh, and opens the file once the bytes are ready. The two sides treat colour differently:
// the file keeps it in a material's diffuse colour, the builder in each face, so both conversions
// translate between them. The limit here is 64 MiB.
constexpr long kLargestMeshFile = 64L << 20;

// The folder part of a file name, with its last separator, or "".
std::string FolderOf(const std::string& name) {
  // Both kinds of separator count, and the last one is kept so that a texture name can be appended
  // directly.
  std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

Colour ColourOf(const float rgba[4]) { return {rgba[0], rgba[1], rgba[2], rgba[3]}; }

// The file's mesh as a mesh builder; false when an index is outside its list.
bool Convert(const XMesh& file, const std::string& folder, MeshBuilder& mesh) {
  // The file's indices are used unchanged below, so the builder must have no vertices or normals
  // yet.
  for (const auto& p : file.positions) mesh.AddVertex({p[0], p[1], p[2]});
  for (const auto& n : file.normals) mesh.AddNormal({n[0], n[1], n[2]});
  // Coordinates come one per vertex or not at all. AddVertex has already made the slots, so the
  // loop can assign by index.
  if (!file.texcoords.empty() && file.texcoords.size() != file.positions.size()) return false;
  for (std::size_t i = 0; i < file.texcoords.size(); ++i)
    mesh.TexCoords[i] = {file.texcoords[i][0], file.texcoords[i][1]};
  if (!file.colors.empty() && file.colors.size() != file.positions.size()) return false;
  mesh.VertexColours = file.colors;
  // Runs parallel to mesh.Materials: a Material has no diffuse colour, so it is kept here until
  // the faces take it.
  std::vector<std::uint32_t> colours;
  for (const XMaterial& m : file.materials) {
    colours.push_back(ArgbOf(ColourOf(m.diffuse)));
    Material own;
    own.power = m.power;
    own.specular = {m.specular[0], m.specular[1], m.specular[2], 1};
    own.emissive = {m.emissive[0], m.emissive[1], m.emissive[2], 1};
    mesh.Materials.push_back(own);
  }
  for (std::size_t f = 0; f < file.faces.size(); ++f) {
    Face face;
    for (std::uint32_t v : file.faces[f]) {
      // Checked while still unsigned, before the cast to int.
      if (v >= file.positions.size()) return false;
      face.vertices.push_back(static_cast<int>(v));
    }
    if (face.vertices.size() < 3) return false;
    // Faces beyond the list of face normals keep none; those within it need exactly one per
    // corner.
    if (f < file.faceNormals.size()) {
      if (file.faceNormals[f].size() != face.vertices.size()) return false;
      for (std::uint32_t n : file.faceNormals[f]) {
        if (n >= file.normals.size()) return false;
        face.normals.push_back(static_cast<int>(n));
      }
    }
    // A face without an entry uses material 0. If that number is not in the list either, it gets
    // the builder's colour and stays at material -1.
    std::uint32_t material = f < file.faceMaterials.size() ? file.faceMaterials[f] : 0;
    face.colour = material < colours.size() ? colours[material] : mesh.Colour;
    if (material < colours.size()) face.material = static_cast<int>(material);
    mesh.Faces.push_back(std::move(face));
  }
  for (const XMaterial& m : file.materials) {
    if (m.texture.empty()) continue;
    // The name is tried as written, then in the mesh file's folder. The builder has one image, so
    // the first material that names a texture decides, even when it fails to load.
    mesh.Image = LoadTexture(m.texture);
    if (!mesh.Image) mesh.Image = LoadTexture(folder + m.texture);
    break;
  }
  if (file.faceNormals.empty() && file.normals.empty()) mesh.GenerateNormals();
  mesh.Perspective = true;
  return true;
}

// The mesh builder as the writer's plain mesh: each pair of a face colour and a material
// becomes one of the file's materials.
XMesh PlainMesh(const MeshBuilder& mesh) {
  XMesh file;
  for (Vector3 p : mesh.Positions) file.positions.push_back({p.x, p.y, p.z});
  for (TextureCoordinate t : mesh.TexCoords) file.texcoords.push_back({t.u, t.v});
  // A copy, because plane normals are appended to it and the builder is const.
  std::vector<Vector3> normals = mesh.Normals;
  std::map<std::pair<std::uint32_t, int>, std::uint32_t> materialOf;
  for (const Face& face : mesh.Faces) {
    file.faces.emplace_back(face.vertices.begin(), face.vertices.end());
    std::vector<std::uint32_t> faceNormals(face.normals.begin(), face.normals.end());
    if (faceNormals.size() != face.vertices.size()) {
      // A face without normals of its own is written with its plane's normal.
      normals.push_back(mesh.FaceNormal(face));
      faceNormals.assign(face.vertices.size(), static_cast<std::uint32_t>(normals.size() - 1));
    }
    file.faceNormals.push_back(std::move(faceNormals));
    // The map's size before insertion is the next material number. Faces of red/0, blue/0 and
    // red/0 get 0, 1 and 0, and two materials are written.
    auto found = materialOf.emplace(std::make_pair(face.colour, face.material),
                                    static_cast<std::uint32_t>(materialOf.size()));
    if (found.second) {
      Colour c = ColourOfArgb(face.colour);
      const Material& own = mesh.MaterialOf(face);
      XMaterial m;
      m.diffuse[0] = c.r, m.diffuse[1] = c.g, m.diffuse[2] = c.b, m.diffuse[3] = c.a;
      m.power = own.power;
      m.specular[0] = own.specular.r, m.specular[1] = own.specular.g,
      m.specular[2] = own.specular.b;
      m.emissive[0] = own.emissive.r, m.emissive[1] = own.emissive.g,
      m.emissive[2] = own.emissive.b;
      if (mesh.Image) m.texture = mesh.Image->name;
      file.materials.push_back(m);
    }
    file.faceMaterials.push_back(found.first->second);
  }
  // Written after the faces, since the loop above may have added normals.
  for (Vector3 n : normals) file.normals.push_back({n.x, n.y, n.z});
  return file;
}

}  // namespace

bool LoadMeshFile(const std::string& name, int position, MeshBuilder& mesh) {
  std::vector<std::uint8_t> bytes;
  XMesh file;
  if (!ReadWholeFile(name, bytes, kLargestMeshFile) ||
      !ReadXMesh(bytes.data(), bytes.size(), position, file))
    return false;
  MeshBuilder loaded;
  // The caller's colour carries over, because Convert falls back on it for faces without a
  // material.
  loaded.SetColour(mesh.Colour);
  if (!Convert(file, FolderOf(name), loaded)) return false;
  // The builder is replaced in place, so pointers to it, such as those in a frame's Meshes, stay
  // valid.
  mesh = std::move(loaded);
  return true;
}

bool SaveMeshFile(const MeshBuilder& mesh, const std::string& name, int format, int options) {
  std::vector<std::uint8_t> bytes;
  // The bytes are made before the file is opened, since opening with "wb" empties an existing
  // file; a refused format leaves it as it was.
  if (!WriteXMesh(PlainMesh(mesh), format, static_cast<std::uint32_t>(options), bytes))
    return false;
  // The deleter closes the file on each way out; it is not called when fopen gives null.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(name.c_str(), "wb"), std::fclose);
  return out && std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
}

}  // namespace quarn
