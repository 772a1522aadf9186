// Reading meshes from DirectX .x files, text and binary, with every count and index checked.
#include "x_file.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace quarn {
namespace {

using namespace x_binary;

constexpr std::size_t kHeaderSize = 16;
constexpr int kMostDepth = 32;  // frames within frames; deeper files are refused

enum class Token { kEnd, kBad, kName, kString, kInteger, kFloat, kGuid, kOpen, kClose, kOther };
// What a parser of an object's child made of it.
enum class Child { kRead, kBad, kOther };

// The tokens of a .x file's body and the values of its data objects, in either encoding.
class Tokens {
 public:
  Tokens(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), at_(kHeaderSize) {}
  virtual ~Tokens() = default;
  // The next structural token; a name's or string's text in Text().
  virtual Token Next() = 0;
  virtual bool Integer(std::uint32_t& value) = 0;
  virtual bool Float(float& value) = 0;
  bool String(std::string& value) {
    if (Next() != Token::kString) return false;
    value = text_;
    return true;
  }
  const std::string& Text() const { return text_; }
  std::size_t Left() const { return size_ - at_; }

 protected:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_;
  std::string text_;
};

// The text encoding: names, numbers, quoted strings, braces and GUIDs in angle brackets, with
// commas and semicolons between values and comments from # or // to the end of the line.
class TextTokens : public Tokens {
 public:
  using Tokens::Tokens;

  Token Next() override {
    SkipSpace();
    if (at_ == size_) return Token::kEnd;
    char c = static_cast<char>(data_[at_]);
    if (c == '{' || c == '}') return ++at_, c == '{' ? Token::kOpen : Token::kClose;
    if (c == '<') return Guid();
    if (c == '"') return Quoted();
    if (IsNumberStart(c)) return Number();
    if (IsNameChar(c)) return Name();
    ++at_;
    return Token::kOther;
  }

  bool Integer(std::uint32_t& value) override {
    if (Next() != Token::kInteger) return false;
    char* end = nullptr;
    unsigned long parsed = std::strtoul(text_.c_str(), &end, 10);
    if (*end || text_[0] == '-' || parsed > 0xFFFFFFFFul) return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
  }

  bool Float(float& value) override {
    Token token = Next();
    if (token != Token::kInteger && token != Token::kFloat) return false;
    char* end = nullptr;
    double parsed = std::strtod(text_.c_str(), &end);
    if (*end) return false;
    value = static_cast<float>(parsed);
    return true;
  }

 private:
  static bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  }
  static bool IsNumberStart(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
  }

  void SkipSpace() {
    while (at_ < size_) {
      char c = static_cast<char>(data_[at_]);
      bool comment = c == '#' || (c == '/' && at_ + 1 < size_ && data_[at_ + 1] == '/');
      if (comment) {
        while (at_ < size_ && data_[at_] != '\n') ++at_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';') {
        ++at_;
      } else {
        return;
      }
    }
  }

  // Characters from `at_` while `keep` holds for them, into text_.
  template <typename Keep>
  void Take(Keep keep) {
    std::size_t start = at_;
    while (at_ < size_ && keep(static_cast<char>(data_[at_]))) ++at_;
    text_.assign(reinterpret_cast<const char*>(data_ + start), at_ - start);
  }

  Token Number() {
    bool fraction = false;
    Take([&](char c) {
      bool part =
          (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
      fraction = fraction || (part && !(c >= '0' && c <= '9'));
      return part;
    });
    return fraction ? Token::kFloat : Token::kInteger;
  }

  Token Name() {
    Take(IsNameChar);
    return Token::kName;
  }

  Token Delimited(char close, Token kind) {
    ++at_;
    Take([close](char c) { return c != close; });
    if (at_ == size_) return Token::kBad;
    ++at_;
    return kind;
  }
  Token Quoted() { return Delimited('"', Token::kString); }
  Token Guid() { return Delimited('>', Token::kGuid); }
};

// The binary encoding: little-endian WORD tokens, some followed by a record; numbers come in
// lists that the values are taken from one by one.
class BinaryTokens : public Tokens {
 public:
  BinaryTokens(const std::uint8_t* data, std::size_t size, std::size_t float_size)
      : Tokens(data, size), float_size_(float_size) {}

