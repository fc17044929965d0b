// The arena pass. Renderers are gathered once a frame into instance lists by mesh, so the
// whole arena costs a handful of draw calls (the software renderer pays per call).
#include "render/SceneRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <set>
#include <string>

#include "engine/Animation.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "render/SceneShaders.h"

namespace frontend {

using engine::Vector3;

namespace {

// Draws the world of a frame camera by camera, from engine components to instanced GL calls. Draw
// resets the matrix cache and poses the limbs first, because every later world matrix depends on
// both. For a camera, the visible renderers become items in opaque, additive and blended lists,
// which are sorted so that neighbours share a program and mesh, then drawn with solid surfaces
// first and see-through ones last. Software quality takes a different road: it picks a cheaper
// program per object, cuts long boxes into stretches and replaces the glow pass with halo shells.
// The lists are reused, so they hold one camera's items at a time.
float ShadingOf(const engine::Material& m) {
  if (m.shader == "Emissive") return 2;
  if (m.shader == "Unlit") return 1;
  return 0;
}

// The limb's shift is added in the parent's space, while its turn is multiplied on the right and
// so acts about the limb's own axes, before the resting rotation.
Mat4 LocalMatrix(const engine::Transform& t, const LimbOffset* limb) {
  Vector3 p = t.localPosition();
  engine::Quaternion q = t.localRotation();
  if (limb) {
    p += limb->position;
    q = q * engine::Quaternion::Euler(limb->eulerDeg);
  }
  return Mat4::TRS(p, q, t.localScale());
}

// Columns 0 to 2 are the object's axes in the world, and their lengths are its scale along them;
// column 3 is its position.
Vector3 Column(const Mat4& m, int c) { return {m.at(c, 0), m.at(c, 1), m.at(c, 2)}; }

// The axes become the rows, which inverts a rotation only if they are unit length and
// perpendicular. The last column moves the eye to the origin: an eye at height 2 with a level
// camera gives -2 in the second row.
Mat4 ViewFrom(Vector3 eye, Vector3 right, Vector3 up, Vector3 forward) {
  Mat4 v;
  const Vector3 rows[3] = {right, up, forward};
  for (int r = 0; r < 3; ++r) {
    v.at(0, r) = rows[r].x;
    v.at(1, r) = rows[r].y;
    v.at(2, r) = rows[r].z;
    v.at(3, r) = -Vector3::Dot(rows[r], eye);
  }
  return v;
}

// Alpha is left alone, as k is a light's strength and not an opacity.
engine::Color Scaled(engine::Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

}  // namespace

// Needs the GL context still current. Mesh buffers belong to meshes_ and are freed nowhere else
// but in Upload, when their source mesh has gone.
SceneRenderer::~SceneRenderer() {
  for (auto& [key, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
  if (particleVbo_) glDeleteBuffers(1, &particleVbo_);
  if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
  FreeMeshPrograms();
  if (particleProgram_) glDeleteProgram(particleProgram_);
}

// Every arena vertex program starts with shaders::kInstanceInputs: the mesh's vertex, the
// instance, and the vertex in the world. kMeshVertex and kMeshFragment draw the arena's
// surfaces as a GPU does: everything per pixel.
//
// kSoftVertex and kSoftFragment draw the same surfaces for a renderer without a GPU, which
// pays for every instruction of every pixel on the CPU, branches taken or not. What depends
// on distance (fog, falloffs) is worked out at the corners — long boxes are drawn in
// stretches, so corners are never far apart — and the sun's light too, the faces being
// flat. A pixel works out only the angle to the eye (the rim and the eye's light) and what
// can show on its surface (the renderer picks the program per object): the floor light near
// it, the grid on a floor seen from above. Rational curves stand in for the exponentials.
bool SceneRenderer::BuildMeshProgram() {
  using namespace shaders;
  // New programs are collected in locals and swapped in at the end, so a failed build leaves the
  // programs in use untouched.
  GLuint general = 0;
  std::array<GLuint, kSurfaceKinds> kinds{};
  auto freeBuilt = [&] {
    if (general) glDeleteProgram(general);
    for (GLuint p : kinds)
      if (p) glDeleteProgram(p);
  };
  if (quality_ == Quality::Software) {
    // The surfaces that add something per pixel get programs of their own; the others
    // share the one that only shades the corners.
    const std::string vertex = std::string(kInstanceInputs) + kSoftVertex;
    general = gl::BuildProgram("arena (software)", vertex, std::string("#version 330 core\n") + kSoftFragment);
    if (!general) return false;
    // Each kind is the same fragment source with different defines switched on. kLitGridPoint gets
    // both GRID and POINT, for a floor that shows the grid and also lies near the light.
    for (int k : {kShell, kLitGrid, kLitPoint, kLitGridPoint, kLitFar}) {
      std::string defines = "#version 330 core\n";
      if (k == kShell) defines += "#define SHELL 1\n";
      if (k == kLitFar) defines += "#define CORNERS 1\n";
      if (k == kLitGrid || k == kLitGridPoint) defines += "#define GRID 1\n";
      if (k == kLitPoint || k == kLitGridPoint) defines += "#define POINT 1\n";
      kinds[static_cast<std::size_t>(k)] =
          gl::BuildProgram("arena (software, surface " + std::to_string(k) + ")", vertex, defines + kSoftFragment);
      if (!kinds[static_cast<std::size_t>(k)]) {
        freeBuilt();
        return false;
      }
    }
  } else {
    general = gl::BuildProgram("arena", std::string(kInstanceInputs) + kMeshVertex, kMeshFragment);
    if (!general) return false;
  }
  // From here nothing can fail, so the old set goes and the new one takes its place.
  // arenaPrograms_ lists the general program and the special ones alike, because SetArenaUniforms
  // must reach each of them.
  FreeMeshPrograms();
  meshProgram_ = general;
  kindPrograms_ = kinds;
  if (general) arenaPrograms_.push_back(LocateUniforms(general));
  for (GLuint p : kinds)
    if (p) arenaPrograms_.push_back(LocateUniforms(p));
  return true;
}

// Locations belong to one linked program, so they are looked up again for every build and then
// reused each frame without string lookups.
SceneRenderer::ArenaUniforms SceneRenderer::LocateUniforms(GLuint program) {
  ArenaUniforms u;
  u.program = program;
  u.viewProj = gl::Uniform(program, "uViewProj");
  u.eye = gl::Uniform(program, "uEye");
  u.lightDir = gl::Uniform(program, "uLightDir");
  u.lightColor = gl::Uniform(program, "uLightColor");
  u.ambient = gl::Uniform(program, "uAmbient");
  u.arena = gl::Uniform(program, "uArena");
  u.fogColor = gl::Uniform(program, "uFogColor");
  u.fogDensity = gl::Uniform(program, "uFogDensity");
  u.time = gl::Uniform(program, "uTime");
  u.pointCount = gl::Uniform(program, "uPointCount");
  for (int i = 0; i < 4; ++i) {
    const std::string idx = "[" + std::to_string(i) + "]";
    u.pointPos[i] = gl::Uniform(program, ("uPointPos" + idx).c_str());
    u.pointColor[i] = gl::Uniform(program, ("uPointColor" + idx).c_str());
  }
  return u;
}

void SceneRenderer::FreeMeshPrograms() {
  if (meshProgram_) glDeleteProgram(meshProgram_);
  for (GLuint p : kindPrograms_)
    if (p) glDeleteProgram(p);
  meshProgram_ = 0;
  kindPrograms_ = {};
  arenaPrograms_.clear();
}

// Falls back to the general program for a kind that has none of its own, which at GPU quality is
// every kind. Sorting and drawing both go through here, so they agree on where a batch ends.
GLuint SceneRenderer::ProgramFor(int kind) const {
  const GLuint p = kindPrograms_[static_cast<std::size_t>(std::clamp(kind, 0, kSurfaceKinds - 1))];
  return p ? p : meshProgram_;
}

// quality_ is set before the build, which reads it. Before Init there is no program yet, so the
// choice is just noted; post_ then learns that it is plain and its Init skips the glow programs.
void SceneRenderer::SetQuality(Quality q) {
  if (q == quality_) return;
  quality_ = q;
  if (meshProgram_) BuildMeshProgram();
  post_.SetPlain(q == Quality::Software);
}

bool SceneRenderer::Init() {
  if (!BuildMeshProgram()) return false;
  particleProgram_ = gl::BuildProgram("particles", shaders::kParticleVertex, shaders::kParticleFragment);
  glGenBuffers(1, &instanceVbo_);
  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleVbo_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  // Two vec4 attributes per particle, position with half size and colour with alpha, at byte
  // offsets 0 and 16 of a 32-byte record. The divisor of 1 advances them per particle, not per
  // corner.
  for (GLuint i = 0; i < 2; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<const void*>(i * 4 * sizeof(float)));
    glVertexAttribDivisor(i, 1);
  }
  glBindVertexArray(0);
  // The result is not needed here: without its copy program BeginScene returns false, and Draw
  // goes straight to the window.
  post_.Init();
  return meshProgram_ && particleProgram_;
}

// Returns the GPU copy of a mesh, made on first sight, or null for a missing or empty mesh, which
// callers skip. Items keep the returned pointer until they are drawn, so entries of meshes_ must
// not move when others are added. Vertices are copied once: a mesh changed in place later is not
// uploaded again.
const SceneRenderer::GpuMesh* SceneRenderer::Upload(const std::shared_ptr<const engine::Mesh>& mesh) {
  if (!mesh || mesh->indices.empty() || mesh->vertices.empty()) return nullptr;
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end()) {
    // The same address may now hold another mesh once the old one is gone.
    if (!it->second.source.expired()) return &it->second;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    meshes_.erase(it);
  }
  // Meshes of garments come and go as the store browses; forget the dead ones.
  for (auto e = meshes_.begin(); e != meshes_.end();) {
    if (e->second.source.expired()) {
      glDeleteVertexArrays(1, &e->second.vao);
      glDeleteBuffers(1, &e->second.vbo);
      glDeleteBuffers(1, &e->second.ibo);
      e = meshes_.erase(e);
    } else {
      ++e;
    }
  }
  std::vector<float> data;
  data.reserve(mesh->vertices.size() * 8);
  for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
    const Vector3 p = mesh->vertices[i];
    // A mesh may have fewer normals or texture coordinates than vertices; the rest get an upward
    // normal and (0,0), so that every vertex fills its eight floats.
    const Vector3 n = i < mesh->normals.size() ? mesh->normals[i] : Vector3{0, 1, 0};
    const engine::Vector2 uv = i < mesh->uv.size() ? mesh->uv[i] : engine::Vector2{};
    data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
  }
  GpuMesh g;
  g.source = mesh;
  // The centre and extents stay in mesh units. Culling kinds, depth and halos scale them by the
  // world matrix later.
  mesh->GetBounds(&g.center, &g.extents);
  // A box (every corner on its bounds) can be drawn in stretches by scaling copies of it.
  g.box = true;
  for (const Vector3& v : mesh->vertices)
    for (int a = 0; a < 3 && g.box; ++a) {
      // Reads x, y and z as an array, which relies on the three floats lying side by side. A flat
      // quad passes too: its extent on one axis is 0 and so is the distance.
      const float d = std::fabs((&v.x)[a] - (&g.center.x)[a]);
      g.box = std::fabs(d - (&g.extents.x)[a]) <= 1e-4f * std::max(1.f, (&g.extents.x)[a]);
    }
  g.indexCount = static_cast<GLsizei>(mesh->indices.size());
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  // Position, normal and texture coordinate start at floats 0, 3 and 6 of the eight, with 3, 3 and
  // 2 components.
  for (GLuint i = 0; i < 3; ++i) {
    glEnableVertexAttribArray(i);
    const GLint count = i == 2 ? 2 : 3;
    glVertexAttribPointer(i, count, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                          reinterpret_cast<const void*>(static_cast<std::size_t>(i * 3) * sizeof(float)));
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  // Attributes 3 to 6 are the model matrix's columns, 7 the colour and 8 the parameters, stepping
  // once per instance. Their pointers are left to DrawBatches, because they depend on where a
  // batch starts in the instance buffer.
  for (GLuint i = 3; i <= 8; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
  glBindVertexArray(0);
  return &meshes_.emplace(mesh.get(), g).first->second;
}

// Climbs to the root and multiplies on the way back, storing each ancestor, so siblings share
// their parent's work. A limb's offset is mixed in here, which makes a posed arm carry its hand
// along. The cache is valid for one frame: limbs_ must be filled before the first call, or a
// matrix without the pose is kept.
const Mat4& SceneRenderer::WorldMatrix(const engine::Transform& t) {
  if (auto it = worldCache_.find(&t); it != worldCache_.end()) return it->second;
  auto limb = limbs_.find(&t);
  const Mat4 local = LocalMatrix(t, limb == limbs_.end() ? nullptr : &limb->second);
  Mat4 world = t.parent() ? WorldMatrix(*t.parent()) * local : local;
  return worldCache_.emplace(&t, world).first->second;
}

// Fills limbs_ with a pose offset for each visible skinned limb that has an active animator above
// it; limbs without one keep their resting transform.
void SceneRenderer::CollectLimbs(engine::World& world) {
  limbs_.clear();
  auto* rs = world.FindSystem<engine::RenderingSystem>();
  if (!rs) return;
  for (engine::Renderer* r : rs->renderers()) {
    auto* skinned = dynamic_cast<engine::SkinnedMeshRenderer*>(r);
    if (!skinned || !skinned->isVisible()) continue;
    engine::Transform& t = skinned->transform();
    engine::Animator* animator = skinned->gameObject().GetComponentInParent<engine::Animator>();
    if (!animator || !animator->isActiveAndEnabled()) continue;
    // A limb under another skinned limb is a hand; the topmost one is its arm.
    engine::Transform* parent = t.parent();
    const bool hand = parent && parent->gameObject().GetComponent<engine::SkinnedMeshRenderer>();
    const engine::Transform& armT = hand ? *parent : t;
    // The side is the sign of the arm's local x, with 0 counting as the positive side. A hand uses
    // its parent's sign, so that both parts of a limb move the same way.
    const int side = armT.localPosition().x < 0 ? -1 : 1;
    limbs_[&t] = PoseLimb(animator->pose(), hand ? LimbRole::Hand : LimbRole::Arm, side, animator->controller().get());
  }
}

// Puts the item into out whole, or as several scaled copies when it is a long box, so that values
// worked out at the corners stay accurate. Reach holds the world half-lengths along the mesh's
// axes. Stretches are drawn with pointKind where the light may touch them and with plainKind
// elsewhere.
void SceneRenderer::SplitLongBox(const Item& item, const Mat4& m, Vector3 reach, Vector3 eye, bool lightNear,
                                 Vector3 lightPos, float lightRange, int plainKind, int pointKind,
                                 std::vector<Item>& out) {
  const GpuMesh& g = *item.mesh;
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if ((&reach.x)[a] > (&reach.x)[axis]) axis = a;
  const float longest = (&reach.x)[axis] * 2;
  const float half = (&g.extents.x)[axis], mid = (&g.center.x)[axis];
  // Stretches of this length (world units) are short enough for light and fog worked out
  // at their corners.
  constexpr float kStretch = 1.5f;
  // Boxes up to 4.5 units long stay whole, as does any mesh whose vertices are not all on its
  // bounds, since squeezed copies of such a shape would not join up into the original.
  if (!g.box || !(half > 0) || longest <= kStretch * 3) {
    Item whole = item;
    whole.kind = lightNear ? pointKind : plainKind;
    out.push_back(whole);
    return;
  }
  const Vector3 along = Column(m, axis);
  const float scale = along.magnitude();
  const float unit = 1.f / std::max(scale, 1e-6f);  // mesh units per world unit
  // Gives a world point's coordinate along the box in mesh units, by projecting it on the axis.
  // Dividing by the squared length undoes both the scale in the axis and the one in the dot
  // product.
  auto local = [&](Vector3 p) { return Vector3::Dot(p - m.Translation(), along) / std::max(scale * scale, 1e-12f); };
  const float lo = mid - half, hi = mid + half;
  // Short stretches near the eye, twice as long with each step away.
  std::vector<float> cuts{lo, hi};
  const float at = local(eye);
  // For a box 30 units long with the eye at its middle, the cuts fall at 1.5, 3, 6 and 12 units to
  // both sides; 24 and 48 lie outside and are dropped. With the cut at the eye that makes ten
  // stretches, short where the view is close.
  for (float step = kStretch; step < longest * 2; step *= 2) {
    for (float c : {at - step * unit, at + step * unit})
      if (c > lo && c < hi) cuts.push_back(c);
  }
  if (at > lo && at < hi) cuts.push_back(at);
  // Only the stretch the point light reaches is drawn with it.
  float lightLo = hi, lightHi = lo;
  if (lightNear) {
    // The light is projected on the axis without regard to its distance sideways, and its range is
    // widened by a tenth, so the lit part errs on the long side.
    const float l = local(lightPos), span = lightRange * 1.1f * unit;
    lightLo = std::max(lo, l - span);
    lightHi = std::min(hi, l + span);
    for (float c : {lightLo, lightHi})
      if (c > lo && c < hi) cuts.push_back(c);
  }
  std::sort(cuts.begin(), cuts.end());
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const float p0 = cuts[i], p1 = cuts[i + 1];
    // Cuts that coincide, such as a light's edge on an eye step, would give a stretch of no
    // length. The negated test also drops a NaN.
    if (!(p1 - p0 > 1e-4f * half)) continue;
    Vector3 shift{}, stretch{1, 1, 1}, back{};
    (&shift.x)[axis] = (p0 + p1) * 0.5f;
    (&stretch.x)[axis] = (p1 - p0) / (2 * half);
    (&back.x)[axis] = -mid;
    // Read from the right: centre the box on 0, shrink it, move it to the stretch. For a box from
    // -0.5 to 0.5 and a stretch from 0.1 to 0.2, the scale is 0.1 and the shift 0.15, so the end
    // at 0.5 goes to 0.05 + 0.15 = 0.2. The scale is positive, so the copied mirrored flag still
    // holds.
    const Mat4 pm = m * Mat4::Translate(shift) * Mat4::Scale(stretch) * Mat4::Translate(back);
    Item part = item;
    std::copy(pm.m.begin(), pm.m.end(), part.inst.model);
    part.kind = lightNear && p0 < lightHi && p1 > lightLo ? pointKind : plainKind;
    out.push_back(part);
  }
}

// DrawBatches joins only neighbours, so this order decides the number of draw calls. Blended
// surfaces give up that saving, because each must be laid over what is behind it.
void SceneRenderer::SortBatches(std::vector<Item>& items, bool backToFront) const {
  if (backToFront)
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  else
    // By mesh (one draw each), and near first inside a draw, so hidden surfaces are
    // rejected by depth before they are shaded.
    std::stable_sort(items.begin(), items.end(), [this](const Item& a, const Item& b) {
      const GLuint pa = ProgramFor(a.kind), pb = ProgramFor(b.kind);
      if (pa != pb) return pa < pb;
      if (a.mesh != b.mesh) return a.mesh < b.mesh;
      if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
      return a.depth < b.depth;
    });
}

// Expects a sorted list. All instances are uploaded in one go, then each run of equal program,
// mesh and mirroring becomes one draw.
void SceneRenderer::DrawBatches(const std::vector<Item>& items) {
  if (items.empty()) return;
  std::vector<Instance> data;
  data.reserve(items.size());
  for (const Item& i : items) data.push_back(i.inst);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(Instance)), data.data(), GL_STREAM_DRAW);
  std::size_t start = 0;
  GLuint current = 0;
  while (start < items.size()) {
    std::size_t end = start + 1;
    const GLuint program = ProgramFor(items[start].kind);
    while (end < items.size() && items[end].mesh == items[start].mesh && items[end].mirrored == items[start].mirrored &&
           ProgramFor(items[end].kind) == program)
      ++end;
    const GpuMesh* m = items[start].mesh;
    if (program != current) glUseProgram(current = program);
    // Front faces wind clockwise here. A mirroring transform reverses the winding, and without the
    // switch back-face culling would remove the wrong side.
    glFrontFace(items[start].mirrored ? GL_CCW : GL_CW);
    glBindVertexArray(m->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // The draw call has no argument for a first instance, so the attribute pointers are moved
    // instead: a batch starting at item 5 reads from 5 * sizeof(Instance). The matrix must be the
    // first member of Instance, since its columns are read from offset 0.
    const std::size_t base = start * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<const void*>(base + offsetof(Instance, params)));
    glDrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(end - start));
    gl::CountDraw();
    start = end;
  }
  glBindVertexArray(0);
  glFrontFace(GL_CW);
}

