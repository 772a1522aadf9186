// Writing one mesh as a DirectX .x file, in the text or the binary encoding.
#include <cstdio>
#include <cstring>
#include <memory>

#include "x_file.h"

namespace quarn {
namespace {

using namespace x_binary;

// The members of data objects in one encoding. Each call writes one member or one array of
// members of the object that is open.
class Writer {
 public:
  // The header goes in first, without a terminating zero, so whatever the member calls append
  // comes after it.
  explicit Writer(const std::string& header) : bytes_(header.begin(), header.end()) {}
  // WriteXMesh destroys the encoder through a pointer to Writer, which needs the destructor to be
  // virtual.
  virtual ~Writer() = default;
  // Calls nest: an Open is matched by a Close, and an object opened in between becomes a child of
  // the open one.
  virtual void Open(const char* type) = 0;
  virtual void Close() = 0;
  // Array calls write no element count of their own for the reader to size the array by, so
  // callers put out the Count first.
  virtual void Count(std::uint32_t count) = 0;
  // An array of `rows` elements of `width` floats each.
  virtual void FloatArray(const float* values, std::size_t rows, std::size_t width) = 0;
  // A member of `count` floats (a colour).
  virtual void Floats(const float* values, std::size_t count) = 0;
  virtual void Faces(const std::vector<std::vector<std::uint32_t>>& faces) = 0;
  virtual void IndexArray(const std::vector<std::uint32_t>& indexes) = 0;
  virtual void String(const std::string& text) = 0;
  // A template declaration, given in the text encoding.
  virtual void Template(const char* declaration) = 0;
  // Gives the buffer itself rather than a copy, so that WriteXMesh can swap it out without copying
  // the file.
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 protected:
  // Appends up to the terminating zero, which is left out.
  void Put(const char* text) { bytes_.insert(bytes_.end(), text, text + std::strlen(text)); }
  std::vector<std::uint8_t> bytes_;
};

// The text encoding, indented by nesting, one array element a line.
class TextWriter : public Writer {
 public:
  TextWriter() : Writer("xof 0303txt 0032\n") {}

  void Open(const char* type) override {
    Indent();
    Put(type);
    Put(" {\n");
    ++depth_;
  }
  void Close() override {
    // The depth drops before indenting, so the closing brace lines up with the line that opened
    // the object.
    --depth_;
    Indent();
    Put("}\n");
  }
  void Count(std::uint32_t count) override {
    Indent();
    Number(count);
    Put(";\n");
  }
  // Each float ends in a semicolon, then a comma separates rows and a further semicolon ends the
  // array. The rows (0,1,0) and (1,0,0) become "0;1;0;," and "1;0;0;;".
  void FloatArray(const float* values, std::size_t rows, std::size_t width) override {
    for (std::size_t row = 0; row < rows; ++row) {
      Indent();
      for (std::size_t i = 0; i < width; ++i) Float(values[row * width + i]), Put(";");
      Put(row + 1 < rows ? ",\n" : ";\n");
    }
  }
  void Floats(const float* values, std::size_t count) override {
    Indent();
    for (std::size_t i = 0; i < count; ++i) Float(values[i]), Put(";");
    // Four floats of 1 give "1;1;1;1;;", the last semicolon closing the colour as a whole. A
    // single float such as the power is a plain member and gets just its own, as in "0;".
    Put(count > 1 ? ";\n" : "\n");  // a colour is a member of its own
  }
  // A face is its corner count and then its indexes. The faces {0,1,2} and {0,2,3} come out as
  // "3;0,1,2;," and "3;0,2,3;;", where the first semicolon after the indexes ends the index list
  // and the last character separates faces or ends the array.
  void Faces(const std::vector<std::vector<std::uint32_t>>& faces) override {
    for (std::size_t f = 0; f < faces.size(); ++f) {
      Indent();
      Number(static_cast<std::uint32_t>(faces[f].size()));
      Put(";");
      List(faces[f]);
      Put(f + 1 < faces.size() ? ";,\n" : ";;\n");
    }
  }
  void IndexArray(const std::vector<std::uint32_t>& indexes) override {
    Indent();
    List(indexes);
    Put(";\n");
  }
  void String(const std::string& text) override {
    Indent();
    Put("\"");
    Put(text.c_str());
    Put("\";\n");
  }
  void Template(const char* declaration) override {
    Put(declaration);
    Put("\n");
  }

