// Frames of the 3D scene: a transform relative to the parent frame, velocity and rotation for
// the clock, and what the frame holds (meshes, lights, decals). A frame without a parent is
// a scene's root and keeps the scene's background and fog.
#pragma once
#include <cstdint>
#include <vector>

#include "geometry3d.h"
#include "scene_colour.h"

namespace quarn {

class MeshBuilder;
struct Light;
struct Decal;
struct Object3D;

// Fog modes and the scene's fog (linear between start and end, or exponential by density).
enum FogMode { kFogNone = 0, kFogLinear = 1, kFogExponential = 2, kFogExponentialSquared = 3 };
struct SceneFog {
  bool enabled = false;
  int mode = kFogLinear, method = 1;
  Colour colour = {0, 0, 0, 1};
  float start = 1, end = 100, density = 1;
};

class Frame {
 public:
  Frame() = default;
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  // Leaves its parent; its children are left without one (out of the scene).
  ~Frame();

  Frame* Parent() const { return parent_; }
  const std::vector<Frame*>& Children() const { return children_; }
  Frame& Root();
  // Makes `child` a child of this frame, taking it from its old parent; a frame that would
  // become its own ancestor is refused.
  bool AddChild(Frame& child);
  void Detach();

  // Local to parent, and local to world (the scene root's coordinates).
  const Matrix& Transform() const { return transform_; }
  void SetTransform(const Matrix& transform) { transform_ = transform; }
  Matrix World() const;

  // Positions, directions and motions given in `reference`'s coordinates (nullptr: the
  // parent's).
  void SetPosition(const Frame* reference, Vector3 position);
  Vector3 Position(const Frame* reference) const;
  // Points the z axis along `direction` and the y axis along `up` (made perpendicular).
  void SetOrientation(const Frame* reference, Vector3 direction, Vector3 up);
  void Orientation(const Frame* reference, Vector3& direction, Vector3& up) const;
  void SetRotation(const Frame* reference, Vector3 axis, float angle);
  void Rotation(const Frame* reference, Vector3& axis, float& angle) const;
  // With `turning`, the velocity is kept in the frame's own coordinates and turns with it.
  void SetVelocity(const Frame* reference, Vector3 velocity, bool turning);
  Vector3 Velocity(const Frame* reference, bool turning) const;
  // Applies `local` in the frame's own coordinates before the existing transform.
  void CombineBefore(const Matrix& local) { transform_ = local * transform_; }
  // One step of the clock for this frame and every frame under it.
  void Advance(float delta);

  std::vector<MeshBuilder*> Meshes;
  std::vector<Light*> Lights;
  std::vector<Decal*> Decals;
  Object3D* AppData = nullptr;
  // Scene properties, used on a root frame.
  Colour Background = {0, 0, 0, 1};
  SceneFog Fog;

 private:
  // A reference frame's coordinates to this frame's parent's, as a transform.
  Matrix ReferenceToParent(const Frame* reference) const;
  Matrix ParentWorld() const;
  void KeepAxesSquare();

  Frame* parent_ = nullptr;
  std::vector<Frame*> children_;
  Matrix transform_;
  Vector3 velocity_, axis_ = {0, 1, 0};
  float angle_ = 0;
  bool velocityTurns_ = false;
};

}  // namespace quarn