void SceneRenderer::DrawHalos() {
  // Without a glow pass, glowing objects get two soft shells: a tight bright one and a
  // wide faint one, added over the scene.
  halos_.clear();
  for (const Item& item : haloSources_) {
    Mat4 m;
    std::copy(std::begin(item.inst.model), std::end(item.inst.model), m.m.begin());
    // The half-lengths in world units, so that the halo's width does not depend on how the object
    // is scaled.
    const Vector3 half{Column(m, 0).magnitude() * item.mesh->extents.x, Column(m, 1).magnitude() * item.mesh->extents.y,
                       Column(m, 2).magnitude() * item.mesh->extents.z};
    const float thin = std::min(half.x, std::min(half.y, half.z));
    // A flat object has no thickness to grow from and gets no halo.
    if (!(thin > 0)) continue;
    // The width follows the thinnest side within limits: a half-thickness of 0.1 gives 0.16 for
    // the tight shell and 0.384 for the wide one, while 0.5 would give 0.8 and is held to 0.3 and
    // 0.72.
    const float reach = std::clamp(thin * 1.6f, 0.06f, 0.3f);
    for (int layer = 0; layer < 2; ++layer) {
      const float h = layer == 0 ? reach : reach * 2.4f;
      Item halo = item;
      // Scaling by (half + h) / half adds h world units to each half-length; one common factor
      // would swell a long tube far more at its ends than around its middle.
      const Mat4 grown = m * Mat4::Scale({(half.x + h) / std::max(half.x, 1e-4f), (half.y + h) / std::max(half.y, 1e-4f),
                                         (half.z + h) / std::max(half.z, 1e-4f)});
      std::copy(grown.m.begin(), grown.m.end(), halo.inst.model);
      halo.inst.color[3] = (layer == 0 ? 0.3f : 0.12f) * item.inst.color[3];
      halo.inst.params[0] = static_cast<float>(kShell);
      halo.kind = kShell;
      halos_.push_back(halo);
    }
  }
  if (halos_.empty()) return;
  glEnable(GL_BLEND);
  // Colour is added and the target's alpha kept. With depth writes off the shells are still hidden
  // behind solid things but do not hide each other.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  glDepthMask(GL_FALSE);
  // Addition gives the same sum in any order, so the shells are grouped by mesh and not by depth.
  SortBatches(halos_, false);
  DrawBatches(halos_);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Writes eight floats per particle and draws them all as instances of one four-corner strip.
// Blending is left on and depth writes off, which DrawSeeThrough sets for itself afterwards.
void SceneRenderer::DrawParticles(engine::World& world, const engine::Camera& cam, const Mat4& viewProj, Vector3 eye) {
  auto* rs = world.FindSystem<engine::RenderingSystem>();
  if (!rs || !particleProgram_) return;
  particleData_.clear();
  for (engine::ParticleSystem* ps : rs->particleSystems()) {
    if (!ps->isActiveAndEnabled() || !(cam.cullingMask & (1 << ps->gameObject().layer))) continue;
    for (const auto& p : ps->particles()) {
      const Vector3 w = ps->WorldPosition(p);
      // Particles fade in and out over the ends of their life instead of popping.
      const float life = p.lifetime > 0 ? engine::Mathf::Clamp01(p.age / p.lifetime) : 0.f;
      // Full strength is reached after an eighth of the life and fading begins at two thirds: at
      // 0.05 the factor is 0.4, at 0.9 it is 0.3. A particle without a lifetime counts as just
      // born and gets 0.
      const float fade = std::min(1.f, std::min(life * 8.f, (1.f - life) * 3.f));
      particleData_.insert(particleData_.end(), {w.x, w.y, w.z, std::max(0.005f, p.size * 0.5f), p.color.r, p.color.g,
                                                 p.color.b, p.color.a * fade});
    }
  }
  if (particleData_.empty()) return;
  glUseProgram(particleProgram_);
  glUniformMatrix4fv(gl::Uniform(particleProgram_, "uViewProj"), 1, GL_FALSE, viewProj.data());
  const Mat4& cm = WorldMatrix(cam.transform());
  // The camera's own right and up axes let the corners be spread facing the view; normalising
  // removes any scale on the camera.
  const Vector3 right = Column(cm, 0).normalized(), up = Column(cm, 1).normalized();
  glUniform3f(gl::Uniform(particleProgram_, "uRight"), right.x, right.y, right.z);
  glUniform3f(gl::Uniform(particleProgram_, "uUp"), up.x, up.y, up.z);
  glUniform3f(gl::Uniform(particleProgram_, "uEye"), eye.x, eye.y, eye.z);
  // The same density as SetArenaUniforms gives the surfaces; change both together, or particles
  // and walls fade at different rates.
  glUniform1f(gl::Uniform(particleProgram_, "uFogDensity"), 0.009f);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleData_.size() * sizeof(float)), particleData_.data(),
               GL_STREAM_DRAW);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Glow adds light but covers nothing (the glow target's alpha is coverage).
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  glDepthMask(GL_FALSE);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(particleData_.size() / 8));
  gl::CountDraw();
  glBindVertexArray(0);
}

