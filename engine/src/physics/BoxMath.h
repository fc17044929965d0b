// Exact oriented-box tests the trigger and overlap queries use: static overlap, overlap
// swept along a straight move, point containment and the enclosing axis-aligned box.
#pragma once
#include "engine/Math.h"

namespace engine::physics {

struct Obb {
  Vector3 center;
  Vector3 axis[3];  // unit, orthogonal
  Vector3 half;     // half extents along the axes

  static Obb From(Vector3 center, Quaternion rotation, Vector3 half);
  // Half extents of the axis-aligned box around it.
  Vector3 AabbExtents() const;
  // Strictly inside (by more than eps on every axis).
  bool ContainsStrictly(Vector3 p, float eps = 1e-5f) const;
};

// True when the boxes share volume (touching faces do not count).
bool Overlaps(const Obb& a, const Obb& b);
// True when `a`, moved from (a.center - move) to a.center, shares volume with `b` at some
// moment of the move. The 15 separating axes of two boxes are exactly the face normals of
// their Minkowski difference, so intersecting the per-axis time windows is exact.
bool OverlapsSwept(const Obb& a, Vector3 move, const Obb& b);

}  // namespace engine::physics
