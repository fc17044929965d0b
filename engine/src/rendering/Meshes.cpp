// Procedural primitive meshes, built once and shared. The arena is boxes; the arms and the
// effects need a few rounded shapes.
#include <array>
#include <cmath>
#include <mutex>

#include "engine/Rendering.h"

namespace engine {

namespace {

// Builds the vertex, normal, uv and index arrays of the primitive shapes and hands them out as
// const meshes. Mesh::Primitive is the way in: under a lock it looks in its cache, calls the
// matching build function on the first request and returns the same pointer afterwards. The build
// functions describe a shape with flat grids, lathed rings and discs, which add their vertices
// first and then join them into triangles. Winding is settled by the normals, so a shape whose
// normals point inward would also get inward faces.
constexpr float kPi = 3.14159265358979323846f;

struct Builder {
  Mesh m;
  // Returns the index of the new vertex. The three arrays grow together, so one index serves
  // position, normal and uv; pushing to one alone would shift the others.
  std::uint32_t Vertex(Vector3 p, Vector3 n, Vector2 uv) {
    m.vertices.push_back(p);
    m.normals.push_back(n.normalized());
    m.uv.push_back(uv);
    return static_cast<std::uint32_t>(m.vertices.size() - 1);
  }
  // Keeps the outward winding (Cross(b - a, c - a) along the vertex normals) and drops
  // the zero-area triangles that pole rows produce.
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vector3 pa = m.vertices[a], pb = m.vertices[b], pc = m.vertices[c];
    const Vector3 cross = Vector3::Cross(pb - pa, pc - pa);
    // The length of the cross product is twice the triangle's area, so this compares an area, not
    // an edge length.
    if (cross.magnitude() < 1e-9f) return;
    // The sum needs no normalizing, since only the sign of the dot product is used. It must be
    // taken before b and c are swapped.
    const Vector3 out = m.normals[a] + m.normals[b] + m.normals[c];
    if (Vector3::Dot(cross, out) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  }
  // A flat grid from `corner` spanning u and v; its face points along Cross(u, v).
  void Grid(Vector3 corner, Vector3 u, Vector3 v, int nu, int nv) {
    // nu and nv count cells, not vertices, and must be at least 1 because they divide below. A 10
    // by 10 grid has 11 * 11 = 121 vertices and 200 triangles.
    const Vector3 n = Vector3::Cross(u, v).normalized();
    // Taken before any vertex is added, so a grid can be appended to a mesh that already has some,
    // as the cube does six times.
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int b = 0; b <= nv; ++b)
      for (int a = 0; a <= nu; ++a) {
        const float fa = float(a) / float(nu), fb = float(b) / float(nv);
        Vertex(corner + u * fa + v * fb, n, {fa, fb});
      }
    const auto row = static_cast<std::uint32_t>(nu + 1);
    for (int b = 0; b < nv; ++b)
      for (int a = 0; a < nu; ++a) {
        const std::uint32_t i = base + static_cast<std::uint32_t>(b) * row + static_cast<std::uint32_t>(a);
        Triangle(i, i + 1, i + row + 1);
        Triangle(i, i + row + 1, i + row);
      }
  }
  // Rows of rings around y: ring r has radius radius(r) at height height(r).
  template <class R, class H, class N>
  void Lathe(int rings, int slices, R radius, H height, N normal) {
    // rings counts the bands between rows, so there are rings + 1 rows. Each row has slices + 1
    // vertices: the last repeats the position of the first but carries u = 1 instead of 0, so the
    // texture does not run backwards across the closing slice.
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int r = 0; r <= rings; ++r)
      for (int s = 0; s <= slices; ++s) {
        const float phi = 2 * kPi * float(s) / float(slices);
        const float c = std::cos(phi), sn = std::sin(phi);
        const float rad = radius(r);
        const Vector3 nrm = normal(r, c, sn);
        Vertex({rad * c, height(r), rad * sn}, nrm, {float(s) / float(slices), 1.f - float(r) / float(rings)});
      }
    const auto row = static_cast<std::uint32_t>(slices + 1);
    for (int r = 0; r < rings; ++r)
      for (int s = 0; s < slices; ++s) {
        // Index of the quad's corner in row r; i + 1 is the next slice and i + row the same slice
        // one row on.
        const std::uint32_t i = base + static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
        Triangle(i, i + 1, i + row + 1);
        Triangle(i, i + row + 1, i + row);
      }
  }
  // The cap has its own rim vertices because its normals point along n while those of a side wall
  // point outward. Going round by increasing phi faces -y, so for an upward n Triangle swaps every
  // face.
  void Disc(float y, float radius, int slices, Vector3 n) {
    const std::uint32_t center = Vertex({0, y, 0}, n, {0.5f, 0.5f});
    const auto ring = static_cast<std::uint32_t>(m.vertices.size());
    for (int s = 0; s <= slices; ++s) {
      const float phi = 2 * kPi * float(s) / float(slices);
      Vertex({radius * std::cos(phi), y, radius * std::sin(phi)}, n,
             {0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
    }
    for (int s = 0; s < slices; ++s)
      Triangle(center, ring + static_cast<std::uint32_t>(s), ring + static_cast<std::uint32_t>(s) + 1);
  }
};

// Four vertices per face, 24 in all, since a corner shared by three faces could not hold three
// flat normals.
Mesh BuildCube() {
  Builder b;
  struct Face { Vector3 n, u, v; };  // Cross(u, v) == n
  const Face faces[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  // The corner is the face centre moved back by half of each edge: for +x that is (0.5, -0.5,
  // -0.5).
  for (const Face& f : faces) b.Grid(f.n * 0.5f - f.u * 0.5f - f.v * 0.5f, f.u, f.v, 1, 1);
  b.m.name = "Cube";
  return b.m;
}

// Radius 0.5 around the origin. theta runs from 0 at the top to pi at the bottom, so ring 8 of 16
// is the equator, with radius 0.5 and height 0.
Mesh BuildSphere() {
  Builder b;
  const int rings = 16, slices = 24;
  auto theta = [&](int r) { return kPi * float(r) / float(rings); };
  b.Lathe(
      rings, slices, [&](int r) { return 0.5f * std::sin(theta(r)); }, [&](int r) { return 0.5f * std::cos(theta(r)); },
      [&](int r, float c, float s) { return Vector3{std::sin(theta(r)) * c, std::cos(theta(r)), std::sin(theta(r)) * s}; });
  b.m.name = "Sphere";
  return b.m;
}

Mesh BuildCapsule() {
  // Two half spheres of radius 0.5 whose centres sit at y = +-0.5, joined by a cylinder.
  Builder b;
  const int half = 8, slices = 24, rings = 2 * half + 1;
  // Rows 8 and 9 both get theta = pi / 2 but lie at y = 0.5 and y = -0.5, so the band between them
  // is the straight wall. The r - 1 makes up for that repeated row; the ends reach y = 1 and y =
  // -1.
  auto theta = [&](int r) { return r <= half ? kPi * 0.5f * float(r) / float(half) : kPi * 0.5f * float(r - 1) / float(half); };
  auto offset = [&](int r) { return r <= half ? 0.5f : -0.5f; };
  b.Lathe(
      rings, slices, [&](int r) { return 0.5f * std::sin(theta(r)); },
      [&](int r) { return offset(r) + 0.5f * std::cos(theta(r)); },
      [&](int r, float c, float s) { return Vector3{std::sin(theta(r)) * c, std::cos(theta(r)), std::sin(theta(r)) * s}; });
  b.m.name = "Capsule";
  return b.m;
}

// Radius 0.5 and height 2. One band is enough for the wall, as it is straight and its normals have
// no y part.
Mesh BuildCylinder() {
  Builder b;
  const int slices = 24;
  b.Lathe(
      1, slices, [](int) { return 0.5f; }, [](int r) { return r == 0 ? 1.f : -1.f; },
      [](int, float c, float s) { return Vector3{c, 0, s}; });
  b.Disc(1, 0.5f, slices, {0, 1, 0});
  b.Disc(-1, 0.5f, slices, {0, -1, 0});
  b.m.name = "Cylinder";
  return b.m;
}

Mesh BuildPlane() {
  Builder b;
  b.Grid({-5, 0, -5}, {0, 0, 10}, {10, 0, 0}, 10, 10);  // Cross(z, x) = +y
  b.m.name = "Plane";
  return b.m;
}

Mesh BuildQuad() {
  Builder b;
  b.Grid({-0.5f, -0.5f, 0}, {0, 1, 0}, {1, 0, 0}, 1, 1);  // Cross(y, x) = -z
  // The grid's first edge has to be y for the quad to face -z, which leaves the uv turned;
  // swapping the two parts puts them upright.
  for (Vector2& uv : b.m.uv) uv = {uv.y, uv.x};             // u along x, v along y
  b.m.name = "Quad";
  return b.m;
}

}  // namespace

// A type beyond the cache yields null before the lock is taken. The lock is held while building,
// so two threads asking for the same shape get one mesh.
std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
  static std::mutex mutex;
  static std::array<std::shared_ptr<const Mesh>, 6> cache;
  const auto i = static_cast<std::size_t>(type);
  if (i >= cache.size()) return nullptr;
  std::lock_guard lock(mutex);
  if (!cache[i]) {
    Mesh m;
    switch (type) {
      case PrimitiveType::Cube: m = BuildCube(); break;
      case PrimitiveType::Sphere: m = BuildSphere(); break;
      case PrimitiveType::Capsule: m = BuildCapsule(); break;
      case PrimitiveType::Cylinder: m = BuildCylinder(); break;
      case PrimitiveType::Plane: m = BuildPlane(); break;
      case PrimitiveType::Quad: m = BuildQuad(); break;
      case PrimitiveType::Custom: break;
    }
    m.primitive = type;
    cache[i] = std::make_shared<const Mesh>(std::move(m));
  }
  return cache[i];
}

// extents are half sizes: the cylinder gives about (0.5, 1, 0.5). A mesh without vertices gives
// zero for both.
void Mesh::GetBounds(Vector3* center, Vector3* extents) const {
  if (vertices.empty()) {
    *center = {};
    *extents = {};
    return;
  }
  // Starting from a real vertex and not from zero keeps the origin out of the box when the mesh
  // lies away from it.
  Vector3 lo = vertices[0], hi = vertices[0];
  for (const Vector3& v : vertices) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }
  *center = (lo + hi) * 0.5f;
  *extents = (hi - lo) * 0.5f;
}

}  // namespace engine