 private:
  void Indent() {
    for (int i = 0; i < depth_; ++i) Put(" ");
  }
  void Number(std::uint32_t value) {
    char text[16];
    // The cast makes the argument match %lu whatever type uint32_t is on the platform. Ten digits
    // at most fit the buffer.
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    Put(text);
  }
  // Nine significant digits give the float back exactly.
  void Float(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    Put(text);
  }
  // Commas go between the values only. The caller adds what ends the list, since that differs
  // between a face and an index array.
  void List(const std::vector<std::uint32_t>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) Put(",");
      Number(values[i]);
    }
  }
  int depth_ = 0;
};

// The binary encoding: names and braces as tokens, numbers in integer and float lists.
class BinaryWriter : public Writer {
 public:
  // Tokens start right after these 16 bytes, so unlike the text header this one has no line end,
  // which would be read as part of a token.
  BinaryWriter() : Writer("xof 0303bin 0032") {}

  // The name is stored as a 32-bit length and its characters, with no terminating zero. "Mesh"
  // gives the name token, 4, the four letters and the open brace token.
  void Open(const char* type) override {
    Word(kName);
    DoubleWord(static_cast<std::uint32_t>(std::strlen(type)));
    Put(type);
    Word(kOpenBrace);
  }
  void Close() override { Word(kCloseBrace); }
  void Count(std::uint32_t count) override { Integers({count}); }
  // Rows leave no trace in this encoding: 2 rows of 3 floats become one list of 6, and the reader
  // regroups them from the template.
  void FloatArray(const float* values, std::size_t rows, std::size_t width) override {
    Floats(values, rows * width);
  }
  void Floats(const float* values, std::size_t count) override {
    Word(kFloatList);
    DoubleWord(static_cast<std::uint32_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t bits;
      // Copying the bits keeps the float exact and avoids reading it through a pointer of another
      // type.
      std::memcpy(&bits, &values[i], 4);
      DoubleWord(bits);
    }
  }
  // Corner counts and indexes run together in a single integer list. The faces {0,1,2} and {0,2,3}
  // give a list of 8 integers: 3,0,1,2,3,0,2,3.
  void Faces(const std::vector<std::vector<std::uint32_t>>& faces) override {
    std::vector<std::uint32_t> all;
    for (const auto& face : faces) {
      all.push_back(static_cast<std::uint32_t>(face.size()));
      all.insert(all.end(), face.begin(), face.end());
    }
    Integers(all);
  }
  void IndexArray(const std::vector<std::uint32_t>& indexes) override { Integers(indexes); }
  void String(const std::string& text) override {
    Word(kString);
    DoubleWord(static_cast<std::uint32_t>(text.size()));
    Put(text.c_str());
    // The terminator after a string takes 32 bits in the binary format, not the 16 of an ordinary
    // token, so Word here would shift everything that follows by two bytes.
    DoubleWord(kSemicolon);
  }
  // The declaration's words, punctuation and GUID as tokens.
  void Template(const char* declaration) override {
    // Each pass consumes at least one character, so the loop ends. "FLOAT x;" becomes the float
    // token, a name of length 1 holding x, and the semicolon token; the space between them yields
    // nothing.
    for (const char* at = declaration; *at;) {
      std::size_t word = std::strspn(at, kWordCharacters);
      if (word) {
        Keyword(std::string(at, word));
        at += word;
      } else if (*at == '<') {
        // Skips the '<' and resumes after the '>', so the hex digits are not taken for words.
        at = Guid(at + 1);
      } else {
        if (std::uint16_t token = Punctuation(*at)) Word(token);
        // The dots of "[...]" pass through here one at a time and give three dot tokens.
        ++at;
      }
    }
  }