// Turns the camera's rectangle, given as fractions of the target, into pixels. Width and height
// are at least 1, which keeps the aspect ratio from dividing by zero.
SceneRenderer::CameraView SceneRenderer::ViewOf(engine::Camera& cam, int width, int height) {
  CameraView v;
  const engine::Rect vr = cam.rect;
  v.x = static_cast<int>(vr.x * static_cast<float>(width));
  v.y = static_cast<int>(vr.y * static_cast<float>(height));
  v.width = std::max(1, static_cast<int>(vr.width * static_cast<float>(width)));
  v.height = std::max(1, static_cast<int>(vr.height * static_cast<float>(height)));
  const Mat4& camWorld = WorldMatrix(cam.transform());
  // The render offset moves the eye for drawing alone; the camera's transform and cached matrix
  // stay as they are.
  v.eye = camWorld.Translation() + cam.renderOffset;
  const Vector3 right = Column(camWorld, 0).normalized(), up = Column(camWorld, 1).normalized(),
                forward = Column(camWorld, 2).normalized();
  const Mat4 view = ViewFrom(v.eye, right, up, forward);
  // The near plane is held above zero and the far plane beyond the camera's near one, since the
  // projection divides by their difference.
  const Mat4 proj = Mat4::Perspective(cam.fieldOfView(), static_cast<float>(v.width) / static_cast<float>(v.height),
                                      std::max(0.01f, cam.nearClipPlane), std::max(cam.nearClipPlane + 0.1f, cam.farClipPlane));
  v.viewProj = proj * view;
  return v;
}

