// Command 237: the operations on a 3D object, one handler per operation in one table. Each
// evaluates exactly its operands in order; an operation on an object of a kind without the
// part it changes does nothing, and one with a result gives 0.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "arguments.h"
#include "directx_module.h"
#include "quarn/directx_commands.h"
#include "mesh_file.h"
#include "scene_arguments.h"
#include "texture_wrap.h"

namespace quarn {
namespace {

// Carries out one operation on a 3D object, chosen by number. ObjectOperation evaluates the object
// and the operation number, operands 0 and 1, then calls the handler at that place in kOperations
// with an ObjectCall. The handler takes its operands through that call, whose `next` moves along
// the line, so the order of the reads is the order of evaluation. Handlers read their operands
// before they look at whether the object has the mesh, viewport or light concerned, so a missing
// part does not change what is evaluated. False means that an operand failed; otherwise the
// handler sets a result.
constexpr int kFirstOperand = 2;

// One call of command 237: the object and the operands still to evaluate.
struct ObjectCall {
  // References only, so an ObjectCall must not outlive the command it was made for.
  Quarn& q;
  ParsedLine& line;
  Object3D& object;
  // The operand to evaluate next. Each reader moves it on, so calling the readers in another order
  // would give operands to the wrong parameters.
  int next = kFirstOperand;