 private:
  static constexpr const char* kWordCharacters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

  static std::uint16_t Punctuation(char c) {
    switch (c) {
      case '{':
        return kOpenBrace;
      case '}':
        return kCloseBrace;
      case '[':
        return kOpenBracket;
      case ']':
        return kCloseBracket;
      case '.':
        return kDot;
      case ';':
        return kSemicolon;
      default:
        return 0;  // spaces and line ends
    }
  }

  // Matches whole words, case included. Anything else, such as the type name Vector or a member
  // name, is written as a name token with its length and characters.
  void Keyword(const std::string& word) {
    static const struct {
      const char* word;
      std::uint16_t token;
    } kKeywords[] = {{"template", kTemplate},
                     {"DWORD", kDword},
                     {"FLOAT", kFloat},
                     {"STRING", kLpstr},
                     {"array", kArray}};
    for (const auto& keyword : kKeywords) {
      if (word == keyword.word) return Word(keyword.token);
    }
    Word(kName);
    DoubleWord(static_cast<std::uint32_t>(word.size()));
    Put(word.c_str());
  }

  // A GUID written xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx up to its '>': the first three fields
  // little-endian, the last eight bytes in order.
  const char* Guid(const char* text) {
    std::string hex;
    for (; *text && *text != '>'; ++text) {
      if (*text != '-') hex += *text;
    }
    auto field = [&](std::size_t at, std::size_t digits) {
      return static_cast<std::uint32_t>(std::stoul(hex.substr(at, digits), nullptr, 16));
    };
    Word(kGuid);
    DoubleWord(field(0, 8));
    Word(static_cast<std::uint16_t>(field(8, 4)));
    Word(static_cast<std::uint16_t>(field(12, 4)));
    for (std::size_t at = 16; at < 32; at += 2)
      bytes_.push_back(static_cast<std::uint8_t>(field(at, 2)));
    // Steps over the '>', but stays on the terminating zero if the text ended first, so that the
    // loop in Template still sees the end.
    return *text ? text + 1 : text;
  }