// The first active directional light is the sun and later ones are ignored. Other kinds are all
// treated as point lights, and the first four are taken, to match the four slots in the shaders
// and in SetArenaUniforms.
SceneRenderer::FrameLights SceneRenderer::CollectLights(engine::RenderingSystem* rs) {
  FrameLights lights;
  bool haveSun = false;
  if (rs)
    for (engine::Light* l : rs->lights()) {
      if (!l->isActiveAndEnabled()) continue;
      if (l->type == engine::LightType::Directional && !haveSun) {
        haveSun = true;
        lights.sunDirection = Column(WorldMatrix(l->transform()), 2).normalized();
        lights.sunColour = Scaled(l->color(), l->intensity);
        // The arena's tint is the sun's colour without its intensity, so a brighter sun does not
        // change the tint of ambient light and sky.
        lights.arena = l->color();
      } else if (l->type != engine::LightType::Directional && lights.points.size() < 4) {
        lights.points.push_back(l);
      }
    }
  return lights;
}

// The first camera clears colour whatever its flags say, because the target still holds an earlier
// frame; later cameras may draw over it.
void SceneRenderer::ClearView(const engine::Camera& cam, const CameraView& view, engine::Color arena, UIRenderer& ui,
                              bool firstCamera) {
  const engine::Color bg = cam.backgroundColor;
  const bool clearColour = cam.clearFlags == engine::CameraClearFlags::SolidColor ||
                           cam.clearFlags == engine::CameraClearFlags::Skybox || firstCamera;
  // glClear ignores the viewport but obeys the scissor and the write masks, so a camera with a
  // part of the screen must set both before clearing.
  glEnable(GL_SCISSOR_TEST);
  glScissor(view.x, view.y, view.width, view.height);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Offscreen the background stays black with no coverage: the composition paints the sky
  // where nothing was drawn, which costs no pass of its own.
  if (post_.available() && !post_.plain()) glClearColor(0, 0, 0, 0);
  else glClearColor(bg.r, bg.g, bg.b, 1);
  glClear((clearColour ? GL_COLOR_BUFFER_BIT : 0) |
          (cam.clearFlags != engine::CameraClearFlags::Nothing ? GL_DEPTH_BUFFER_BIT : 0));
  glDisable(GL_SCISSOR_TEST);
  if (firstCamera) {
    ui.SetArenaColour(arena);
    // The dark above the arena, lit faintly by it toward the horizon.
    post_.SetSky({bg.r * 0.6f, bg.g * 0.6f, bg.b * 0.6f}, {bg.r + arena.r * 0.07f, bg.g + arena.g * 0.07f,
                 bg.b + arena.b * 0.07f}, {bg.r * 0.5f, bg.g * 0.5f, bg.b * 0.7f});
  }
}