  bool Has() const { return next < line.Count; }
  bool Float(float& value) { return FloatArgument(q, line, next++, value); }
  bool Floats(int count, float* values) {
    // Stops at the first failure; the operands after it are not evaluated.
    for (int i = 0; i < count; ++i)
      if (!Float(values[i])) return false;
    return true;
  }
  // && fixes the order x, y, z and stops at a failure.
  bool Vector(Vector3& v) { return Float(v.x) && Float(v.y) && Float(v.z); }
  bool Int(std::int32_t& value) { return NumberArguments(q, line, next++, 1, &value); }
  bool Text(std::string& text) { return TextArgument(q, line, next++, text); }
  // A reference operand: 0 for the object's parent frame, else a live object's frame.
  bool Reference(const Frame*& frame) {
    std::int32_t value = 0;
    // Reads without moving `next`, because a number other than 0 is read again below from the same
    // operand, this time as an object.
    if (!NumberArguments(q, line, next, 1, &value)) return false;
    if (value == 0) return ++next, frame = nullptr, true;
    Object3D* reference = nullptr;
    if (!ObjectArgument(q, line, next++, reference)) return false;
    // Points into the referenced object, so it is meant for use within this call only.
    frame = &reference->frame;
    return true;
  }
  // An array operand of `type` with at least `count` elements from its current one: its
  // variable, or nullptr (and nothing failed) when it is shorter. Another type: ErrorCode 14.
  bool Array(int type, std::uint32_t count, Variable*& array) {
    int index = next++;
    // Cleared first, so a caller that gets true must still test it: null then means an array that
    // is too short.
    array = nullptr;
    if (index >= line.Count) return q.Fail(ERR_WRONG_COUNT), false;
    // Only a variable reference can serve as an array; other kinds of operand end as a wrong type
    // below.
    Variable* v = line.Kinds[index] == kVariableRef ? q.FindVariable(line.Args[index]) : nullptr;
    // A failure raised by the lookup keeps its own error instead of being replaced by the wrong
    // type.
    if (q.Failed()) return false;
    if (!v || v->Type != type || !v->Data) return q.Fail(ERR_WRONG_TYPE), false;
    if (Elements(*v) >= count) array = v;
    return true;
  }
  static std::uint32_t Elements(const Variable& v) {
    // A plain variable counts as an array of one element.
    if (!v.IsArray || !v.Base) return 1;
    // Data is the current element and Base the start, in bytes, with 4 bytes to an element. In an
    // array of 12 with Data 20 bytes past Base, 5 elements lie before it and 7 are left.
    auto before = static_cast<std::uint32_t>((v.Data - v.Base) / 4);
    std::uint32_t all = ElementCount(&v);
    // The comparison keeps the unsigned difference from wrapping when the current element is at or
    // past the end.
    return before < all ? all - before : 0;
  }
  bool Result(std::int32_t value) { return ReturnInt(q, line, value); }
  bool FloatResult(float value) { return q.SetFloatResult(line, value), true; }
};

// Element i from the current one: i = 3 reads bytes 12 to 15. Nothing is checked here, so the
// caller must have asked Array for at least i + 1 elements. memcpy lets the bytes be read as a
// float without regard to their alignment.
float ReadFloat(const Variable& v, int i) {
  float value;
  std::memcpy(&value, v.Data + 4 * i, sizeof value);
  return value;
}
void WriteFloat(Variable& v, int i, float value) {
  std::memcpy(v.Data + 4 * i, &value, sizeof value);
}
// Takes three elements, first to first + 2.
void WriteVector(Variable& v, int first, Vector3 value) {
  WriteFloat(v, first, value.x), WriteFloat(v, first + 1, value.y),
      WriteFloat(v, first + 2, value.z);
}
Vector3 ReadVector(const Variable& v, int first) {
  return {ReadFloat(v, first), ReadFloat(v, first + 1), ReadFloat(v, first + 2)};
}

Frame& Frame0(ObjectCall& call) { return call.object.frame; }
// Null for an object without a mesh; View below works the same way, so the handlers test both
// before use. The frame, in contrast, is part of each object.
MeshBuilder* Mesh(ObjectCall& call) { return call.object.mesh.get(); }
Viewport* View(ObjectCall& call) { return call.object.viewport.get(); }
// Background and fog are kept at the top of the frame tree, so setting them through one object
// changes them for its whole scene.
Frame& SceneRoot(ObjectCall& call) { return call.object.frame.Root(); }

// r, g, b and an optional alpha as a D3DCOLOR.
bool ColourOperands(ObjectCall& call, std::uint32_t& argb) {
  Colour c;
  // Fills r, g and b through one pointer, which relies on the three lying one after another in
  // Colour.
  if (!call.Floats(3, &c.r)) return false;
  // The alpha is read only if an operand is left; otherwise c keeps the value it started with.
  if (call.Has() && !call.Float(c.a)) return false;
  argb = ArgbOf(c);
  return true;
}

bool SetOrientation(ObjectCall& call) {
  const Frame* reference;
  Vector3 direction, up;
  // Seven operands: the reference, three numbers for the direction and three for the up vector.
  // The frame is touched only after they have all been read.
  if (!call.Reference(reference) || !call.Vector(direction) || !call.Vector(up)) return false;
  Frame0(call).SetOrientation(reference, direction, up);
  return call.Result(0);
}

bool SetPosition(ObjectCall& call) {
  const Frame* reference;
  Vector3 position;
  if (!call.Reference(reference) || !call.Vector(position)) return false;
  Frame0(call).SetPosition(reference, position);
  return call.Result(0);
}

bool SetRotation(ObjectCall& call) {
  const Frame* reference;
  Vector3 axis;
  float angle;
  if (!call.Reference(reference) || !call.Vector(axis) || !call.Float(angle)) return false;
  Frame0(call).SetRotation(reference, axis, angle);
  return call.Result(0);
}

bool SetVelocity(ObjectCall& call) {
  const Frame* reference;
  Vector3 velocity;
  std::int32_t turning;
  if (!call.Reference(reference) || !call.Vector(velocity) || !call.Int(turning)) return false;
  // Any number other than 0 counts as turning.
  Frame0(call).SetVelocity(reference, velocity, turning != 0);
  return call.Result(0);
}

bool AddChild(ObjectCall& call) {
  Object3D* child = nullptr;
  // The child is a required object; unlike in Reference, 0 has no meaning of its own here.
  if (!ObjectArgument(call.q, call.line, call.next++, child)) return false;
  Frame0(call).AddChild(child->frame);
  return call.Result(0);
}

bool SetMeshColour(ObjectCall& call) {
  std::uint32_t argb;
  if (!ColourOperands(call, argb)) return false;
  if (MeshBuilder* mesh = Mesh(call)) mesh->SetColour(argb);
  return call.Result(0);
}

// The builder's method is a template argument, so one body serves both vertices and normals in the
// table. The result is the index of the new entry, or 0 without a mesh.
template <int (MeshBuilder::*Add)(Vector3)>
bool AddToMesh(ObjectCall& call) {
  Vector3 v;
  if (!call.Vector(v)) return false;
  MeshBuilder* mesh = Mesh(call);
  return call.Result(mesh ? (mesh->*Add)(v) : 0);
}

template <bool (MeshBuilder::*Set)(int, Vector3)>
bool SetInMesh(ObjectCall& call) {
  std::int32_t index;
  Vector3 v;
  if (!call.Int(index) || !call.Vector(v)) return false;
  // An index outside the list changes nothing; the method's false is not passed on and the result
  // is still 0.
  if (MeshBuilder* mesh = Mesh(call)) (mesh->*Set)(index, v);
  return call.Result(0);
}

// The frame shows its mesh (once), with perspective correction.
void ShowMesh(ObjectCall& call) {
  MeshBuilder* mesh = Mesh(call);
  if (!mesh) return;
  mesh->Perspective = true;
  auto& meshes = Frame0(call).Meshes;
  // The frame holds a plain pointer, while the object keeps the mesh itself. A second entry of the
  // same pointer would make the frame list the mesh twice.
  if (std::find(meshes.begin(), meshes.end(), mesh) == meshes.end()) meshes.push_back(mesh);
}

bool AddVisual(ObjectCall& call) {
  ShowMesh(call);
  return call.Result(0);
}

bool AddFaces(ObjectCall& call) {
  Variable* faces;
  if (!call.Array(T_INT, 1, faces)) return false;
  if (MeshBuilder* mesh = Mesh(call); mesh && faces) {
    // Counts from the current element, so a list may start in the middle of an array.
    std::uint32_t count = ObjectCall::Elements(*faces);
    std::vector<std::int32_t> data(count);
    // Copied into real int32 values, because the variable holds raw bytes.
    std::memcpy(data.data(), faces->Data, count * sizeof(std::int32_t));
    // The list ends at its 0 (or at the array's end).
    std::size_t used = 0;
    while (used < data.size() && data[used] > 0) used += 1 + static_cast<std::size_t>(data[used]);
    // For 3, 0, 1, 2, 0, 9 the walk goes from 0 to 4 and stops at the 0, so four numbers are
    // passed on and the 9 is not seen. A last face that claims more than the array holds takes
    // `used` past the end, hence the minimum; AddFacesIndexed then turns that face down.
    mesh->AddFacesIndexed(data.data(), std::min(used, data.size()));
  }
  return call.Result(0);
}

bool SetFaceColour(ObjectCall& call) {
  std::int32_t face;
  std::uint32_t argb;
  // The face number comes before the colour, whose alpha may be left out only because it is the
  // last operand.
  if (!call.Int(face) || !ColourOperands(call, argb)) return false;
  if (MeshBuilder* mesh = Mesh(call)) mesh->SetFaceColour(face, argb);
  return call.Result(0);
}

// The wrap's reference frame, origin, direction, up, offsets and scales from an array of 13.
bool WrapTexture(ObjectCall& call) {
  const Frame* reference;
  std::int32_t type;
  Variable* in;
  if (!call.Reference(reference) || !call.Int(type) || !call.Array(T_FLOAT, 13, in)) return false;
  MeshBuilder* mesh = Mesh(call);
  // An array of fewer than 13 elements is no error: the mesh stays as it is and the result is 0.
  if (!in || !mesh) return call.Result(0);
  TextureWrap wrap;
  wrap.type = type;
  // Elements 0 to 2 are the origin, 3 to 5 the direction and 6 to 8 the up vector; 9 and 10 are
  // the offsets, 11 and 12 the scales.
  wrap.origin = ReadVector(*in, 0), wrap.direction = ReadVector(*in, 3),
  wrap.up = ReadVector(*in, 6);
  wrap.offsetU = ReadFloat(*in, 9), wrap.offsetV = ReadFloat(*in, 10);
  wrap.scaleU = ReadFloat(*in, 11), wrap.scaleV = ReadFloat(*in, 12);
  const Frame& frame = Frame0(call);
  // Reference 0 means the parent frame; for a frame without a parent, world coordinates are used.
  const Frame* into = reference ? reference : frame.Parent();
  // Read from left to right: from the mesh's own coordinates to the world, then from the world
  // into the reference frame. Swapping the factors would give another mapping.
  Matrix toReference = frame.World() * (into ? Inverse(into->World()) : Matrix());
  ApplyWrap(wrap, toReference, *mesh);
  return call.Result(0);
}

bool SetTexture(ObjectCall& call) {
  std::string name;
  float decal[4] = {};
  // A name and four more numbers make it a decal. This is worked out before Text moves `next`:
  // with next = 2, the line needs a Count of at least 7.
  bool isDecal = call.line.Count >= call.next + 5;
  if (!call.Text(name) || (isDecal && !call.Floats(4, decal))) return false;
  std::shared_ptr<Texture> texture = LoadTexture(name);
  // A texture that cannot be loaded leaves the object as it was, with the result 0.
  if (!texture) return call.Result(0);
  if (isDecal) {
    auto made = std::make_unique<Decal>();
    made->texture = texture;
    made->width = decal[0], made->height = decal[1], made->originX = decal[2],
    made->originY = decal[3];
    // The frame gets a plain pointer and the object takes ownership on the next line. The pointer
    // must be taken before the move, which empties `made` but leaves the decal at the same
    // address.
    Frame0(call).Decals.push_back(made.get());
    call.object.decals.push_back(std::move(made));
  } else if (MeshBuilder* mesh = Mesh(call)) {
    // Without the four numbers the texture covers the mesh, replacing its earlier image.
    mesh->Image = texture;
  }
  return call.Result(0);
}

bool SetTextureCoordinates(ObjectCall& call) {
  std::int32_t index;
  float uv[2];
  if (!call.Int(index) || !call.Floats(2, uv)) return false;
  // The vertex must exist already: AddVertex makes the slot that this fills, and other indices are
  // ignored.
  if (MeshBuilder* mesh = Mesh(call)) mesh->SetTextureCoordinate(index, uv[0], uv[1]);
  return call.Result(0);
}

bool LoadMesh(ObjectCall& call) {
  std::string name;
  std::int32_t position;
  if (!call.Text(name) || !call.Int(position)) return false;
  MeshBuilder* mesh = Mesh(call);
  // Shown only after a successful load, so no separate AddVisual is needed. After a failed load
  // the mesh and the frame's list are unchanged.
  if (mesh && LoadMeshFile(name, position, *mesh)) ShowMesh(call);
  return call.Result(0);
}

bool SaveMesh(ObjectCall& call) {
  std::string name;
  std::int32_t format, options;
  if (!call.Text(name) || !call.Int(format) || !call.Int(options)) return false;
  // Whether the file was written is not reported; the result is 0 either way.
  if (MeshBuilder* mesh = Mesh(call)) SaveMeshFile(*mesh, name, format, options);
  return call.Result(0);
}

bool ScaleMesh(ObjectCall& call) {
  Vector3 f;
  if (!call.Vector(f)) return false;
  // Changes the vertices themselves, while AddScale changes the frame's transform and leaves the
  // mesh alone.
  if (MeshBuilder* mesh = Mesh(call)) mesh->Scale(f);
  return call.Result(0);
}

bool AddRotation(ObjectCall& call) {
  Vector3 axis;
  float angle;
  if (!call.Vector(axis) || !call.Float(angle)) return false;
  // An axis of length 0 gives no direction to turn about, so the frame is left as it is.
  if (Length(axis) > 0) Frame0(call).CombineBefore(Rotation(axis, angle));
  return call.Result(0);
}

bool AddTranslation(ObjectCall& call) {
  Vector3 offset;
  if (!call.Vector(offset)) return false;
  Frame0(call).CombineBefore(Translation(offset));
  return call.Result(0);
}

bool AddScale(ObjectCall& call) {
  Vector3 f;
  if (!call.Vector(f)) return false;
  Frame0(call).CombineBefore(Scaling(f));
  return call.Result(0);
}

bool GetPosition(ObjectCall& call) {
  const Frame* reference;
  Variable* out;
  if (!call.Reference(reference) || !call.Array(T_FLOAT, 3, out)) return false;
  // The position goes out through the array and the command's own result is 0. With fewer than
  // three elements nothing is written.
  if (out) WriteVector(*out, 0, Frame0(call).Position(reference));
  return call.Result(0);
}

bool GetOrientation(ObjectCall& call) {
  const Frame* reference;
  Variable* out;
  if (!call.Reference(reference) || !call.Array(T_FLOAT, 6, out)) return false;
  if (!out) return call.Result(0);
  Vector3 direction, up;
  Frame0(call).Orientation(reference, direction, up);
  // The direction fills elements 0 to 2 and the up vector 3 to 5.
  WriteVector(*out, 0, direction);
  WriteVector(*out, 3, up);
  return call.Result(0);
}

bool GetVelocity(ObjectCall& call) {
  const Frame* reference;
  Variable* out;
  std::int32_t turning;
  // The array comes before the turning flag here, unlike in SetVelocity, where the flag follows
  // the vector.
  if (!call.Reference(reference) || !call.Array(T_FLOAT, 3, out) || !call.Int(turning))
    return false;
  if (out) WriteVector(*out, 0, Frame0(call).Velocity(reference, turning != 0));
  return call.Result(0);
}

bool GetRotation(ObjectCall& call) {
  const Frame* reference;
  Variable* out;
  if (!call.Reference(reference) || !call.Array(T_FLOAT, 4, out)) return false;
  if (!out) return call.Result(0);
  Vector3 axis;
  float angle;
  Frame0(call).Rotation(reference, axis, angle);
  WriteVector(*out, 0, axis);
  // The angle follows the axis, which fills elements 0 to 2.
  WriteFloat(*out, 3, angle);
  return call.Result(0);
}

bool GetBox(ObjectCall& call) {
  Variable* out;
  if (!call.Array(T_FLOAT, 6, out)) return false;
  MeshBuilder* mesh = Mesh(call);
  if (!out || !mesh) return call.Result(0);
  Vector3 least, most;
  // The return value is not needed: for a mesh without vertices Bounds sets both corners to zero,
  // and six zeros are written. An object without a mesh leaves the array untouched.
  mesh->Bounds(least, most);
  WriteVector(*out, 0, least);
  WriteVector(*out, 3, most);
  return call.Result(0);
}

bool DeleteVertex(ObjectCall& call) {
  std::int32_t index;
  if (!call.Int(index)) return false;
  // The vertices behind it move down by one, so after deleting 3 the old 4 is the new 3. A program
  // deleting several should go from the highest index down.
  if (MeshBuilder* mesh = Mesh(call)) mesh->DeleteVertices(index, 1);
  return call.Result(0);
}

bool SetMaterial(ObjectCall& call) {
  Variable* in;
  if (!call.Array(T_FLOAT, 10, in)) return false;
  MeshBuilder* mesh = Mesh(call);
  if (!in || !mesh) return call.Result(0);
  Material m;
  // Element 0 is the power; the specular colour takes 1 to 3, the emissive 4 to 6 and the ambient
  // 7 to 9. The array has no alpha, so it is set to 1.
  m.power = ReadFloat(*in, 0);
  auto colour = [&](int first) {
    Vector3 v = ReadVector(*in, first);
    return Colour{v.x, v.y, v.z, 1};
  };
  m.specular = colour(1), m.emissive = colour(4), m.ambient = colour(7);
  // Makes the ambient colour read here count in place of the face colour.
  m.ownAmbient = true;
  mesh->SetMaterial(m);
  return call.Result(0);
}

// One body for the three viewport setters, which the table lists twice: as 29 to 31 and, in
// reverse order, as 38 to 40.
template <void (Viewport::*Set)(float)>
bool SetViewValue(ObjectCall& call) {
  float value;
  if (!call.Float(value)) return false;
  if (Viewport* view = View(call)) (view->*Set)(value);
  return call.Result(0);
}

// Takes no operands and is the one handler here whose result is a float; without a viewport it is
// 0.
template <float (Viewport::*Get)() const>
bool GetViewValue(ObjectCall& call) {
  Viewport* view = View(call);
  return call.FloatResult(view ? (view->*Get)() : 0.0f);
}

bool SetPlane(ObjectCall& call) {
  float edges[4];
  if (!call.Floats(4, edges)) return false;
  // The four numbers are passed on in the order in which they stand on the line.
  if (Viewport* view = View(call)) view->SetPlane(edges[0], edges[1], edges[2], edges[3]);
  return call.Result(0);
}

bool SetLightColour(ObjectCall& call) {
  Colour c;
  if (!call.Floats(3, &c.r)) return false;
  // Only r, g and b are read; the alpha stays as Colour sets it.
  if (Light* light = call.object.light.get()) light->colour = c;
  return call.Result(0);
}

bool SetLightType(ObjectCall& call) {
  std::int32_t type;
  if (!call.Int(type)) return false;
  if (Light* light = call.object.light.get()) light->type = type;
  return call.Result(0);
}

bool SetBackground(ObjectCall& call) {
  Colour c;
  if (!call.Floats(3, &c.r)) return false;
  SceneRoot(call).Background = c;
  return call.Result(0);
}

bool SetFogColour(ObjectCall& call) {
  Colour c;
  if (!call.Floats(3, &c.r)) return false;
  SceneRoot(call).Fog.colour = c;
  return call.Result(0);
}

// The shared part of the fog settings that take one int: the change is applied only after the
// operand has been evaluated, so a failed one leaves the fog as it was.
template <class Change>
bool SetFogValue(ObjectCall& call, Change change) {
  std::int32_t value;
  if (!call.Int(value)) return false;
  change(SceneRoot(call).Fog, value);
  return call.Result(0);
}

bool SetFogEnable(ObjectCall& call) {
  return SetFogValue(call, [](SceneFog& fog, int v) { fog.enabled = v != 0; });
}
bool SetFogMethod(ObjectCall& call) {
  return SetFogValue(call, [](SceneFog& fog, int v) { fog.method = v; });
}
bool SetFogMode(ObjectCall& call) {
  return SetFogValue(call, [](SceneFog& fog, int v) { fog.mode = v; });
}

bool SetFogParams(ObjectCall& call) {
  float p[3];
  if (!call.Floats(3, p)) return false;
  SceneFog& fog = SceneRoot(call).Fog;
  fog.start = p[0], fog.end = p[1], fog.density = p[2];
  return call.Result(0);
}

// The distance along a ray (origin o, unit direction d, in the box's coordinates) to the box
// from least to most, or a negative number when it misses.
float BoxHit(Vector3 o, Vector3 d, Vector3 least, Vector3 most) {
  // Each axis limits the ray to the stretch between two planes, and the box is hit where the three
  // stretches overlap. Starting the entry at 0 leaves out what lies behind the origin and gives 0
  // when the origin is inside the box.
  float entry = 0, exit = std::numeric_limits<float>::max();
  const float origin[3] = {o.x, o.y, o.z}, along[3] = {d.x, d.y, d.z};
  const float lo[3] = {least.x, least.y, least.z}, hi[3] = {most.x, most.y, most.z};
  for (int axis = 0; axis < 3; ++axis) {
    // A ray parallel to the two planes would divide by 0. It misses if it starts outside them;
    // otherwise this axis sets no limit.
    if (along[axis] == 0) {
      if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return -1;
      continue;
    }
    // With planes at -1 and 1, an origin of -5 and a direction of 1, the stretch runs from 4 to 6.
    // A direction of -1 gives -4 and -6, which the swap puts in order.
    float t1 = (lo[axis] - origin[axis]) / along[axis],
          t2 = (hi[axis] - origin[axis]) / along[axis];
    if (t1 > t2) std::swap(t1, t2);
    entry = std::max(entry, t1), exit = std::min(exit, t2);
    // The stretches no longer overlap, so the ray leaves one pair of planes before it enters
    // another.
    if (entry > exit) return -1;
  }
  return entry;
}

// The nearest frame whose mesh's box or decal a ray hits, the ray in world coordinates. A
// decal faces the ray's reference frame as it faces a camera: it lies across that frame's
// z axis through the decal's origin, upright along the frame's y axis.
class RayPick {
 public:
  // Rows 0 to 2 of the reference matrix are its x, y and z axes in world coordinates. They are
  // normalized so that the products in DecalHit are real distances even if the frame is scaled.
  RayPick(Vector3 origin, Vector3 along, const Matrix& reference)
      : o_(origin),
        d_(along),
        right_(Normalized(reference.Row(0))),
        up_(Normalized(reference.Row(1))),
        facing_(Normalized(reference.Row(2))) {}

