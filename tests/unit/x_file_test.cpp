// .x mesh files: our own box written and read back in both encodings, a file of another
// writer, meshes counted in file order, malformed files refused, and mutated files survived.
#include "x_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <map>
#include <set>
#include <string>

#include "x_box.h"

namespace quarn {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A file by its path, or by its name in the fixtures' folder.
std::vector<std::uint8_t> Fixture(std::string name) {
  // A name with a slash is taken as a path as it stands; others are looked for in the fixtures'
  // folder.
  if (name.find('/') == std::string::npos) name = QUARN_X_FIXTURES "/" + name;
  std::vector<std::uint8_t> bytes;
  // A file that cannot be opened gives an empty vector and no failure, so the caller has to notice
  // that itself.
  if (std::FILE* file = std::fopen(name.c_str(), "rb")) {
    // The variable is an int so that the byte 0xFF stays different from EOF.
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(file);
  }
  return bytes;
}

// The position counts the meshes of the file from 0.
bool Read(const std::vector<std::uint8_t>& bytes, int position, XMesh& out) {
  return ReadXMesh(bytes.data(), bytes.size(), position, out);
}

std::vector<std::uint8_t> Written(const XMesh& mesh, int format, std::uint32_t options) {
  std::vector<std::uint8_t> bytes;
  // ASSERT cannot be used in a function that returns a value, so after a failed write the test
  // goes on with whatever bytes there are.
  EXPECT_TRUE(WriteXMesh(mesh, format, options, bytes));
  return bytes;
}

bool SameMaterial(const XMaterial& a, const XMaterial& b) {
  // The numbers are compared exactly. The box's material values, such as 0.5 and 0.125, are exact
  // in binary, so neither encoding has a reason to change them.
  return std::equal(a.diffuse, a.diffuse + 4, b.diffuse) && a.power == b.power &&
         std::equal(a.specular, a.specular + 3, b.specular) &&
         std::equal(a.emissive, a.emissive + 3, b.emissive) && a.texture == b.texture;
}

void ExpectSameMesh(const XMesh& got, const XMesh& want) {
  EXPECT_EQ(got.positions, want.positions);
  EXPECT_EQ(got.faces, want.faces);
  EXPECT_EQ(got.normals, want.normals);
  EXPECT_EQ(got.faceNormals, want.faceNormals);
  EXPECT_EQ(got.texcoords, want.texcoords);
  EXPECT_EQ(got.faceMaterials, want.faceMaterials);
  // The loop indexes both lists by the size of one, so different sizes must end the comparison
  // here.
  ASSERT_EQ(got.materials.size(), want.materials.size());
  for (std::size_t i = 0; i < want.materials.size(); ++i) {
    EXPECT_TRUE(SameMaterial(got.materials[i], want.materials[i])) << "material " << i;
  }
}

// A box from (-1, -2, -3) to (1, 2, 3): the eight corners, and twelve triangles that lie two
// to each side, cover it, and turn their fronts (clockwise corners) outwards.
void ExpectTheBox(const XMesh& mesh) {
  // Comparing as sets leaves the order of the corners free, since another writer may list them
  // differently. Together with the count of 8 it also rules out doubled corners.
  std::set<std::array<float, 3>> corners(mesh.positions.begin(), mesh.positions.end());
  std::set<std::array<float, 3>> want;
  for (float x : {-1.f, 1.f}) {
    for (float y : {-2.f, 2.f}) {
      for (float z : {-3.f, 3.f}) want.insert({x, y, z});
    }
  }
  EXPECT_EQ(mesh.positions.size(), 8u);
  EXPECT_EQ(corners, want);
  ASSERT_EQ(mesh.faces.size(), 12u);
  const float half[3] = {1, 2, 3};
  std::map<int, float> side_area;  // side: axis * 2 + (1 when at the positive end)
  for (const auto& face : mesh.faces) {
    ASSERT_EQ(face.size(), 3u);
    const auto& a = mesh.positions[face[0]];
    const auto& b = mesh.positions[face[1]];
    const auto& c = mesh.positions[face[2]];
    float u[3], v[3], n[3];
    // u and v are the two edges from the first corner, and n is their cross product: at a right
    // angle to the triangle, with twice its area as its length.
    for (int i = 0; i < 3; ++i) u[i] = b[i] - a[i], v[i] = c[i] - a[i];
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    // A triangle that lies in a side has one coordinate that all three corners share, and that is
    // the side's axis. If there is none, the triangle cuts through the box.
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
      if (a[i] == b[i] && b[i] == c[i]) axis = i;
    }
    ASSERT_GE(axis, 0) << "a triangle across the box";
    // The normal must point to the end at which the side lies: at x = 1 its x part has to be
    // positive, at x = -1 negative. A triangle without area gives 0 and fails as well.
    EXPECT_GT(n[axis] * a[axis], 0) << "a triangle facing inwards";
    // In a side the normal runs along the axis alone, so half of that one part is the triangle's
    // area. The key for the side x = 1 is 1, and for z = -3 it is 4.
    side_area[axis * 2 + (a[axis] > 0)] += std::fabs(n[axis]) / 2;
  }
  ASSERT_EQ(side_area.size(), 6u);
  for (const auto& [side, area] : side_area) {
    int axis = side / 2;
    // The two other half sizes give the side's area: 4 * 2 * 3 = 24 for the x sides, 12 for y and
    // 8 for z. A missing triangle would leave half of it.
    EXPECT_FLOAT_EQ(area, 4 * half[(axis + 1) % 3] * half[(axis + 2) % 3]) << "side " << side;
  }
}