// Sorts the visible renderers of the camera's layers into the lists: opaque from an alpha of
// 0.999, else additive if emissive, else blended. An emissive object with full alpha is thus
// opaque and writes depth.
void SceneRenderer::CollectItems(engine::RenderingSystem* rs, const engine::Camera& cam, Vector3 eye,
                                 const FrameLights& lights) {
  opaque_.clear();
  additive_.clear();
  blended_.clear();
  haloSources_.clear();
  if (!rs) return;
  const bool havePoint = !lights.points.empty();
  // Only the first point light takes part in choosing programs and cutting boxes.
  const Vector3 pointPos = havePoint ? WorldMatrix(lights.points[0]->transform()).Translation() : Vector3{};
  const float pointRange = havePoint ? lights.points[0]->range : 0.f;
  for (engine::Renderer* r : rs->renderers()) {
    if (!r->isVisible() || !(cam.cullingMask & (1 << r->gameObject().layer))) continue;
    std::shared_ptr<const engine::Mesh> mesh;
    if (auto* mr = dynamic_cast<engine::MeshRenderer*>(r)) mesh = mr->mesh();
    else if (auto* sk = dynamic_cast<engine::SkinnedMeshRenderer*>(r)) mesh = sk->sharedMesh();
    const GpuMesh* g = Upload(mesh);
    if (!g) continue;
    const auto& mats = r->sharedMaterials();
    const engine::Material* mat = mats.empty() || !mats.front() ? nullptr : mats.front().get();
    const engine::Color c = mat ? mat->color() : engine::Color::white();
    if (c.a <= 0.003f) continue;
    const float shading = mat ? ShadingOf(*mat) : 0.f;
    const Mat4& m = WorldMatrix(r->transform());
    // Distance to the nearest point of a sphere around the object: a long wall beside
    // the eye counts as near.
    const Vector3 centre = m.TransformPoint(g->center);
    const Vector3 reach{Column(m, 0).magnitude() * g->extents.x, Column(m, 1).magnitude() * g->extents.y,
                        Column(m, 2).magnitude() * g->extents.z};
    // Solid items use the distance to their sphere, 0 when the eye is inside it; see-through ones
    // use their centre, which orders overlapping surfaces for blending.
    const float near = std::max(0.f, Vector3::Distance(centre, eye) - reach.magnitude());
    Item item{g, m.Determinant3() < 0, c.a >= 0.999f ? near : Vector3::Distance(centre, eye), {}};
    std::copy(m.m.begin(), m.m.end(), item.inst.model);
    item.inst.color[0] = c.r;
    item.inst.color[1] = c.g;
    item.inst.color[2] = c.b;
    item.inst.color[3] = c.a;
    item.inst.params[0] = shading;
    item.inst.params[1] = item.inst.params[2] = item.inst.params[3] = 0;
    item.kind = static_cast<int>(shading);
    std::vector<Item>& list = c.a >= 0.999f ? opaque_ : shading == 2 ? additive_ : blended_;
    // At GPU quality everything is shaded per pixel by one program, so neither surface kinds nor
    // stretches are needed.
    if (quality_ != Quality::Software) {
      list.push_back(item);
      continue;
    }
    // Taken before any cutting, so a long glowing tube gets one pair of shells and not a pair per
    // stretch.
    if (shading == 2) haloSources_.push_back(item);
    int plainKind = item.kind, pointKind = item.kind;
    bool lightNear = false;
    if (item.kind == 0) {
      LitKinds(*g, m, centre, c, eye, &plainKind, &pointKind);
      // A sphere test: the light counts as near if its range touches the sphere around the object.
      // A long box may pass on its length alone, and SplitLongBox then narrows the light to the
      // stretches it can reach.
      lightNear = havePoint && Vector3::Distance(centre, pointPos) < pointRange + reach.magnitude();
    }
    if (&list != &opaque_) {
      // See-through stretches would show the ends where they meet.
      item.kind = lightNear ? pointKind : plainKind;
      list.push_back(item);
      continue;
    }
    SplitLongBox(item, m, reach, eye, lightNear, pointPos, pointRange, plainKind, pointKind, list);
  }
}

