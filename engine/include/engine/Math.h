// Small value types of the engine: vectors, quaternions, colours and rectangles.
// Plain structs so game code reads like arithmetic; glm stays inside the engine's sources.
#pragma once
#include <cmath>
#include <algorithm>

namespace engine {

// Equality here and in the other value types compares each float exactly, with no tolerance, so
// two results that differ only by rounding count as different.
struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vector2&) const = default;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  // Divides without testing s, so callers keep it non-zero; normalized() checks the length before
  // it gets here.
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  constexpr bool operator==(const Vector3&) const = default;
  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  // The result has length 1, or is the zero vector when the length is 1e-8 or less, which avoids
  // dividing by almost nothing. For example (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
  Vector3 normalized() const { float m = magnitude(); return m > 1e-8f ? *this / m : Vector3{}; }
  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Argument order matters, since swapping a and b negates the result. With these axes
  // Cross(right(), up()) is (0, 0, 1), which is forward().
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  // t is not clamped, unlike in Mathf::Lerp: 1.5 goes half the distance again past b.
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
};
inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// Rotation as a unit quaternion; Euler angles are in degrees, applied Z, then X, then Y
// (the usual game-engine order, so yaw is outermost).
struct Quaternion {
  // The defaults are the identity rotation, which is why identity() can return an empty
  // initialiser.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion identity() { return {}; }
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
  static Quaternion AngleAxis(float deg, Vector3 axis);
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static float Angle(Quaternion a, Quaternion b);
  Vector3 eulerAngles() const;  // degrees, each in [0, 360)
  // Negating only x, y and z gives the inverse just for a unit quaternion; one that has drifted
  // from length 1 needs normalized() first.
  Quaternion inverse() const { return {-x, -y, -z, w}; }
  Quaternion normalized() const;
  Quaternion operator*(Quaternion o) const;
  Vector3 operator*(Vector3 v) const;
  // Compares components, not rotations: q and its negation turn a vector the same way but are
  // unequal here.
  bool operator==(const Quaternion&) const = default;
};

struct Color {
  // A default colour is opaque black, unlike clear(), whose alpha is 0.
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // Alpha is blended like the other channels, and t is not clamped, so a t outside 0 to 1 can push
  // channels out of range.
  static Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

// A rectangle in pixels or normalised units: x, y is the lower-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 size() const { return {width, height}; }
  // The left and lower edges are inside, the right and upper ones outside, so a point on the edge
  // shared by two adjoining rectangles belongs to just one. Zero width or height contains nothing.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.f;
inline constexpr float Rad2Deg = 180.f / PI;
// std::clamp requires lo to be no greater than hi; otherwise the behaviour is undefined.
inline float Clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Returns target itself once it is within maxDelta, so repeated calls end exactly there without
// overshooting: from 0 to 10 by 4 gives 4, 8, 10. A negative maxDelta moves away from the target.
inline float MoveTowards(float cur, float target, float maxDelta) {
  if (std::fabs(target - cur) <= maxDelta) return target;
  return cur + (target > cur ? maxDelta : -maxDelta);
}
// Rounding down with floor wraps negative t into the range too: Repeat(-1, 4) is -1 + 4 = 3.
// length must not be zero.
inline float Repeat(float t, float length) { return t - std::floor(t / length) * length; }
// Wraps t over a full there-and-back trip of twice length, then folds the second half back. With
// length 3, t = 4 gives 3 - |4 - 3| = 2.
inline float PingPong(float t, float length) { float r = Repeat(t, length * 2); return length - std::fabs(r - length); }
// Takes radians; multiply degrees by Deg2Rad first.
inline float Sin(float v) { return std::sin(v); }
}  // namespace Mathf

}  // namespace engine