TEST(XFileTest, BoxWrittenAsTextAndAsBinaryReadsBackTheSame) {
  XMesh box = MakeXBox();
  // The box is checked before it is written, so a failure further down points to the writer or the
  // reader and not to the test data.
  ExpectTheBox(box);
  for (int format : {kXText, kXBinary}) {
    for (std::uint32_t options : {std::uint32_t{kXSaveAll}, kXSaveAll | kXSaveTemplates}) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", options " << options);
      XMesh back;
      // Templates add to the file but must not change the mesh that is read, so both options are
      // compared with the same box.
      ASSERT_TRUE(Read(Written(box, format, options), 0, back));
      ExpectSameMesh(back, box);
    }
  }
}

// The templates written are those of the parts written, each after those it uses.
TEST(XFileTest, TemplatesDeclareThePartsWritten) {
  XMesh box = MakeXBox();
  auto declared = [&](std::uint32_t options) {
    std::vector<std::uint8_t> bytes = Written(box, kXText, options | kXSaveTemplates);
    std::string text(bytes.begin(), bytes.end()), names;
    // The step of 9 is the length of "template " and moves the search past the match just found;
    // without it the same place would be found for ever.
    for (std::size_t at = 0; (at = text.find("template ", at)) != std::string::npos; at += 9) {
      // The name runs from behind the keyword to the next space: for "template Mesh " found at 0,
      // the space is at 13 and 13 - 0 - 9 = 4 letters are taken.
      names += text.substr(at + 9, text.find(' ', at + 9) - at - 9) + " ";
    }
    return names;
  };
  // Even a bare mesh needs the first two, because the Mesh template refers to them and they have
  // to be declared before it.
  EXPECT_EQ(declared(0), "Vector MeshFace Mesh ");
  EXPECT_EQ(
      declared(kXSaveAll),
      "Vector MeshFace Mesh MeshNormals Coords2d MeshTextureCoords ColorRGBA ColorRGB Material "
      "MeshMaterialList TextureFilename ");
  // Without the option for texture names the box's second material is written without its file
  // name, so that template is left out too.
  EXPECT_EQ(declared(kXSaveMaterials),
            "Vector MeshFace Mesh ColorRGBA ColorRGB Material MeshMaterialList ");
}

TEST(XFileTest, OptionsChooseThePartsWritten) {
  XMesh box = MakeXBox();
  XMesh bare = box;
  // The normals and their indexes per face belong together, as do the materials and theirs;
  // clearing one list alone would leave indexes to nothing.
  bare.normals.clear(), bare.faceNormals.clear(), bare.texcoords.clear();
  bare.materials.clear(), bare.faceMaterials.clear();
  XMesh untextured = box;
  for (XMaterial& material : untextured.materials) material.texture.clear();
  struct Case {
    std::uint32_t options;
    // The two rows are the extremes: no options gives positions and faces only, while the second
    // row has everything except the texture names, whose materials must come back with empty ones.
    XMesh want;
  } cases[] = {{0, bare}, {kXSaveMaterials | kXSaveNormals | kXSaveTextureCoordinates, untextured}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    XMesh back;
    ASSERT_TRUE(Read(Written(box, kXText, c.options), 0, back));
    ExpectSameMesh(back, c.want);
  }
}

