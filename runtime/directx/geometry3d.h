// Vectors and 4 x 4 matrices of the 3D scene: row vectors (p' = p M), left-handed, rows 0 to 2
// of a transform the frame's axes and row 3 its origin.
#pragma once
#include <cmath>

namespace quarn {

struct Vector3 {
  float x = 0, y = 0, z = 0;
};

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(Vector3 a, Vector3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vector3 a) { return std::sqrt(Dot(a, a)); }
// The unit vector along `a`; a zero vector stays zero.
inline Vector3 Normalized(Vector3 a) {
  float length = Length(a);
  return length > 0 ? a * (1 / length) : a;
}

struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  Vector3 Row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
  void SetRow(int i, Vector3 v) { m[i][0] = v.x, m[i][1] = v.y, m[i][2] = v.z; }
};

Matrix operator*(const Matrix& a, const Matrix& b);
// The point `p` (w = 1) and the direction `d` (w = 0) through `transform`.
Vector3 TransformPoint(Vector3 p, const Matrix& transform);
Vector3 TransformDirection(Vector3 d, const Matrix& transform);
// The inverse of an affine transform (last column 0, 0, 0, 1); the identity when singular.
Matrix Inverse(const Matrix& transform);
Matrix Translation(Vector3 offset);
Matrix Scaling(Vector3 factors);
// A turn by `angle` radians about `axis`: a positive angle about +y turns +z towards +x.
Matrix Rotation(Vector3 axis, float angle);

}  // namespace quarn
