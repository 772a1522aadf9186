// Frames of the 3D scene: the hierarchy, transforms in a reference frame's coordinates, and the
// clock's motion of velocities and rotations.
#include "frame.h"

#include <algorithm>

namespace quarn {
namespace {

// The 3 x 3 part of a transform, without its origin.
Matrix Turning(const Matrix& transform) {
  Matrix turning = transform;
  turning.SetRow(3, {});
  return turning;
}

}  // namespace

// Detaching first takes this frame out of its parent's list, and clearing the children's parent
// pointers stops them from walking up into a destroyed frame. The children themselves are not
// deleted.
Frame::~Frame() {
  Detach();
  for (Frame* child : children_) child->parent_ = nullptr;
}

Frame& Frame::Root() {
  Frame* frame = this;
  while (frame->parent_) frame = frame->parent_;
  return *frame;
}

// Walks from this frame up to the root, so a child that is this frame or one of its ancestors is
// refused before anything changes. A loop of parents would make Root and World run forever.
bool Frame::AddChild(Frame& child) {
  for (Frame* f = this; f; f = f->parent_)
    if (f == &child) return false;
  // Leaving the old parent first keeps a frame in one child list at a time; adding it again to the
  // same parent moves it to the end.
  child.Detach();
  child.parent_ = this;
  children_.push_back(&child);
  return true;
}

void Frame::Detach() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

Matrix Frame::World() const { return parent_ ? transform_ * parent_->World() : transform_; }

Matrix Frame::ParentWorld() const { return parent_ ? parent_->World() : Matrix(); }

// Goes from the reference to world and back down into the parent, so both must hang under the same
// root. With a parent at x = 10 and a reference at x = 4, unturned, the reference's x = 1 is world
// 5 and the parent's -5.
Matrix Frame::ReferenceToParent(const Frame* reference) const {
  if (!reference || reference == parent_) return Matrix();
  return reference->World() * Inverse(ParentWorld());
}

void Frame::SetPosition(const Frame* reference, Vector3 position) {
  transform_.SetRow(3, TransformPoint(position, ReferenceToParent(reference)));
}

Vector3 Frame::Position(const Frame* reference) const {
  return TransformPoint(transform_.Row(3), Inverse(ReferenceToParent(reference)));
}

void Frame::SetOrientation(const Frame* reference, Vector3 direction, Vector3 up) {
  Matrix toParent = ReferenceToParent(reference);
  Vector3 z = Normalized(TransformDirection(direction, toParent));
  Vector3 x = Normalized(Cross(TransformDirection(up, toParent), z));
  // The test comes before the first SetRow, so an unusable direction leaves the old axes whole.
  if (Length(z) == 0 || Length(x) == 0) return;  // no direction, or up along it
  transform_.SetRow(0, x);
  transform_.SetRow(1, Cross(z, x));
  transform_.SetRow(2, z);
}

void Frame::Orientation(const Frame* reference, Vector3& direction, Vector3& up) const {
  Matrix toReference = Inverse(ReferenceToParent(reference));
  direction = Normalized(TransformDirection(transform_.Row(2), toReference));
  up = Normalized(TransformDirection(transform_.Row(1), toReference));
}

void Frame::SetRotation(const Frame* reference, Vector3 axis, float angle) {
  axis_ = TransformDirection(axis, ReferenceToParent(reference));
  angle_ = angle;
}

void Frame::Rotation(const Frame* reference, Vector3& axis, float& angle) const {
  axis = TransformDirection(axis_, Inverse(ReferenceToParent(reference)));
  angle = angle_;
}

void Frame::SetVelocity(const Frame* reference, Vector3 velocity, bool turning) {
  velocity_ = TransformDirection(velocity, ReferenceToParent(reference));
  velocityTurns_ = turning;
  // Undoes the frame's own turn and scale, which Velocity applies again from the current
  // transform. For a frame whose z axis points along the parent's +x, a velocity of (1, 0, 0) is
  // kept as (0, 0, 1).
  if (turning) velocity_ = TransformDirection(velocity_, Inverse(Turning(transform_)));
}

Vector3 Frame::Velocity(const Frame* reference, bool) const {
  Vector3 inParent = velocityTurns_ ? TransformDirection(velocity_, transform_) : velocity_;
  return TransformDirection(inParent, Inverse(ReferenceToParent(reference)));
}

// Many small turns let rounding bend the axes; they are made perpendicular again, each
// keeping its length (the frame's scale).
void Frame::KeepAxesSquare() {
  Vector3 x = transform_.Row(0), y = transform_.Row(1), z = transform_.Row(2);
  float sx = Length(x), sy = Length(y), sz = Length(z);
  Vector3 zn = Normalized(z);
  // Takes out of y the part that lies along z, so z keeps its direction and y and x adjust to it.
  Vector3 yn = Normalized(y - zn * Dot(y, zn));
  Vector3 xn = Cross(yn, zn);
  if (Length(yn) == 0 || Dot(xn, x) < 0) return;  // degenerate or mirrored: left as it is
  transform_.SetRow(0, xn * sx);
  transform_.SetRow(1, yn * sy);
  transform_.SetRow(2, zn * sz);
}

void Frame::Advance(float delta) {
  // Taken before the turn, so a velocity that turns with the frame uses the axes as they stood at
  // the start of the step.
  Vector3 moved = Velocity(nullptr, velocityTurns_) * delta;
  // A zero axis must not reach the rotation, whose diagonal would then hold the cosine and shrink
  // the frame.
  if (angle_ != 0 && Length(axis_) > 0) {
    Matrix turn = quarn::Rotation(axis_, angle_ * delta);
    // Only the axes are turned, so the frame spins about its own origin instead of swinging around
    // the parent's.
    for (int i = 0; i < 3; ++i) transform_.SetRow(i, TransformDirection(transform_.Row(i), turn));
    KeepAxesSquare();
  }
  transform_.SetRow(3, transform_.Row(3) + moved);
  for (Frame* child : children_) child->Advance(delta);
}

}  // namespace quarn