  Token Next() override {
    at_ += integers_ * 4 + floats_ * float_size_;  // values nobody asked for
    integers_ = floats_ = 0;
    std::uint32_t id;
    if (Left() == 0) return Token::kEnd;
    if (!Word(id)) return Token::kBad;
    switch (id) {
      case kName:
        return Record(Token::kName);
      case kString:
        return Record(Token::kString) == Token::kString && Terminator() ? Token::kString
                                                                        : Token::kBad;
      case kInteger:
        return Skip(4) ? Token::kInteger : Token::kBad;
      case kGuid:
        return Skip(16) ? Token::kGuid : Token::kBad;
      case kIntegerList:
        return List(4, integers_) ? Token::kInteger : Token::kBad;
      case kFloatList:
        return List(float_size_, floats_) ? Token::kFloat : Token::kBad;
      case kOpenBrace:
        return Token::kOpen;
      case kCloseBrace:
        return Token::kClose;
      case kTemplate:
        return text_ = "template", Token::kName;
      default:
        return id >= kFirstStandAlone && id <= kLastStandAlone ? Token::kOther : Token::kBad;
    }
  }

  bool Integer(std::uint32_t& value) override {
    while (integers_ == 0) {
      if (!NextList(kIntegerList)) return false;
    }
    --integers_;
    return DoubleWord(value);
  }

  bool Float(float& value) override {
    while (floats_ == 0) {
      if (!NextList(kFloatList)) return false;
    }
    --floats_;
    if (float_size_ == 8) {
      double wide;
      std::memcpy(&wide, data_ + at_, 8);
      value = static_cast<float>(wide);
    } else {
      std::memcpy(&value, data_ + at_, 4);
    }
    at_ += float_size_;
    return true;
  }

 private:
  // The tokens that stand alone, without data after them.
  static constexpr std::uint32_t kFirstStandAlone = kOpenBrace, kLastStandAlone = kArray;

