// Quaternion arithmetic for the engine's value types.
// Euler angles follow the Z, then X, then Y order so yaw stays outermost.
#include "engine/Math.h"

namespace engine {

namespace {
float Wrap360(float deg) {
  // fmod keeps the sign of its input, hence the correction: -90 stays -90 and becomes 270, while
  // 725 becomes 5.
  float r = std::fmod(deg, 360.f);
  if (r < 0) r += 360.f;
  // Values a hair under 360 come from rounding; they mean 0.
  if (r >= 359.9995f) r = 0;
  return r;
}
// Rotation of the orthonormal basis (columns r, u, f) as a quaternion.
Quaternion FromBasis(Vector3 r, Vector3 u, Vector3 f) {
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  // For a rotation matrix the trace equals 4w² - 1, so a positive trace means w is well away from
  // zero and safe to divide by. The other branches pick the largest diagonal entry and solve for
  // x, y or z first. In each case s is four times the chosen component: identity has trace 3, s =
  // 4 and w = 1.
  float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0) {
    float s = std::sqrt(trace + 1.f) * 2.f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}
}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  auto axis = [](float deg, float ax, float ay, float az) {
    float h = deg * Mathf::Deg2Rad * 0.5f, s = std::sin(h);
    return Quaternion(ax * s, ay * s, az * s, std::cos(h));
  };
  // The rightmost factor acts on a vector first, which gives Z, then X, then Y. eulerAngles()
  // depends on this order.
  return axis(yDeg, 0, 1, 0) * axis(xDeg, 1, 0, 0) * axis(zDeg, 0, 0, 1);
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 ax) {
  Vector3 n = ax.normalized();
  // A zero axis has no direction, so the result is no rotation.
  if (n == Vector3::zero()) return identity();
  float h = deg * Mathf::Deg2Rad * 0.5f, s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.normalized();
  if (f == Vector3::zero()) return identity();
  Vector3 r = Vector3::Cross(up, f).normalized();
  if (r == Vector3::zero()) {
    // Looking along `up`: any right vector perpendicular to f will do.
    r = Vector3::Cross(std::fabs(f.y) < 0.99f ? Vector3::up() : Vector3::right(), f).normalized();
  }
  // Recomputed so the basis is orthonormal even when the given up is not perpendicular to forward;
  // up serves only as a hint.
  Vector3 u = Vector3::Cross(f, r);
  return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  Vector3 a = from.normalized(), b = to.normalized();
  if (a == Vector3::zero() || b == Vector3::zero()) return identity();
  float d = Vector3::Dot(a, b);
  if (d >= 1.f - 1e-6f) return identity();
  // For opposite vectors the cross product vanishes and 1 + d nears zero, so the general formula
  // has no axis. Any perpendicular axis works: right × a, or up × a when a lies along right.
  if (d <= -1.f + 1e-6f) {
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    if (axis.magnitude() < 1e-4f) axis = Vector3::Cross(Vector3::up(), a);
    return AngleAxis(180.f, axis);
  }
  Vector3 c = Vector3::Cross(a, b);
  // The cross product has length sin θ and 1 + d is 1 + cos θ, which are in the ratio of sin(θ/2)
  // to cos(θ/2), so normalizing yields the half-angle form without trigonometry. At 90 degrees
  // both are 1, giving about 0.707 each.
  return Quaternion(c.x, c.y, c.z, 1.f + d).normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  t = Mathf::Clamp01(t);
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // q and -q are the same rotation; flipping b when the dot is negative takes the shorter arc.
  if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
  // For nearly equal inputs sin(th) approaches zero and the division below loses precision, so a
  // normalized linear blend is used instead.
  if (d > 0.9995f) {
    return Quaternion(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t).normalized();
  }
  float th = std::acos(d), s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // atan2 of the relative rotation stays precise near zero, where acos of a dot does not.
  Quaternion r = a.normalized().inverse() * b.normalized();
  float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  // The absolute value treats q and -q alike, keeping the result between 0 and 180 degrees.
  return 2.f * std::atan2(v, std::fabs(r.w)) * Mathf::Rad2Deg;
}

Vector3 Quaternion::eulerAngles() const {
  // Inverse of Euler(): rotation matrix R = Ry * Rx * Rz.
  float sx = 2.f * (w * x - y * z);
  // Rounding can push the sine of the pitch just past 1, where asin would return NaN.
  sx = std::clamp(sx, -1.f, 1.f);
  float ex, ey, ez;
  if (std::fabs(sx) < 0.99999f) {
    ex = std::asin(sx);
    ey = std::atan2(2.f * (x * z + w * y), 1.f - 2.f * (x * x + y * y));
    ez = std::atan2(2.f * (x * y + w * z), 1.f - 2.f * (x * x + z * z));
  } else {
    // Gimbal lock: pitch is +-90, fold roll into yaw.
    ex = sx > 0 ? Mathf::PI / 2 : -Mathf::PI / 2;
    // Here yaw and roll turn about the same line, so only their combination can be recovered.
    // Euler(90, 30, 10) reads back as about (90, 20, 0), the same rotation.
    ey = std::atan2(-2.f * (x * z - w * y), 1.f - 2.f * (y * y + z * z));
    ez = 0;
  }
  return {Wrap360(ex * Mathf::Rad2Deg), Wrap360(ey * Mathf::Rad2Deg), Wrap360(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  // A quaternion of nearly zero length becomes identity rather than dividing by zero.
  if (m < 1e-12f) return identity();
  return {x / m, y / m, z / m, w / m};
}

Quaternion Quaternion::operator*(Quaternion o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y,
          w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w,
          w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
  // Expands q * v * q⁻¹ into two cross products, which holds for unit quaternions only. For 90
  // degrees about Z and v = (1, 0, 0), t is about (0, 1.414, 0); the w term adds (0, 1, 0) and the
  // last cross product (-1, 0, 0), leaving (0, 1, 0).
  Vector3 q{x, y, z};
  Vector3 t = Vector3::Cross(q, v) * 2.f;
  return v + t * w + Vector3::Cross(q, t);
}

}  // namespace engine