  // Starts from the identity, so `root` must be the top of the tree. The nearest hit is not reset,
  // so a RayPick serves for one search.
  const Frame* Nearest(const Frame& root) {
    Visit(root, Matrix());
    return hit_;
  }

 private:
  void Visit(const Frame& frame, const Matrix& parentWorld) {
    // The world matrix is built on the way down from the parent's, which saves climbing to the
    // root again for each frame.
    Matrix world = frame.Transform() * parentWorld;
    Matrix toLocal = Inverse(world);
    for (const MeshBuilder* mesh : frame.Meshes) {
      Vector3 least, most;
      // A mesh without vertices gives a box of zeros, which must not count as a point at the
      // frame's origin.
      if (!mesh->Bounds(least, most)) continue;
      Vector3 localOrigin = TransformPoint(o_, toLocal);
      // Not normalized again, so in a scaled frame its length is not 1 and t is a multiple of it.
      // The hit point is therefore taken back to the world and measured there.
      Vector3 localAlong = TransformDirection(d_, toLocal);
      float t = BoxHit(localOrigin, localAlong, least, most);
      // The distance in world units, whatever the frame's scale.
      if (t >= 0) Keep(Length(TransformPoint(localOrigin + localAlong * t, world) - o_), frame);
    }
    // Row 3 of the world matrix is the frame's position, where the decal's origin lies.
    for (const Decal* decal : frame.Decals) Keep(DecalHit(*decal, world.Row(3)), frame);
    for (const Frame* child : frame.Children()) Visit(*child, world);
  }

