// Column-major 4x4 matrices in the engine's left-handed space (x right, y up, z forward),
// with the projections that take it to OpenGL's clip space.
#pragma once
#include <array>
#include <cmath>

#include "engine/Math.h"

namespace frontend {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 Identity() { return {}; }
  float& at(int col, int row) { return m[static_cast<std::size_t>(col * 4 + row)]; }
  float at(int col, int row) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
  const float* data() const { return m.data(); }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(k, row) * o.at(c, k);
        r.at(c, row) = s;
      }
    return r;
  }

  engine::Vector3 TransformPoint(engine::Vector3 p) const {
    return {at(0, 0) * p.x + at(1, 0) * p.y + at(2, 0) * p.z + at(3, 0),
            at(0, 1) * p.x + at(1, 1) * p.y + at(2, 1) * p.z + at(3, 1),
            at(0, 2) * p.x + at(1, 2) * p.y + at(2, 2) * p.z + at(3, 2)};
  }
  engine::Vector3 TransformVector(engine::Vector3 v) const {
    return {at(0, 0) * v.x + at(1, 0) * v.y + at(2, 0) * v.z, at(0, 1) * v.x + at(1, 1) * v.y + at(2, 1) * v.z,
            at(0, 2) * v.x + at(1, 2) * v.y + at(2, 2) * v.z};
  }
  engine::Vector3 Translation() const { return {at(3, 0), at(3, 1), at(3, 2)}; }
  // Sign of the upper 3x3 determinant: negative when the transform mirrors.
  float Determinant3() const {
    return at(0, 0) * (at(1, 1) * at(2, 2) - at(2, 1) * at(1, 2)) -
           at(1, 0) * (at(0, 1) * at(2, 2) - at(2, 1) * at(0, 2)) +
           at(2, 0) * (at(0, 1) * at(1, 2) - at(1, 1) * at(0, 2));
  }

  static Mat4 TRS(engine::Vector3 t, engine::Quaternion q, engine::Vector3 s) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 r;
    r.m = {(1 - 2 * (yy + zz)) * s.x, 2 * (xy + wz) * s.x, 2 * (xz - wy) * s.x, 0,
           2 * (xy - wz) * s.y, (1 - 2 * (xx + zz)) * s.y, 2 * (yz + wx) * s.y, 0,
           2 * (xz + wy) * s.z, 2 * (yz - wx) * s.z, (1 - 2 * (xx + yy)) * s.z, 0,
           t.x, t.y, t.z, 1};
    return r;
  }
  static Mat4 Translate(engine::Vector3 t) { return TRS(t, {}, {1, 1, 1}); }
  static Mat4 Scale(engine::Vector3 s) { return TRS({}, {}, s); }

  // The view matrix of a camera at `eye` with rotation `q` (inverse of its rigid pose).
  static Mat4 View(engine::Vector3 eye, engine::Quaternion q) {
    const Mat4 r = TRS({}, q, {1, 1, 1});
    Mat4 v;
    for (int c = 0; c < 3; ++c)
      for (int row = 0; row < 3; ++row) v.at(c, row) = r.at(row, c);
    const engine::Vector3 t = v.TransformVector(eye);
    v.at(3, 0) = -t.x;
    v.at(3, 1) = -t.y;
    v.at(3, 2) = -t.z;
    return v;
  }

  // Left-handed perspective: view-space +z is in front of the camera.
  static Mat4 Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    const float f = 1.f / std::tan(fovYDeg * engine::Mathf::Deg2Rad * 0.5f);
    Mat4 p;
    p.m = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (zFar + zNear) / (zFar - zNear), 1,
           0, 0, -2 * zFar * zNear / (zFar - zNear), 0};
    return p;
  }

  // Pixels (origin bottom left) to clip space.
  static Mat4 Ortho(float width, float height) {
    Mat4 p;
    p.m = {2.f / width, 0, 0, 0, 0, 2.f / height, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    return p;
  }
};

}  // namespace frontend