void SceneRenderer::LitKinds(const GpuMesh& g, const Mat4& m, Vector3 centre, engine::Color c, Vector3 eye,
                             int* plainKind, int* pointKind) {
  // The object's box in world axes, and its point nearest the eye.
  Vector3 nearest = eye;
  float top = centre.y;
  for (int axis = 0; axis < 3; ++axis) {
    float halfWorld = 0;
    // Summing the absolute parts gives the half-size of the world-aligned box around a turned
    // object: half-sizes of 1 and 1 turned by 45 degrees give 0.71 + 0.71, about 1.41.
    for (int col = 0; col < 3; ++col) halfWorld += std::fabs(m.at(col, axis)) * (&g.extents.x)[col];
    (&nearest.x)[axis] = std::clamp((&eye.x)[axis], (&centre.x)[axis] - halfWorld, (&centre.x)[axis] + halfWorld);
    if (axis == 1) top += halfWorld;
  }
  // The grid is drawn on dark floors, which only show when seen from above.
  const bool grid = c.r * 0.3f + c.g * 0.59f + c.b * 0.11f < 0.2f && top < eye.y;
  // Away from the eye (the walls) the angle to it changes slowly across a face: the
  // corners' light will do.
  const bool far = Vector3::Distance(nearest, eye) > kCornersOnlyBeyond;
  *plainKind = grid ? kLitGrid : far ? kLitFar : 0;
  *pointKind = grid ? kLitGridPoint : kLitPoint;
}