  void Keep(float distance, const Frame& frame) {
    // A hit at an equal distance does not replace the earlier one, so a frame wins over its
    // children and, within a frame, a mesh comes before a decal.
    if (distance >= 0 && distance < nearest_) nearest_ = distance, hit_ = &frame;
  }

  // The distance along the ray to the decal whose origin is at `at`, or -1 when it misses.
  float DecalHit(const Decal& decal, Vector3 at) const {
    const Image& image = decal.texture->pixels;
    float across = Dot(d_, facing_);
    // A product of 0 means that the ray runs along the decal's plane and would divide by 0 below;
    // an image without pixels would do the same for the origin.
    if (image.width <= 0 || image.height <= 0 || across == 0) return -1;
    float t = Dot(at - o_, facing_) / across;
    // Written as a negation so that a NaN is turned down too, along with planes behind the ray.
    if (!(t >= 0)) return -1;
    Vector3 offset = o_ + d_ * t - at;
    float x = Dot(offset, right_), y = Dot(offset, up_);
    // The decal's origin is in image pixels and is scaled to its size in the scene. With originX
    // 16, an image 64 wide and a decal 2 wide, the left edge is at -0.5 and the right one at 1.5.
    float left = -decal.originX * decal.width / static_cast<float>(image.width);
    // y grows upwards while the origin counts down from the top of the image, so the sign is the
    // opposite of the one for `left`. With originY 16 of 64 and a height of 2, the decal runs from
    // 0.5 down to -1.5.
    float top = decal.originY * decal.height / static_cast<float>(image.height);
    bool inside = x >= left && x <= left + decal.width && y <= top && y >= top - decal.height;
    // The ray's direction has length 1, so t is already a world distance and can be compared with
    // the mesh hits.
    return inside ? t : -1;
  }