  // The low byte goes first whatever the byte order of the machine.
  void Word(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void DoubleWord(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  void Integers(const std::vector<std::uint32_t>& values) {
    Word(kIntegerList);
    DoubleWord(static_cast<std::uint32_t>(values.size()));
    for (std::uint32_t value : values) DoubleWord(value);
  }
};

std::uint32_t CountOf(std::size_t size) { return static_cast<std::uint32_t>(size); }

// An index equal to the limit already fails: with 4 vertices the highest allowed is 3. An empty
// face list passes.
bool FacesFit(const std::vector<std::vector<std::uint32_t>>& faces, std::size_t limit) {
  for (const auto& face : faces) {
    if (face.size() < 3) return false;
    for (std::uint32_t index : face) {
      if (index >= limit) return false;
    }
  }
  return true;
}

// The parts that `options` asks for and the mesh has, and the mesh's indexes within its lists.
struct Parts {
  // Check sets all of these before it can fail, and the write functions rely on them rather than
  // on the options.
  bool normals, texcoords, materials, texture_names, templates;
};

// The standard templates of the parts written, each declared before the templates that use it.
struct TemplateDeclaration {
  bool Parts::*needed;  // null: always
  const char* text;
};
// MeshNormals uses Vector and MeshFace as well, which are declared unconditionally for Mesh and so
// need no entry under normals. The text goes out as it stands in the text encoding and is split
// into tokens by BinaryWriter::Template, so a new entry may use only characters that function
// handles.
constexpr TemplateDeclaration kTemplates[] = {
    {nullptr,
     "template Vector {\n <3D82AB5E-62DA-11CF-AB39-0020AF71E433>\n FLOAT x;\n FLOAT y;\n FLOAT "
     "z;\n}"},
    {nullptr,
     "template MeshFace {\n <3D82AB5F-62DA-11CF-AB39-0020AF71E433>\n DWORD nFaceVertexIndices;\n"
     " array DWORD faceVertexIndices[nFaceVertexIndices];\n}"},
    {nullptr,
     "template Mesh {\n <3D82AB44-62DA-11CF-AB39-0020AF71E433>\n DWORD nVertices;\n"
     " array Vector vertices[nVertices];\n DWORD nFaces;\n array MeshFace faces[nFaces];\n "
     "[...]\n}"},
    {&Parts::normals,
     "template MeshNormals {\n <F6F23F43-7686-11CF-8F52-0040333594A3>\n DWORD nNormals;\n"
     " array Vector normals[nNormals];\n DWORD nFaceNormals;\n array MeshFace "
     "faceNormals[nFaceNormals];\n}"},
    {&Parts::texcoords,
     "template Coords2d {\n <F6F23F44-7686-11CF-8F52-0040333594A3>\n FLOAT u;\n FLOAT v;\n}"},
    {&Parts::texcoords,
     "template MeshTextureCoords {\n <F6F23F40-7686-11CF-8F52-0040333594A3>\n DWORD "
     "nTextureCoords;\n"
     " array Coords2d textureCoords[nTextureCoords];\n}"},
    {&Parts::materials,
     "template ColorRGBA {\n <35FF44E0-6C7C-11CF-8F52-0040333594A3>\n FLOAT red;\n FLOAT green;\n"
     " FLOAT blue;\n FLOAT alpha;\n}"},
    {&Parts::materials,
     "template ColorRGB {\n <D3E16E81-7835-11CF-8F52-0040333594A3>\n FLOAT red;\n FLOAT green;\n"
     " FLOAT blue;\n}"},
    {&Parts::materials,
     "template Material {\n <3D82AB4D-62DA-11CF-AB39-0020AF71E433>\n ColorRGBA faceColor;\n FLOAT "
     "power;\n"
     " ColorRGB specularColor;\n ColorRGB emissiveColor;\n [...]\n}"},
    {&Parts::materials,
     "template MeshMaterialList {\n <F6F23F42-7686-11CF-8F52-0040333594A3>\n DWORD nMaterials;\n"
     " DWORD nFaceIndexes;\n array DWORD faceIndexes[nFaceIndexes];\n"
     " [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>]\n}"},
    {&Parts::texture_names,
     "template TextureFilename {\n <A42790E1-7810-11CF-8F52-0040333594A3>\n STRING filename;\n}"},
};

void WriteTemplates(Writer& out, const Parts& parts) {
  for (const TemplateDeclaration& declaration : kTemplates) {
    // The member pointer picks the flag to test, so adding a template takes a table entry and no
    // code here.
    if (!declaration.needed || parts.*declaration.needed) out.Template(declaration.text);
  }
}

bool Check(const XMesh& mesh, std::uint32_t options, Parts& parts) {
  // A part that was asked for but that the mesh lacks is left out without an error. Normals need
  // both the vectors and the per-face indexes.
  parts.normals = (options & kXSaveNormals) && !mesh.normals.empty() && !mesh.faceNormals.empty();
  parts.texcoords = (options & kXSaveTextureCoordinates) && !mesh.texcoords.empty();
  parts.materials = (options & kXSaveMaterials) && !mesh.materials.empty();
  parts.texture_names = parts.materials && (options & kXSaveTextureNames);
  parts.templates = options & kXSaveTemplates;
  // Positions and faces are written whatever the options say, so they are checked first; the
  // optional parts are checked only when they will be written.
  if (!FacesFit(mesh.faces, mesh.positions.size())) return false;
  if (parts.normals) {
    if (mesh.faceNormals.size() != mesh.faces.size() ||
        !FacesFit(mesh.faceNormals, mesh.normals.size()))
      return false;
    for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
      // A normal belongs to each corner, so a face with 4 positions must have 4 normal indexes.
      if (mesh.faceNormals[i].size() != mesh.faces[i].size()) return false;
    }
  }
  if (parts.texcoords && mesh.texcoords.size() != mesh.positions.size()) return false;
  if (parts.materials) {
    // An empty list is accepted, because WriteMaterials then gives the faces material 0.
    if (!mesh.faceMaterials.empty() && mesh.faceMaterials.size() != mesh.faces.size()) return false;
    for (std::uint32_t index : mesh.faceMaterials) {
      if (index >= mesh.materials.size()) return false;
    }
  }
  return true;
}

// The order of the members follows the Material template. The file stores no member names, so a
// change of order would be read as other values.
void WriteMaterial(Writer& out, const XMaterial& material, bool texture_name) {
  out.Open("Material");
  out.Floats(material.diffuse, 4);
  out.Floats(&material.power, 1);
  out.Floats(material.specular, 3);
  out.Floats(material.emissive, 3);
  if (texture_name && !material.texture.empty()) {
    out.Open("TextureFilename");
    out.String(material.texture);
    out.Close();
  }
  out.Close();
}

void WriteMaterials(Writer& out, const XMesh& mesh, bool texture_names) {
  out.Open("MeshMaterialList");
  out.Count(CountOf(mesh.materials.size()));
  out.Count(CountOf(mesh.faces.size()));
  std::vector<std::uint32_t> indexes = mesh.faceMaterials;
  // Check let through either an empty list or one entry per face, so this fills in zeros only in
  // the first case. Index 0 exists, since materials are written only when there is at least one.
  indexes.resize(mesh.faces.size(), 0);
  out.IndexArray(indexes);
  for (const XMaterial& material : mesh.materials) WriteMaterial(out, material, texture_names);
  out.Close();
}

void WriteMesh(Writer& out, const XMesh& mesh, const Parts& parts) {
  out.Open("Mesh");
  out.Count(CountOf(mesh.positions.size()));
  // The arrays of 3 floats lie one after another, so the first one's data serves as a flat list.
  // An empty mesh has no first element to take it from, and with 0 rows the null is not read.
  out.FloatArray(mesh.positions.empty() ? nullptr : mesh.positions[0].data(), mesh.positions.size(),
                 3);
  out.Count(CountOf(mesh.faces.size()));
  out.Faces(mesh.faces);
  if (parts.normals) {
    out.Open("MeshNormals");
    out.Count(CountOf(mesh.normals.size()));
    // Taking the first element is valid because Check sets this flag only for a non-empty list;
    // the same holds for the texture coordinates below.
    out.FloatArray(mesh.normals[0].data(), mesh.normals.size(), 3);
    out.Count(CountOf(mesh.faceNormals.size()));
    out.Faces(mesh.faceNormals);
    out.Close();
  }
  if (parts.texcoords) {
    out.Open("MeshTextureCoords");
    out.Count(CountOf(mesh.texcoords.size()));
    out.FloatArray(mesh.texcoords[0].data(), mesh.texcoords.size(), 2);
    out.Close();
  }
  // Normals, texture coordinates and materials are children of the mesh, so they go out before its
  // Close.
  if (parts.materials) WriteMaterials(out, mesh, parts.texture_names);
  out.Close();
}

}  // namespace

bool WriteXMesh(const XMesh& mesh, int format, std::uint32_t options,
                std::vector<std::uint8_t>& out) {
  Parts parts;
  // The checks come before any output, so the write functions need no error path of their own.
  if ((format != kXText && format != kXBinary) || !Check(mesh, options, parts)) return false;
  std::unique_ptr<Writer> writer;
  if (format == kXText) {
    writer = std::make_unique<TextWriter>();
  } else {
    writer = std::make_unique<BinaryWriter>();
  }
  // Declarations go ahead of the data objects that use them.
  if (parts.templates) WriteTemplates(*writer, parts);
  WriteMesh(*writer, mesh, parts);
  // The caller's vector changes only here, after the whole file is built; its old contents go away
  // with the writer.
  out.swap(writer->Bytes());
  return true;
}

}  // namespace quarn