// Additive items need no depth order, so they keep the cheaper grouping by mesh.
void SceneRenderer::SortItems() {
  SortBatches(opaque_, false);
  SortBatches(additive_, false);
  SortBatches(blended_, true);
}

// Uniforms belong to a program, so the values are worked out once and then sent to every arena
// program. It must run for each camera, as the eye and the view matrix change. The last program
// set stays in use.
void SceneRenderer::SetArenaUniforms(const CameraView& view, const FrameLights& lights, engine::Color fog, double time) {
  const engine::Color arena = lights.arena;
  const float ambient[3] = {0.07f + arena.r * 0.05f, 0.07f + arena.g * 0.05f, 0.1f + arena.b * 0.05f};
  // Wrapped at 1000 seconds in double precision, because a float that grows for hours loses the
  // small steps an animation needs.
  const float frameTime = static_cast<float>(std::fmod(time, 1000.0));
  const auto& points = lights.points;
  float lightAt[4][4] = {}, lightColour[4][3] = {};
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vector3 p = WorldMatrix(points[i]->transform()).Translation();
    const engine::Color c = Scaled(points[i]->color(), points[i]->intensity);
    // The software programs take the range's reciprocal (a multiply per pixel, not a division).
    const float range = std::max(points[i]->range, 0.001f);
    // For a range of 8 the software programs get 0.125 and the others 8. The floor of 0.001 above
    // keeps a light of zero range from dividing by zero.
    const float w = quality_ == Quality::Software ? 1.f / range : range;
    lightAt[i][0] = p.x;
    lightAt[i][1] = p.y;
    lightAt[i][2] = p.z;
    lightAt[i][3] = w;
    lightColour[i][0] = c.r;
    lightColour[i][1] = c.g;
    lightColour[i][2] = c.b;
  }
  const Vector3 eye = view.eye, sun = lights.sunDirection;
  const engine::Color sunColour = lights.sunColour;
  for (const ArenaUniforms& u : arenaPrograms_) {
    glUseProgram(u.program);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, view.viewProj.data());
    glUniform3f(u.eye, eye.x, eye.y, eye.z);
    glUniform3f(u.lightDir, sun.x, sun.y, sun.z);
    glUniform3f(u.lightColor, sunColour.r * 0.85f, sunColour.g * 0.85f, sunColour.b * 0.85f);
    glUniform3fv(u.ambient, 1, ambient);
    glUniform3f(u.arena, arena.r, arena.g, arena.b);
    glUniform3f(u.fogColor, fog.r, fog.g, fog.b);
    glUniform1f(u.fogDensity, 0.009f);
    glUniform1f(u.time, frameTime);
    glUniform1i(u.pointCount, static_cast<GLint>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
      glUniform4fv(u.pointPos[i], 1, lightAt[i]);
      glUniform3fv(u.pointColor[i], 1, lightColour[i]);
    }
  }
}