TEST(XFileTest, CompressedAndBrokenMeshesWriteNothing) {
  XMesh box = MakeXBox();
  // A recognisable content, so that the last check can tell that a refused write leaves the
  // caller's bytes alone and does not even clear them.
  std::vector<std::uint8_t> bytes = {42};
  EXPECT_FALSE(WriteXMesh(box, kXCompressed, kXSaveAll, bytes));
  // The box has corners 0 to 7, so 8 is the first index out of range.
  box.faces[3][1] = 8;
  EXPECT_FALSE(WriteXMesh(box, kXText, 0, bytes));
  EXPECT_EQ(bytes, std::vector<std::uint8_t>{42});
}

TEST(XFileTest, AnotherWritersFileWithTemplatesAndFramesReadsAsTheBox) {
  std::vector<std::uint8_t> bytes = Fixture("box_assimp.x");
  // Stops at a missing fixture with a clear cause, where the read below would just report a
  // refused file.
  ASSERT_FALSE(bytes.empty());
  XMesh mesh;
  ASSERT_TRUE(Read(bytes, 0, mesh));
  ExpectTheBox(mesh);
  // The file has a single mesh, so position 1 must be refused and not answered with the first one
  // again.
  EXPECT_FALSE(Read(bytes, 1, mesh));
}

// The examples' ship: one mesh of some dozens of faces, a normal per face that agrees with the
// face's winding (clockwise seen from the front), and two materials, both used.
TEST(XFileTest, TheExamplesShipReads) {
  std::vector<std::uint8_t> bytes = Fixture(QUARN_SHIP);
  XMesh ship;
  ASSERT_TRUE(Read(bytes, 0, ship));
  EXPECT_GE(ship.faces.size(), 24u);
  ASSERT_EQ(ship.faceNormals.size(), ship.faces.size());
  for (std::size_t f = 0; f < ship.faces.size(); ++f) {
    const auto& a = ship.positions[ship.faces[f][0]];
    const auto& b = ship.positions[ship.faces[f][1]];
    const auto& c = ship.positions[ship.faces[f][2]];
    // The first corner's normal stands for the whole face, as the ship has one normal per face.
    const auto& n = ship.normals[ship.faceNormals[f][0]];
    float u[3], v[3];
    for (int i = 0; i < 3; ++i) u[i] = b[i] - a[i], v[i] = c[i] - a[i];
    // The dot product of the stored normal with the cross product of the edges: it is positive
    // when both point to the same side of the face, so a reversed winding gives a negative number.
    float along = n[0] * (u[1] * v[2] - u[2] * v[1]) + n[1] * (u[2] * v[0] - u[0] * v[2]) +
                  n[2] * (u[0] * v[1] - u[1] * v[0]);
    EXPECT_GT(along, 0) << "face " << f;
    // The squared length is compared with 1, which saves the root; the tolerance allows for
    // decimals rounded in the file.
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1, 1e-4) << "face " << f;
  }
  ASSERT_EQ(ship.materials.size(), 2u);
  // Comparing the set shows both that each material is used and that no face names another one.
  EXPECT_EQ(std::set<std::uint32_t>(ship.faceMaterials.begin(), ship.faceMaterials.end()),
            (std::set<std::uint32_t>{0, 1}));
}

// Meshes named by their vertex count: 3 at the top, 4 in a frame, 5 in a frame in it, 6 in
// an object nobody knows, 7 at the top again.
const char kNested[] = R"(xof 0303txt 0032
template Unknown { <12345678-0000-0000-0000-000000000000> DWORD a; [...] }
Header { 1; 0; 1; }
Material Red { 1.0;0.0;0.0;1.0;; 5.0; 1.0;1.0;1.0;; 0.0;0.0;0.0;; TextureFilename { "red.bmp"; } }
Mesh Three { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;
  MeshMaterialList { 1; 1; 0;; { Red } } }
Frame Outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 5,5,5,1;; }
  // a comment { with a brace
  Mesh Four { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;; }
  Frame Inner { Mesh { 5; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;2;0;; 1; 5;0,1,2,3,4;; } }
  { Three }
}
Unknown { 7; Mesh Six { 6; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;2;0;, 0;3;0;; 1; 3;0,1,2;; } }
# another comment
Mesh Seven { 7; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;2;0;, 0;3;0;, 0;4;0;; 1; 3;4,5,6;; }
)";

