// Viewports of cameras: the front and back clipping planes and the field of view, or the four
// edges of the view at distance 1, and the projection of camera coordinates onto the screen.
#pragma once
#include "geometry3d.h"

namespace quarn {

class Viewport {
 public:
  Viewport(int width, int height) : width_(width), height_(height) {}

  float Front() const { return front_; }
  float Back() const { return back_; }
  float Field() const { return field_; }
  // Values that would make no view (a field or a plane of 0 or less, a back plane before
  // the front one) are refused and change nothing.
  void SetFront(float front) {
    if (front > 0 && front < back_) front_ = front;
  }
  void SetBack(float back) {
    if (back > front_) back_ = back;
  }
  void SetField(float field) {
    if (field > 0) field_ = field, planeSet_ = false;
  }
  void SetPlane(float left, float right, float bottom, float top) {
    if (right == left || top == bottom) return;
    left_ = left, right_ = right, bottom_ = bottom, top_ = top, planeSet_ = true;
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The screen position of a camera-space point in front of the camera (z > 0).
  void Project(Vector3 p, float& x, float& y) const;
  // The camera-space direction through the screen position (x, y) at distance 1.
  Vector3 Through(float x, float y) const;

 private:
  // The edges of the view at distance 1.
  void Edges(float& left, float& right, float& bottom, float& top) const;

  int width_, height_;
  float front_ = 1, back_ = 5000, field_ = 0.5f;
  bool planeSet_ = false;
  float left_ = 0, right_ = 0, bottom_ = 0, top_ = 0;
};

}  // namespace quarn
