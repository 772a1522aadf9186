// Viewports of cameras: the view's edges from the field or the plane, and projection.
#include "viewport.h"

#include <algorithm>

namespace quarn {

void Viewport::Edges(float& left, float& right, float& bottom, float& top) const {
  if (planeSet_) {
    left = left_, right = right_, bottom = bottom_, top = top_;
    return;
  }
  // The field is the half-width along the larger side; the smaller side in proportion.
  float larger = static_cast<float>(std::max(width_, height_));
  float halfWidth = field_ * static_cast<float>(width_) / larger;
  float halfHeight = field_ * static_cast<float>(height_) / larger;
  left = -halfWidth, right = halfWidth, bottom = -halfHeight, top = halfHeight;
}

void Viewport::Project(Vector3 p, float& x, float& y) const {
  float left, right, bottom, top;
  Edges(left, right, bottom, top);
  x = (p.x / p.z - left) / (right - left) * static_cast<float>(width_);
  y = (top - p.y / p.z) / (top - bottom) * static_cast<float>(height_);
}

Vector3 Viewport::Through(float x, float y) const {
  float left, right, bottom, top;
  Edges(left, right, bottom, top);
  return {left + x / static_cast<float>(width_) * (right - left),
          top - y / static_cast<float>(height_) * (top - bottom), 1};
}

}  // namespace quarn