TEST(XFileTest, MeshesAreCountedInFileOrderNestedOnesIncluded) {
  std::vector<std::uint8_t> bytes = Bytes(kNested);
  for (int position = 0; position < 5; ++position) {
    XMesh mesh;
    ASSERT_TRUE(Read(bytes, position, mesh)) << position;
    // The number of corners identifies the mesh: position 0 has 3, position 4 has 7. The reference
    // { Three } inside the outer frame must not count as a mesh, or position 3 would give 3
    // corners and not 6.
    EXPECT_EQ(mesh.positions.size(), 3u + position);
  }
  XMesh first;
  ASSERT_TRUE(Read(bytes, 0, first));
  ASSERT_EQ(first.materials.size(), 1u);
  // The mesh names its material by reference, so this value shows that the reference was followed
  // to the material defined earlier at the top level.
  EXPECT_EQ(first.materials[0].texture, "red.bmp");
  EXPECT_EQ(first.materials[0].power, 5.0f);
  EXPECT_EQ(first.faceMaterials, std::vector<std::uint32_t>{0});
  XMesh none;
  // Five meshes take the positions 0 to 4. The next one and a negative one are refused, not moved
  // to the nearest mesh.
  EXPECT_FALSE(Read(bytes, 5, none));
  EXPECT_FALSE(Read(bytes, -1, none));
}

TEST(XFileTest, VertexColoursAndDoublesAreRead) {
  XMesh mesh;
  ASSERT_TRUE(Read(Bytes("xof 0303txt 0064 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;"
                         " MeshVertexColors { 1; 2; 1.0;0.5;0.0;1.0;;; } }"),
                   0, mesh));
  // Colours are packed as alpha, red, green, blue, and vertices the file does not mention become
  // opaque white. For vertex 2 the green 0.5 becomes 0.5 * 255 = 127.5, rounded to 128 or 0x80.
  EXPECT_EQ(mesh.colors, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFF8000}));
}

// Files that must be refused, each leaving the mesh it was given as it was.
TEST(XFileTest, MalformedFilesAreRefusedAndChangeNothing) {
  const std::string head = "xof 0303txt 0032\n";
  const std::string triangle = "3; 0;0;0;, 1;0;0;, 0;1;0;;";
  std::string deep;
  // The matching forty closing braces are added in the case itself, so the depth is the one thing
  // wrong with that file.
  for (int i = 0; i < 40; ++i) deep += "Frame { ";
  // Most rows break one thing in an otherwise valid triangle, so the refusal can be put down to
  // that. The vertex count of 4000000000 still fits in 32 unsigned bits, so it has to be refused
  // by comparison with what the file can hold and not by its own size.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"no header", "Mesh { " + triangle + " 1; 3;0,1,2;; }"},
      {"compressed", "xof 0303tzip0032 Mesh { " + triangle + " 1; 3;0,1,2;; }"},
      {"unclosed mesh", head + "Mesh { " + triangle + " 1; 3;0,1,2;;"},
      {"vertex count past the file", head + "Mesh { 4000000000; 0;0;0;; 1; 3;0,1,2;; }"},
      {"face count past the file", head + "Mesh { " + triangle + " 100000; 3;0,1,2;; }"},
      {"corner count past the file", head + "Mesh { " + triangle + " 1; 99999;0,1,2;; }"},
      {"vertex index out of range", head + "Mesh { " + triangle + " 1; 3;0,1,3;; }"},
      {"a face of two corners", head + "Mesh { " + triangle + " 1; 2;0,1;; }"},
      {"a negative count", head + "Mesh { -3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
      {"normal index out of range",
       head + "Mesh { " + triangle + " 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 1; 3;0,0,1;; } }"},
      {"normals for fewer faces",
       head + "Mesh { " + triangle + " 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 0; } }"},
      {"texture coordinates for fewer vertices",
       head + "Mesh { " + triangle + " 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }"},
      {"vertex colour index out of range",
       head + "Mesh { " + triangle + " 1; 3;0,1,2;; MeshVertexColors { 1; 3; 1;1;1;1;;; } }"},
      {"material index out of range", head + "Mesh { " + triangle +
                                          " 1; 3;0,1,2;; MeshMaterialList { 1; 1; 1;;"
                                          " Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"},
      {"fewer materials than listed",
       head + "Mesh { " + triangle + " 1; 3;0,1,2;; MeshMaterialList { 2; 1; 1;; } }"},
      {"a reference to no material",
       head + "Mesh { " + triangle + " 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Nowhere } } }"},
      {"a fraction as a count", head + "Mesh { 3.5; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }"},
      {"an unclosed string",
       head + "Frame { TextureFilename { \"name; } } Mesh { " + triangle + " 1; 3;0,1,2;; }"},
      {"frames nested too deep",
       head + deep + "Mesh { " + triangle + " 1; 3;0,1,2;; }" + std::string(40, '}')},
  };
  const XMesh sentinel = MakeXBox();
  for (const Case& c : cases) {
    // The mesh starts out filled and not empty, so a reader that cleared it or stored some parts
    // before it found the error would be caught.
    XMesh mesh = sentinel;
    std::vector<std::uint8_t> bytes = Bytes(c.text);
    EXPECT_FALSE(Read(bytes, 0, mesh)) << c.what;
    ExpectSameMesh(mesh, sentinel);
  }
}

