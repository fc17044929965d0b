// Separating-axis tests for oriented boxes, static and along a straight move.
// Used for triggers so that entry is decided by real volume, not by bounding boxes.
#include "BoxMath.h"

#include <cmath>
#include <utility>

namespace engine::physics {

Obb Obb::From(Vector3 center, Quaternion rotation, Vector3 half) {
  Obb o;
  o.center = center;
  o.axis[0] = (rotation * Vector3::right()).normalized();
  o.axis[1] = (rotation * Vector3::up()).normalized();
  o.axis[2] = (rotation * Vector3::forward()).normalized();
  o.half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
  return o;
}

Vector3 Obb::AabbExtents() const {
  const float h[3] = {half.x, half.y, half.z};
  Vector3 e;
  for (int i = 0; i < 3; ++i) {
    e.x += h[i] * std::fabs(axis[i].x);
    e.y += h[i] * std::fabs(axis[i].y);
    e.z += h[i] * std::fabs(axis[i].z);
  }
  return e;
}

bool Obb::ContainsStrictly(Vector3 p, float eps) const {
  const Vector3 d = p - center;
  const float h[3] = {half.x, half.y, half.z};
  for (int i = 0; i < 3; ++i)
    if (std::fabs(Vector3::Dot(d, axis[i])) >= h[i] - eps) return false;
  return true;
}

namespace {

float Radius(const Obb& o, Vector3 l) {
  return o.half.x * std::fabs(Vector3::Dot(o.axis[0], l)) + o.half.y * std::fabs(Vector3::Dot(o.axis[1], l)) +
         o.half.z * std::fabs(Vector3::Dot(o.axis[2], l));
}

// Narrows [t0, t1] to the moments at which the projections onto l overlap.
// Returns false once the window is empty.
bool Narrow(const Obb& a, Vector3 start, Vector3 move, const Obb& b, Vector3 l, float& t0, float& t1) {
  const float len = l.magnitude();
  if (len < 1e-6f) return true;  // parallel edges: the face axes already cover this direction
  l = l / len;
  // Touching is not overlap: shrink the reach by a hair.
  const float reach = Radius(a, l) + Radius(b, l) - 1e-6f;
  if (reach <= 0) return false;
  const float s = Vector3::Dot(start - b.center, l);
  const float v = Vector3::Dot(move, l);
  if (std::fabs(v) < 1e-9f) return std::fabs(s) < reach;
  float enter = (-reach - s) / v, leave = (reach - s) / v;
  if (enter > leave) std::swap(enter, leave);
  if (enter > t0) t0 = enter;
  if (leave < t1) t1 = leave;
  return t0 < t1;
}

}  // namespace

bool OverlapsSwept(const Obb& a, Vector3 move, const Obb& b) {
  const Vector3 start = a.center - move;
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i)
    if (!Narrow(a, start, move, b, a.axis[i], t0, t1)) return false;
  for (int i = 0; i < 3; ++i)
    if (!Narrow(a, start, move, b, b.axis[i], t0, t1)) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!Narrow(a, start, move, b, Vector3::Cross(a.axis[i], b.axis[j]), t0, t1)) return false;
  return true;
}

bool Overlaps(const Obb& a, const Obb& b) { return OverlapsSwept(a, Vector3::zero(), b); }

}  // namespace engine::physics
