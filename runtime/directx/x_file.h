// DirectX .x mesh files: reading the n-th mesh of a text or binary file, and writing one mesh.
// Plain data only, so that the format can be read and written without DirectX.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

// The token codes of the binary form of .x files, read and written alike.
namespace x_binary {
enum : std::uint16_t {
  kName = 1,
  kString = 2,
  kInteger = 3,
  kGuid = 5,
  kIntegerList = 6,
  kFloatList = 7,
  kOpenBrace = 10,
  kCloseBrace = 11,
  kOpenBracket = 14,
  kCloseBracket = 15,
  kDot = 18,
  kComma = 19,
  kSemicolon = 20,
  kTemplate = 31,
  kDword = 41,
  kFloat = 42,
  kLpstr = 49,
  kArray = 52,
};
}  // namespace x_binary

struct XMaterial {
  float diffuse[4] = {1, 1, 1, 1};  // red, green, blue, alpha
  float power = 0;
  float specular[3] = {0, 0, 0};
  float emissive[3] = {0, 0, 0};
  std::string texture;  // TextureFilename, empty when none
};

struct XMesh {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;
  std::vector<std::vector<std::uint32_t>> faces;        // position indexes per face, 3 or more
  std::vector<std::vector<std::uint32_t>> faceNormals;  // normal indexes per face; empty when none
  std::vector<std::array<float, 2>> texcoords;          // one per position; empty when none
  std::vector<std::uint32_t> colors;                    // ARGB, one per position; empty when none
  std::vector<XMaterial> materials;
  std::vector<std::uint32_t> faceMaterials;  // a material index per face; empty when none
};

// The save options: which parts of the mesh a written file holds besides its positions and
// faces (the values of the published D3DRMXOF save options).
enum XSaveOption : std::uint32_t {
  kXSaveNormals = 1,
  kXSaveTextureCoordinates = 2,
  kXSaveMaterials = 4,
  kXSaveTextureNames = 8,  // with materials: each material's TextureFilename
  kXSaveAll = 15,
  kXSaveTemplates = 16,        // the declarations of the templates written, first
  kXSaveTextureTopology = 32,  // kept; the mesh has no separate texture topology
};

enum XFormat : int { kXBinary = 0, kXCompressed = 1, kXText = 2 };

// Reads the position-th Mesh of a .x file, counted from 0 in file order with nested meshes
// included, into `out`. The enclosing frames' FrameTransformMatrix is not applied: the mesh
// comes as the file stores it, as a mesh builder loads it. False, with `out` unchanged, when the
// file is malformed, compressed, or holds fewer meshes.
bool ReadXMesh(const std::uint8_t* data, std::size_t size, int position, XMesh& out);

// Writes `mesh` as a .x file in `format` (text or binary; compressed writes nothing and gives
// false) with the parts `options` asks for. False, `out` unchanged, when the mesh's indexes do
// not fit its vertex lists.
bool WriteXMesh(const XMesh& mesh, int format, std::uint32_t options,
                std::vector<std::uint8_t>& out);

}  // namespace quarn