// Sets the depth, blend and cull state itself, as an earlier camera may have left another. Halos
// come last, so that the depth of the solid surfaces can hide them.
void SceneRenderer::DrawOpaque(const CameraView& view, const FrameLights& lights, engine::Color fog, double time) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Every arena program hears the frame's light, fog and eye.
  SetArenaUniforms(view, lights, fog, time);
  glUseProgram(meshProgram_);
  DrawBatches(opaque_);
  if (quality_ == Quality::Software) DrawHalos();
}

// Drawn after the solid surfaces and before particles and glass, blended and without depth writes,
// so labels do not cut holes into what is drawn later.
void SceneRenderer::DrawWorldUi(engine::RenderingSystem* rs, const engine::Camera& cam,
                                const std::vector<engine::UIDrawItem>& uiItems, const Mat4& viewProj, TextAtlas& atlas,
                                UIRenderer& ui) {
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  ui.BeginWorld();
  if (rs)
    for (engine::TextMesh* t : rs->textMeshes())
      if (t->isActiveAndEnabled() && (cam.cullingMask & (1 << t->gameObject().layer)))
        ui.AddWorldText(*t, WorldMatrix(t->transform()), atlas);
  std::set<const engine::Canvas*> seen;
  for (const engine::UIDrawItem& item : uiItems) {
    if (!item.canvas) continue;
    engine::Canvas* root = item.canvas->rootCanvas();
    // Many items share a canvas, and the set lets each world-space root through once, with the
    // whole item list handed over for it.
    if (!root || root->renderMode != engine::RenderMode::WorldSpace || !seen.insert(root).second) continue;
    const engine::Vector2 size = root->size();
    // Shifts by half the size, so the canvas is centred on its transform: one of 200 by 100 starts
    // at (-100, -50).
    ui.AddWorldCanvas(uiItems, *root, WorldMatrix(root->transform()) * Mat4::Translate({-size.x * 0.5f, -size.y * 0.5f, 0}),
                      atlas);
  }
  ui.FlushWorld(viewProj, atlas);
}

// Particles and additive surfaces brighten what is there and leave alpha alone; blended surfaces
// follow, laid over both. Depth writes are off meanwhile and restored at the end.
void SceneRenderer::DrawSeeThrough(engine::World& world, const engine::Camera& cam, const CameraView& view) {
  DrawParticles(world, cam, view.viewProj, view.eye);
  glUseProgram(meshProgram_);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  DrawBatches(additive_);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  DrawBatches(blended_);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
}

// The view comes first, since clearing and sorting use it, and the lights precede collection,
// which picks programs by them. Nothing see-through may be drawn before the opaque pass has filled
// the depth buffer.
void SceneRenderer::DrawCamera(engine::World& world, engine::Camera& cam, const std::vector<engine::UIDrawItem>& uiItems,
                               int width, int height, TextAtlas& atlas, UIRenderer& ui, double time, bool firstCamera) {
  const CameraView view = ViewOf(cam, width, height);
  glViewport(view.x, view.y, view.width, view.height);
  auto* rs = world.FindSystem<engine::RenderingSystem>();
  const FrameLights lights = CollectLights(rs);
  ClearView(cam, view, lights.arena, ui, firstCamera);

  CollectItems(rs, cam, view.eye, lights);
  SortItems();

  DrawOpaque(view, lights, cam.backgroundColor, time);
  DrawWorldUi(rs, cam, uiItems, view.viewProj, atlas, ui);
  DrawSeeThrough(world, cam, view);
}

void SceneRenderer::Draw(engine::World& world, const std::vector<engine::UIDrawItem>& uiItems, int width, int height,
                         TextAtlas& atlas, UIRenderer& ui, double time) {
  // Transforms move between frames, so the cache is emptied first; it then serves all the cameras
  // of this frame.
  worldCache_.clear();
  CollectLimbs(world);
  // At a scale of 0.75 a window 1280 wide is drawn 960 wide and stretched by Compose. At least one
  // pixel remains.
  const int rw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * renderScale_)));
  const int rh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * renderScale_)));
  // A plain arena at the window's size needs no offscreen target at all.
  const bool direct = post_.plain() && rw == width && rh == height;
  const bool offscreen = !direct && post_.BeginScene(rw, rh);
  // When the targets are refused, the arena falls back to the window and to its full size, as
  // nothing would stretch a smaller picture.
  const int dw = offscreen ? rw : width, dh = offscreen ? rh : height;
  if (!offscreen) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
  }
  std::vector<engine::Camera*> cams;
  for (engine::Camera* c : engine::Camera::allCameras())
    if (c->isActiveAndEnabled()) cams.push_back(c);
  // Without an active camera nothing else would clear the target, and an old picture would stay on
  // the screen.
  if (cams.empty()) {
    glViewport(0, 0, dw, dh);
    glClearColor(0.01f, 0.01f, 0.03f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  bool first = true;
  for (engine::Camera* c : cams) {
    DrawCamera(world, *c, uiItems, dw, dh, atlas, ui, time, first);
    first = false;
  }
  if (offscreen) post_.Compose(width, height);
  // Leaves the window bound with its full viewport, whichever path was taken, for whatever is
  // drawn next.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
}

}  // namespace frontend