  bool Skip(std::size_t bytes) {
    if (Left() < bytes) return false;
    at_ += bytes;
    return true;
  }
  // The comma or semicolon after a string: a DWORD as the format has it, or a WORD as some
  // writers make it (no token is 0, so a zero word after it is the DWORD's upper half).
  bool Terminator() {
    std::uint32_t id, high;
    if (!Word(id) || (id != kComma && id != kSemicolon)) return false;
    if (Left() >= 2 && data_[at_] == 0 && data_[at_ + 1] == 0) Word(high);
    return true;
  }
  bool Word(std::uint32_t& value) {
    if (Left() < 2) return false;
    value = data_[at_] | data_[at_ + 1] << 8;
    at_ += 2;
    return true;
  }
  bool DoubleWord(std::uint32_t& value) {
    if (Left() < 4) return false;
    value = data_[at_] | data_[at_ + 1] << 8 | data_[at_ + 2] << 16 |
            static_cast<std::uint32_t>(data_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  // A count and that many bytes, into text_.
  Token Record(Token kind) {
    std::uint32_t count;
    if (!DoubleWord(count) || Left() < count) return Token::kBad;
    text_.assign(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return kind;
  }
  // A count of values of `width` bytes each, left in place to be taken one by one.
  bool List(std::size_t width, std::size_t& pending) {
    std::uint32_t count;
    if (!DoubleWord(count) || Left() / width < count) return false;
    pending = count;
    return true;
  }
  // The list the next value comes from (a single TOKEN_INTEGER counts as a list of one).
  bool NextList(std::uint32_t kind) {
    std::uint32_t id;
    if (!Word(id)) return false;
    if (kind == kIntegerList && id == kInteger) return integers_ = 1, Left() >= 4;
    if (id != kind) return false;
    return kind == kIntegerList ? List(4, integers_) : List(float_size_, floats_);
  }

  std::size_t float_size_;
  std::size_t integers_ = 0;
  std::size_t floats_ = 0;
};

// Walks the objects of a file in order, counting meshes, and parses the wanted one.
class MeshFinder {
 public:
  MeshFinder(Tokens& tokens, int wanted) : tokens_(tokens), wanted_(wanted) {}

  bool Find(XMesh& mesh) {
    found_ = &mesh;
    for (;;) {
      Token token = tokens_.Next();
      if (token == Token::kEnd || token == Token::kBad) return false;
      if (token == Token::kOpen && !SkipReference()) return false;
      if (token == Token::kName && !Object(tokens_.Text(), 0)) return false;
      if (done_) return true;
    }
  }

 private:
  // After an object's type: its optional name, the opening brace and the optional GUID are
  // taken; the object's name is returned in `name`.
  bool OpenObject(std::string& name) {
    Token token = tokens_.Next();
    name.clear();
    if (token == Token::kName) {
      name = tokens_.Text();
      token = tokens_.Next();
    }
    return token == Token::kOpen;
  }

  // The object of type `type`, from after its type to after its closing brace (a template
  // declaration is skipped by its braces).
  bool Object(std::string type, int depth) {
    std::string name;
    return depth < kMostDepth && OpenObject(name) && Body(type, name, depth);
  }

  // An object's body after its opening brace, up to its closing brace.
  bool Body(const std::string& type, const std::string& name, int depth) {
    if (type == "template") return SkipBraces();
    if (type == "Mesh" && seen_meshes_++ == wanted_) return Mesh(depth);
    if (type == "Material" && !name.empty()) {
      XMaterial material;
      if (!Material(material, depth)) return false;
      named_materials_[name] = material;
      return true;
    }
    return Rest(depth);
  }

  // The rest of an object whose data is not wanted: values skipped, child objects walked.
  bool Rest(int depth) {
    return Parts(depth, [](const std::string&) { return Child::kOther; });
  }

  bool SkipBraces() {
    for (int open = 1; open > 0;) {
      Token token = tokens_.Next();
      if (token == Token::kEnd || token == Token::kBad) return false;
      open += token == Token::kOpen ? 1 : token == Token::kClose ? -1 : 0;
    }
    return true;
  }

  // A reference { name [GUID] } to an object elsewhere, after its opening brace; its name is
  // left in `name`.
  bool Reference(std::string& name) {
    Token token = tokens_.Next();
    if (token != Token::kName) return false;
    name = tokens_.Text();
    token = tokens_.Next();
    if (token == Token::kGuid) token = tokens_.Next();
    return token == Token::kClose;
  }
  bool SkipReference() {
    std::string name;
    return Reference(name);
  }

  // `count` elements of `width` values each can be in what is left of the file.
  bool Fits(std::uint32_t count, std::size_t width) const {
    return count <= tokens_.Left() / width;
  }

  bool Count(std::uint32_t& count, std::size_t width) {
    return tokens_.Integer(count) && Fits(count, width);
  }

  template <std::size_t N>
  bool Vectors(std::vector<std::array<float, N>>& into) {
    std::uint32_t count;
    if (!Count(count, N)) return false;
    into.resize(count);
    for (auto& vector : into) {
      for (float& value : vector) {
        if (!tokens_.Float(value)) return false;
      }
    }
    return true;
  }

  // `count` values, each below `limit`.
  bool Indexes(std::uint32_t count, std::uint32_t limit, std::vector<std::uint32_t>& into) {
    if (!Fits(count, 1)) return false;
    into.resize(count);
    for (std::uint32_t& index : into) {
      if (!tokens_.Integer(index) || index >= limit) return false;
    }
    return true;
  }

  // A face count and the faces, polygons of 3 or more indexes below `limit`.
  bool Faces(std::uint32_t limit, std::vector<std::vector<std::uint32_t>>& faces) {
    std::uint32_t count, corners;
    if (!Count(count, 4)) return false;
    faces.resize(count);
    for (auto& face : faces) {
      if (!tokens_.Integer(corners) || corners < 3 || !Indexes(corners, limit, face)) return false;
    }
    return true;
  }

  bool Floats(float* values, int count) {
    for (int i = 0; i < count; ++i) {
      if (!tokens_.Float(values[i])) return false;
    }
    return true;
  }

  bool Mesh(int depth) {
    XMesh mesh;
    if (!Vectors(mesh.positions) ||
        !Faces(static_cast<std::uint32_t>(mesh.positions.size()), mesh.faces)) {
      return false;
    }
    auto part = [&](const std::string& type) {
      bool read;
      if (type == "MeshNormals") {
        read = Normals(mesh) && Rest(depth + 1);
      } else if (type == "MeshTextureCoords") {
        read = TextureCoordinates(mesh) && Rest(depth + 1);
      } else if (type == "MeshVertexColors") {
        read = VertexColors(mesh) && Rest(depth + 1);
      } else if (type == "MeshMaterialList") {
        read = MaterialList(mesh, depth + 1);
      } else {
        return Child::kOther;
      }
      return read ? Child::kRead : Child::kBad;
    };
    if (!Parts(depth, part)) return false;
    *found_ = std::move(mesh);
    done_ = true;
    return true;
  }

  // The child objects of an object up to its closing brace: `part` parses those it knows, from
  // after their opening brace to after their closing one, the others are walked; `reference`
  // takes the names of references to objects elsewhere.
  template <typename Part, typename OnReference>
  bool Parts(int depth, Part part, OnReference reference) {
    for (;;) {
      switch (tokens_.Next()) {
        case Token::kClose:
          return true;
        case Token::kEnd:
        case Token::kBad:
          return false;
        case Token::kOpen: {
          std::string name;
          if (!Reference(name) || !reference(name)) return false;
          break;
        }
        case Token::kName: {
          std::string type = tokens_.Text(), name;
          if (depth + 1 >= kMostDepth || !OpenObject(name)) return false;
          Child child = part(type);
          if (child == Child::kBad || (child == Child::kOther && !Body(type, name, depth + 1)))
            return false;
          if (done_) return true;
          break;
        }
        default:
          break;
      }
    }
  }
  template <typename Part>
  bool Parts(int depth, Part part) {
    return Parts(depth, part, [](const std::string&) { return true; });
  }

  bool Normals(XMesh& mesh) {
    if (!Vectors(mesh.normals) ||
        !Faces(static_cast<std::uint32_t>(mesh.normals.size()), mesh.faceNormals)) {
      return false;
    }
    if (mesh.faceNormals.size() != mesh.faces.size()) return false;
    for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
      if (mesh.faceNormals[i].size() != mesh.faces[i].size()) return false;
    }
    return true;
  }

  bool TextureCoordinates(XMesh& mesh) {
    return Vectors(mesh.texcoords) && mesh.texcoords.size() == mesh.positions.size();
  }

  bool VertexColors(XMesh& mesh) {
    std::uint32_t count, index;
    if (!Count(count, 5)) return false;
    mesh.colors.assign(mesh.positions.size(), 0xFFFFFFFFu);
    for (std::uint32_t i = 0; i < count; ++i) {
      float rgba[4];
      if (!tokens_.Integer(index) || index >= mesh.positions.size() || !Floats(rgba, 4))
        return false;
      mesh.colors[index] = Argb(rgba);
    }
    return true;
  }

  static std::uint32_t Argb(const float rgba[4]) {
    auto channel = [](float value) {
      float clamped = value < 0 ? 0 : value > 1 ? 1 : value;
      return static_cast<std::uint32_t>(clamped * 255 + 0.5f);
    };
    return channel(rgba[3]) << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 |
           channel(rgba[2]);
  }

  // The material count, a material index per face (a shorter list repeats its last index), and
  // the materials, inline or as references to named materials met earlier.
  bool MaterialList(XMesh& mesh, int depth) {
    std::uint32_t materials, indexes;
    if (!tokens_.Integer(materials) || !Count(indexes, 1) || indexes > mesh.faces.size())
      return false;
    if (!Indexes(indexes, materials, mesh.faceMaterials)) return false;
    if (!mesh.faceMaterials.empty())
      mesh.faceMaterials.resize(mesh.faces.size(), mesh.faceMaterials.back());
    auto listed = [&](const std::string& type) {
      if (type != "Material") return Child::kOther;
      mesh.materials.emplace_back();
      return Material(mesh.materials.back(), depth + 1) ? Child::kRead : Child::kBad;
    };
    auto referenced = [&](const std::string& name) {
      auto known = named_materials_.find(name);
      if (known == named_materials_.end()) return false;
      mesh.materials.push_back(known->second);
      return true;
    };
    return Parts(depth, listed, referenced) && mesh.materials.size() == materials &&
           mesh.faceMaterials.size() == (materials ? mesh.faces.size() : 0);
  }

  // A material's values after its opening brace, up to its closing brace.
  bool Material(XMaterial& material, int depth) {
    if (!Floats(material.diffuse, 4) || !Floats(&material.power, 1) ||
        !Floats(material.specular, 3) || !Floats(material.emissive, 3)) {
      return false;
    }
    return Parts(depth, [&](const std::string& type) {
      if (type != "TextureFilename") return Child::kOther;
      return tokens_.String(material.texture) && Rest(depth + 1) ? Child::kRead : Child::kBad;
    });
  }

  Tokens& tokens_;
  int wanted_;
  int seen_meshes_ = 0;
  bool done_ = false;
  XMesh* found_ = nullptr;
  std::map<std::string, XMaterial> named_materials_;
};

// The tokens of a file after its header: "xof ", a version, the encoding and the float size.
std::unique_ptr<Tokens> TokensOf(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderSize || std::memcmp(data, "xof ", 4) != 0) return nullptr;
  const char* format = reinterpret_cast<const char*>(data + 8);
  const char* float_bits = reinterpret_cast<const char*>(data + 12);
  std::size_t float_size = std::memcmp(float_bits, "0064", 4) == 0 ? 8 : 4;
  if (float_size == 4 && std::memcmp(float_bits, "0032", 4) != 0) return nullptr;
  if (std::memcmp(format, "txt ", 4) == 0) return std::make_unique<TextTokens>(data, size);
  if (std::memcmp(format, "bin ", 4) == 0)
    return std::make_unique<BinaryTokens>(data, size, float_size);
  return nullptr;  // compressed files are not read
}

}  // namespace

bool ReadXMesh(const std::uint8_t* data, std::size_t size, int position, XMesh& out) {
  std::unique_ptr<Tokens> tokens = TokensOf(data, size);
  if (!tokens || position < 0) return false;
  XMesh mesh;
  if (!MeshFinder(*tokens, position).Find(mesh)) return false;
  out = std::move(mesh);
  return true;
}

}  // namespace quarn
