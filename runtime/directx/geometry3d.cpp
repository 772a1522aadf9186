// Matrix products, inverses and the standard transforms of the 3D scene.
#include "geometry3d.h"

namespace quarn {

// Builds, combines and inverts the transforms that frames are placed and moved with. Because
// points are row vectors, a product applies its left factor first, so a local transform stands to
// the left of its parent's. The inverse and the point and direction transforms read just the first
// three columns, which limits them to affine matrices.
Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix product;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      product.m[i][j] = sum;
    }
  return product;
}

Vector3 TransformPoint(Vector3 p, const Matrix& t) { return TransformDirection(p, t) + t.Row(3); }

Vector3 TransformDirection(Vector3 d, const Matrix& t) {
  return t.Row(0) * d.x + t.Row(1) * d.y + t.Row(2) * d.z;
}

Matrix Inverse(const Matrix& t) {
  Vector3 a = t.Row(0), b = t.Row(1), c = t.Row(2);
  Vector3 bc = Cross(b, c), ca = Cross(c, a), ab = Cross(a, b);
  float determinant = Dot(a, bc);
  Matrix inverse;
  // Tiny scales count as singular too: a uniform scale of 1e-7 has a determinant of about 1e-21
  // and gives the identity.
  if (std::fabs(determinant) < 1e-20f) return inverse;
  float s = 1 / determinant;
  // The inverse of the 3 x 3 part has the cross products as its columns.
  Vector3 columns[3] = {bc * s, ca * s, ab * s};
  for (int i = 0; i < 3; ++i) {
    inverse.m[0][i] = columns[i].x;
    inverse.m[1][i] = columns[i].y;
    inverse.m[2][i] = columns[i].z;
  }
  // The new origin is the old one taken back through the inverted axes and negated. With scale 2
  // and origin x = 6, the inverse has scale 0.5 and origin -3, so 8 returns to 1.
  inverse.SetRow(3, TransformDirection(t.Row(3), inverse) * -1);
  return inverse;
}

Matrix Translation(Vector3 offset) {
  Matrix t;
  t.SetRow(3, offset);
  return t;
}

Matrix Scaling(Vector3 f) {
  Matrix t;
  t.m[0][0] = f.x, t.m[1][1] = f.y, t.m[2][2] = f.z;
  return t;
}

Matrix Rotation(Vector3 axis, float angle) {
  // The formula below holds for a unit axis only, so callers may pass an axis of any length but
  // zero.
  Vector3 u = Normalized(axis);
  float c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  Matrix r;
  // Row i is where axis i goes.
  r.m[0][0] = c + u.x * u.x * k;
  r.m[0][1] = u.x * u.y * k + u.z * s;
  r.m[0][2] = u.x * u.z * k - u.y * s;
  r.m[1][0] = u.y * u.x * k - u.z * s;
  r.m[1][1] = c + u.y * u.y * k;
  r.m[1][2] = u.y * u.z * k + u.x * s;
  r.m[2][0] = u.z * u.x * k + u.y * s;
  r.m[2][1] = u.z * u.y * k - u.x * s;
  r.m[2][2] = c + u.z * u.z * k;
  return r;
}

}  // namespace quarn