// Every file cut short before its last closing brace is refused.
TEST(XFileTest, TruncatedFilesAreRefused) {
  XMesh box = MakeXBox();
  for (int format : {kXText, kXBinary}) {
    std::vector<std::uint8_t> bytes = Written(box, format, kXSaveAll);
    // Bytes behind the last closing brace could be missing without harm, so the loop steps back
    // over them and the sizes tried below all lack that brace.
    std::size_t whole = bytes.size();
    while (whole > 0 && bytes[whole - 1] != (format == kXText ? '}' : 11)) --whole;
    if (format == kXBinary) --whole;  // the closing brace is a word: 11, 0
    // Starts at 0, so that cuts inside the header and in the middle of a token or number are tried
    // as well.
    for (std::size_t size = 0; size < whole; ++size) {
      XMesh mesh;
      EXPECT_FALSE(ReadXMesh(bytes.data(), size, 0, mesh))
          << "format " << format << ", " << size << " bytes";
    }
  }
}

// A binary file whose counts and tokens are changed: a list longer than the file, an
// unknown token.
TEST(XFileTest, BinaryCountsAndTokensAreChecked) {
  std::vector<std::uint8_t> bytes = Written(MakeXBox(), kXBinary, kXSaveAll);
  // The header, then the name "Mesh" (word 1, count 4, four bytes) and an opening brace (2);
  // then an integer list of one: word 6, count 1, the vertex count; then the float list.
  const std::size_t list = 16 + 10 + 2, floats = list + 10;
  // The offsets come out as 28 and 38. These two checks make sure that they still hit the list
  // tokens, so a change in the writer's layout shows up here and not as a change to some unrelated
  // byte.
  ASSERT_EQ(bytes[list], 6);
  ASSERT_EQ(bytes[floats], 7);
  // Numbers are stored lowest byte first. Offset list + 6 is the low byte of the vertex count,
  // which turns 8 into 240. Offset floats + 5 is the top byte of the list's count, and 16 + 2 + 3
  // the top byte of the name's length, so each of these becomes more than a billion.
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  } cases[] = {{"vertex count", list + 6, 0xF0},
               {"float list count", floats + 5, 0x7F},
               {"unknown token", floats, 99},
               {"name length", 16 + 2 + 3, 0x40}};
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so the changes do not add up.
    std::vector<std::uint8_t> changed = bytes;
    changed[c.at] = c.value;
    XMesh mesh;
    EXPECT_FALSE(Read(changed, 0, mesh)) << c.what;
  }
}

// A string ends with a DWORD comma or semicolon, as the format has it, or with a WORD, as some
// writers make it.
TEST(XFileTest, BinaryStringsEndWithEitherTerminator) {
  XMesh box = MakeXBox();
  std::vector<std::uint8_t> bytes = Written(box, kXBinary, kXSaveAll);
  const std::string name = "box.bmp";
  auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) + name.size();
  // Confirms that the writer uses the four-byte ending; otherwise the removal below would cut into
  // something else.
  ASSERT_EQ(std::vector<std::uint8_t>(at, at + 4), (std::vector<std::uint8_t>{20, 0, 0, 0}));
  std::vector<std::uint8_t> short_end = bytes;
  // Takes away the upper half of the terminator and leaves a two-byte one. The iterator belongs to
  // the other vector, so it is turned into a distance before it is used on the copy.
  short_end.erase(short_end.begin() + (at - bytes.begin()) + 2,
                  short_end.begin() + (at - bytes.begin()) + 4);
  for (const auto& file : {bytes, short_end}) {
    XMesh back;
    // For the short ending the reader must not take four bytes regardless, since the next two
    // belong to the token that follows.
    ASSERT_TRUE(Read(file, 0, back));
    ExpectSameMesh(back, box);
  }
}