  Vector3 o_, d_, right_, up_, facing_;
  // Larger than a usual hit distance, so the first hit found is taken.
  float nearest_ = std::numeric_limits<float>::max();
  const Frame* hit_ = nullptr;
};

bool Pick(ObjectCall& call) {
  const Frame* reference;
  Vector3 direction, position;
  // The direction comes before the position, the reverse of the order in RayPick's constructor.
  if (!call.Reference(reference) || !call.Vector(direction) || !call.Vector(position)) return false;
  const Frame& frame = Frame0(call);
  const Frame* in = reference ? reference : frame.Parent();
  // The ray is given in the reference frame's coordinates. Reference 0 means the parent, and
  // without a parent the numbers are world coordinates already.
  Matrix toWorld = in ? in->World() : Matrix();
  Vector3 o = TransformPoint(position, toWorld);
  // Given length 1 after the transform, since a scaled reference frame would stretch it and so
  // distort the decal distances.
  Vector3 d = Normalized(TransformDirection(direction, toWorld));
  if (Length(d) == 0) return call.Result(0);
  // The search covers the whole tree that the object belongs to, not just its own branch. The
  // matrix goes along because decals are turned to face the reference frame.
  const Frame* hit = RayPick(o, d, toWorld).Nearest(call.object.frame.Root());
  // AppData leads from the frame back to its object; a hit on a frame without one gives 0, the
  // same as a miss.
  Object3D* picked = hit ? hit->AppData : nullptr;
  return call.Result(picked ? static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(picked))
                            : 0);
}

using Operation = bool (*)(ObjectCall&);

// The place in the table is the operation's number, so an entry inserted or moved would change the
// meaning of those after it.
const Operation kOperations[] = {
    SetOrientation,                      // 0
    SetPosition,                         // 1
    SetRotation,                         // 2
    SetVelocity,                         // 3
    AddChild,                            // 4
    SetMeshColour,                       // 5
    AddToMesh<&MeshBuilder::AddVertex>,  // 6
    AddToMesh<&MeshBuilder::AddNormal>,  // 7
    SetInMesh<&MeshBuilder::SetVertex>,  // 8
    SetInMesh<&MeshBuilder::SetNormal>,  // 9
    AddVisual,                           // 10
    AddFaces,                            // 11
    SetFaceColour,                       // 12
    WrapTexture,                         // 13
    SetTexture,                          // 14
    SetTextureCoordinates,               // 15
    LoadMesh,                            // 16
    ScaleMesh,                           // 17
    AddRotation,                         // 18
    AddTranslation,                      // 19
    GetPosition,                         // 20
    GetOrientation,                      // 21
    GetVelocity,                         // 22
    GetRotation,                         // 23
    GetBox,                              // 24
    SaveMesh,                            // 25
    DeleteVertex,                        // 26
    SetMaterial,                         // 27
    AddScale,                            // 28
    SetViewValue<&Viewport::SetFront>,   // 29
    SetViewValue<&Viewport::SetBack>,    // 30
    SetViewValue<&Viewport::SetField>,   // 31
    GetViewValue<&Viewport::Front>,      // 32
    GetViewValue<&Viewport::Back>,       // 33
    GetViewValue<&Viewport::Field>,      // 34
    SetPlane,                            // 35
    SetLightColour,                      // 36
    SetLightType,                        // 37
    SetViewValue<&Viewport::SetField>,   // 38
    SetViewValue<&Viewport::SetBack>,    // 39
    SetViewValue<&Viewport::SetFront>,   // 40
    SetBackground,                       // 41
    SetFogColour,                        // 42
    SetFogEnable,                        // 43
    SetFogMethod,                        // 44
    SetFogMode,                          // 45
    SetFogParams,                        // 46
    Pick,                                // 47
};
// Taken from the table itself, so the range check below follows when an entry is added.
constexpr int kOperationCount = sizeof kOperations / sizeof *kOperations;

}  // namespace

bool ObjectOperation(Quarn& q, ParsedLine& line) {
  Object3D* object = nullptr;
  std::int32_t operation = 0;
  if (!ObjectArgument(q, line, 0, object) || !NumberArguments(q, line, 1, 1, &operation))
    return false;
  // An unknown number is not an error: the result is 0 and the remaining operands are not
  // evaluated. The check must come before the table is indexed.
  if (operation < 0 || operation >= kOperationCount || !kOperations[operation])
    return ReturnInt(q, line, 0);
  // `next` keeps its initial 2, just past the object and the operation number evaluated above.
  ObjectCall call{q, line, *object};
  return kOperations[operation](call);
}

}  // namespace quarn