// A mesh read from any file holds indexes within its own lists.
void ExpectConsistent(const XMesh& mesh) {
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    ASSERT_GE(mesh.faces[f].size(), 3u);
    // The corners are checked against the mesh's own list, because code that uses a mesh will
    // index with them directly.
    for (std::uint32_t index : mesh.faces[f]) ASSERT_LT(index, mesh.positions.size());
    if (!mesh.faceNormals.empty()) {
      ASSERT_EQ(mesh.faceNormals[f].size(), mesh.faces[f].size());
      for (std::uint32_t index : mesh.faceNormals[f]) ASSERT_LT(index, mesh.normals.size());
    }
  }
  ASSERT_TRUE(mesh.faceNormals.empty() || mesh.faceNormals.size() == mesh.faces.size());
  ASSERT_TRUE(mesh.texcoords.empty() || mesh.texcoords.size() == mesh.positions.size());
  ASSERT_TRUE(mesh.colors.empty() || mesh.colors.size() == mesh.positions.size());
  // With no materials the limit is 0, so a face list that names a material would fail here at its
  // first entry.
  for (std::uint32_t index : mesh.faceMaterials) ASSERT_LT(index, mesh.materials.size());
}

// Mutations of every fixture, for a bounded time: no call may crash, take long, or give a
// mesh whose indexes run past its lists.
TEST(XFileTest, MutatedFilesNeverCrashOrGiveBrokenMeshes) {
  XMesh box = MakeXBox();
  // The seeds cover both encodings, another writer's file and the nested text with references and
  // unknown objects, so that changes reach different parts of the reader.
  std::vector<std::vector<std::uint8_t>> seeds = {Written(box, kXText, kXSaveAll),
                                                  Written(box, kXBinary, kXSaveAll),
                                                  Fixture("box_assimp.x"), Bytes(kNested)};
  // A fixed seed makes the sequence of changes the same in each run, so a failure can be repeated.
  std::mt19937 random(20261225);
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::seconds(10);
  int runs = 0, read = 0;
  double slowest = 0;
  // Whichever limit comes first ends the loop: ten seconds on a slow machine, 200000 files on a
  // fast one.
  while (Clock::now() < end && runs < 200000) {
    std::vector<std::uint8_t> bytes = seeds[random() % seeds.size()];
    // One to four changes for each file. The test for emptiness is needed because a cut at
    // position 0 leaves nothing, and the remainder by a size of 0 would be undefined.
    for (int changes = 1 + random() % 4; changes > 0 && !bytes.empty(); --changes) {
      std::size_t at = random() % bytes.size();
      switch (random() % 5) {
        case 0:
          bytes[at] = static_cast<std::uint8_t>(random());
          break;
        case 1:
          bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
          break;
        case 2:
          // Removes 1 to 16 bytes, but not beyond the end: at position 98 of 100 at most two go.
          // This shifts what follows, so counts and tokens no longer match their data.
          bytes.erase(bytes.begin() + at,
                      bytes.begin() + std::min(bytes.size(), at + 1 + random() % 16));
          break;
        case 3:
          bytes.insert(bytes.begin() + at, bytes[random() % bytes.size()]);
          break;
        default:
          // The position lies below the size, so this always shortens the file by at least one
          // byte.
          bytes.resize(at);
          break;
      }
    }
    XMesh mesh;
    auto start = Clock::now();
    // Positions 0 to 2 also reach later meshes of the nested text; on a file with one mesh, 1 and
    // 2 mostly exercise the path that finds none.
    bool ok = Read(bytes, static_cast<int>(random() % 3), mesh);
    // The interval covers the read alone, without the changes before it or the checks after it.
    slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - start).count());
    if (ok) {
      ++read;
      ExpectConsistent(mesh);
      // A failed ASSERT leaves only the helper it stands in, so the loop has to ask for it;
      // otherwise one broken mesh could be reported thousands of times.
      if (HasFatalFailure()) return;
    }
    ++runs;
  }
  EXPECT_LT(slowest, 1.0);
  // Guards the test itself: with few runs in the time allowed, the absence of failures would say
  // little.
  EXPECT_GT(runs, 1000);
  EXPECT_GT(read, 0) << "no mutation kept a readable file: the mutations are too coarse";
}

}  // namespace
}  // namespace quarn
