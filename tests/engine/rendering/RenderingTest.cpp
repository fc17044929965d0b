// Rendering data the front end draws: primitive geometry, shared and own materials, the
// main camera, particles simulated headless, and in-world texts in the trace.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Rendering.h"
#include "support/TraceCapture.h"

namespace engine {
namespace {

// Inspects the data that rendering components hold instead of drawing it: mesh arrays, material
// colours, camera and light lists, particle states and trace events. Most tests build a World,
// change a component and step time so that tweens or particles advance before the state is read
// back. Materials are shared by pointer until a renderer needs its own, which decides who sees a
// colour change. The particle tests go from emission counts, through repeatability by seed, to an
// exact comparison with a small model of the motion.
TEST(Mesh, PrimitivesAreClosedOutwardFacingAndSizedAsDocumented) {
  struct Case { PrimitiveType type; Vector3 extents; };
  const Case cases[] = {
      {PrimitiveType::Cube, {0.5f, 0.5f, 0.5f}},    {PrimitiveType::Sphere, {0.5f, 0.5f, 0.5f}},
      {PrimitiveType::Capsule, {0.5f, 1.f, 0.5f}},  {PrimitiveType::Cylinder, {0.5f, 1.f, 0.5f}},
      {PrimitiveType::Plane, {5.f, 0.f, 5.f}},      {PrimitiveType::Quad, {0.5f, 0.5f, 0.f}},
  };
  for (const Case& c : cases) {
    auto mesh = Mesh::Primitive(c.type);
    ASSERT_TRUE(mesh);
    SCOPED_TRACE(mesh->name);
    // Compares pointers: asking twice must return the same mesh, not an equal copy.
    EXPECT_EQ(mesh, Mesh::Primitive(c.type));  // one shared instance
    ASSERT_FALSE(mesh->indices.empty());
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
    ASSERT_EQ(mesh->uv.size(), mesh->vertices.size());
    Vector3 center, extents;
    mesh->GetBounds(&center, &extents);
    EXPECT_NEAR(center.magnitude(), 0.f, 1e-4f);
    EXPECT_NEAR(extents.x, c.extents.x, 1e-3f);
    EXPECT_NEAR(extents.y, c.extents.y, 1e-3f);
    EXPECT_NEAR(extents.z, c.extents.z, 1e-3f);
    int inward = 0;
    for (std::size_t i = 0; i < mesh->indices.size(); i += 3) {
      const auto a = mesh->indices[i], b = mesh->indices[i + 1], d = mesh->indices[i + 2];
      // Checked before the vertices are read, since a bad index would run past the arrays below.
      ASSERT_LT(std::max({a, b, d}), mesh->vertices.size());
      const Vector3 face = Vector3::Cross(mesh->vertices[b] - mesh->vertices[a], mesh->vertices[d] - mesh->vertices[a]);
      // The cross product gives the side the winding faces. A positive dot product with the stored
      // normal means both agree; zero also counts as wrong, which catches degenerate triangles.
      if (Vector3::Dot(face, mesh->normals[a]) <= 0) ++inward;
    }
    EXPECT_EQ(inward, 0);
    for (const Vector3& n : mesh->normals) ASSERT_NEAR(n.magnitude(), 1.f, 1e-4f);
  }
  // These two are flat, so their facing is fixed by convention here: the quad looks along -z and
  // the plane along +y.
  EXPECT_NEAR(Mesh::Primitive(PrimitiveType::Quad)->normals[0].z, -1.f, 1e-6f);
  EXPECT_NEAR(Mesh::Primitive(PrimitiveType::Plane)->normals[0].y, 1.f, 1e-6f);
}

TEST(Material, SharedMaterialRecoloursEveryUserUntilARendererTakesItsOwn) {
  World w;
  EXPECT_EQ(Shader::PropertyToID("_color"), Material::ColorId());
  // Property names are case sensitive, so these two spellings must get separate ids.
  EXPECT_NE(Shader::PropertyToID("_color"), Shader::PropertyToID("_Color"));

  auto glow = std::make_shared<Material>("Glow", Color{1, 0, 0, 1}, "Emissive");
  auto* a = w.CreateGameObject("a")->AddComponent<MeshRenderer>(PrimitiveType::Cube, glow);
  auto* b = w.CreateGameObject("b")->AddComponent<MeshRenderer>(PrimitiveType::Cube, glow);
  // The change is made on the material itself, and both renderers show it because they hold the
  // same object.
  glow->SetColor(Material::ColorId(), {0, 1, 0, 1});
  EXPECT_EQ(a->sharedMaterial()->color(), (Color{0, 1, 0, 1}));
  EXPECT_EQ(b->sharedMaterial()->color(), (Color{0, 1, 0, 1}));

  // A colour tween goes to the renderer's own copy; the shared one stays.
  Tweens::Color(b->gameObject(), {0, 0, 1, 1}, 0.5f);
  for (int i = 0; i < 40; ++i) w.Step(1.f / 60.f);
  EXPECT_EQ(b->sharedMaterial()->color(), (Color{0, 0, 1, 1}));
  // The tween must have replaced b's material with a copy, leaving glow green and still in use by
  // a.
  EXPECT_NE(b->sharedMaterial(), glow);
  EXPECT_EQ(b->sharedMaterial()->name, "Glow (Instance)");
  EXPECT_EQ(glow->color(), (Color{0, 1, 0, 1}));
  EXPECT_EQ(a->sharedMaterial(), glow);

  // The version must rise when the colour is set, which lets a reader spot a change by comparing
  // numbers.
  const auto before = glow->version();
  glow->SetColor({1, 1, 1, 1});
  EXPECT_GT(glow->version(), before);
}

TEST(Light, ColourTweenReachesTheLight) {
  World w;
  auto* light = w.CreateGameObject("Directional")->AddComponent<Light>();
  Tweens::Color(light->gameObject(), {0.2f, 0.4f, 0.6f, 1}, 0.25f);
  // Thirty frames are 0.5 s, twice the tween's length, so the final colour is what gets checked.
  for (int i = 0; i < 30; ++i) w.Step(1.f / 60.f);
  EXPECT_NEAR(light->color().g, 0.4f, 1e-4f);
  EXPECT_EQ(w.System<RenderingSystem>().lights().size(), 1u);
}

TEST(Camera, MainIsTheEnabledTaggedCamera) {
  World w;
  auto* other = w.CreateGameObject("other")->AddComponent<Camera>();
  other->depth = 2;
  GameObject* mainObj = w.CreateGameObject("Main");
  mainObj->tag = "MainCamera";
  auto* cam = mainObj->AddComponent<Camera>();
  cam->depth = -1;
  EXPECT_EQ(Camera::main(), cam);
  // Sorted by rising depth, not creation order: -1 comes before 2 although the other camera was
  // made first.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{cam, other}));
  mainObj->SetActive(false);
  // An inactive main camera is not replaced by the untagged one; there is simply no main.
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{other});
}

TEST(ParticleSystem, EmitsAtItsRateTakesStartColourAndDiesOutAfterStop) {
  World w;
  GameObject* o = w.CreateGameObject("hitPart");
  // Hidden before the component is added, so it can't begin playing until the settings below are
  // in place.
  o->SetActive(false);
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->main.startLifetime = 1;
  ps->emission.rateOverTime = 20;
  ps->emission.bursts = {{0, 5}};
  ps->main.startColor = {1, 0, 1, 1};
  EXPECT_FALSE(ps->isPlaying());

  o->SetActive(true);  // shown: it plays by itself
  EXPECT_TRUE(ps->isPlaying());
  for (int i = 0; i < 30; ++i) w.Step(1.f / 60.f);
  EXPECT_NEAR(ps->particleCount(), 5 + 10, 1);  // the burst and half a second at 20/s
  for (const auto& p : ps->particles()) EXPECT_EQ(p.color, (Color{1, 0, 1, 1}));
  // They move away from the emitter (cone along +z).
  EXPECT_GT(ps->WorldPosition(ps->particles().front()).z, 0.5f);

  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  // Half a second after the stop, even the youngest particles have used only half of their
  // one-second life. The 40 further frames bring the total to about 1.17 s, past the last one's
  // end.
  for (int i = 0; i < 30; ++i) w.Step(1.f / 60.f);
  EXPECT_GT(ps->particleCount(), 0);  // still finishing their lives
  for (int i = 0; i < 40; ++i) w.Step(1.f / 60.f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST(ParticleSystem, OneShotEndsAndSeedRepeats) {
  // Returns the x positions after 0.1 s, while particles are still being emitted. The effect is
  // over by about 0.5 s, 0.2 of emission plus 0.3 of life, so the next 60 frames must leave it
  // empty and not playing.
  auto run = [](std::uint32_t seed) {
    World w;
    auto* ps = w.CreateGameObject("fx")->AddComponent<ParticleSystem>();
    ps->SetRandomSeed(seed);
    ps->main.loop = false;
    ps->main.duration = 0.2f;
    ps->main.startLifetime = 0.3f;
    ps->emission.rateOverTime = 100;
    std::vector<float> xs;
    for (int i = 0; i < 6; ++i) w.Step(1.f / 60.f);
    for (auto& p : ps->particles()) xs.push_back(p.position.x);
    for (int i = 0; i < 60; ++i) w.Step(1.f / 60.f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);
    return xs;
  };
  const auto a = run(7), b = run(7), c = run(8);
  // Two empty lists would compare equal and make the seed check pass without testing anything.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(ParticleSystem, EachParticleMovesAndRunsOutOnItsOwnWhateverOrderTheyGoIn) {
  World w;
  auto* ps = w.CreateGameObject("fx")->AddComponent<ParticleSystem>();
  // Stopped first, so the particles under test are the eleven emitted by hand below.
  ps->Stop(true, true);
  ps->main.gravityModifier = 1;
  ps->main.startSpeed = 2;
  ps->main.simulationSpace = ParticleSimulationSpace::World;
  // Lifetimes by emission order: short ones in the middle run out first, then the front.
  const float lifetimes[] = {0.5f, 0.5f, 0.1f, 0.1f, 0.5f, 2.f, 0.1f, 2.f, 2.f, 2.f, 2.f};
  for (float l : lifetimes) {
    // Each particle takes the lifetime set at the moment it is emitted, so the setting changes
    // before every Emit.
    ps->main.startLifetime = l;
    ps->Emit(1);
  }
  std::vector<ParticleSystem::Particle> expected = ps->particles();
  const Vector3 g{0, -9.81f, 0};  // no physics in this world: the default gravity
  // The ages run 0.05, 0.15, 0.35, 0.55, 1.05, 1.55, 2.05, 2.55. The 0.1 s lives end at the second
  // step, the 0.5 s ones at the fourth and the rest at the seventh, leaving one step on an empty
  // system.
  const float dts[] = {0.05f, 0.1f, 0.2f, 0.2f, 0.5f, 0.5f, 0.5f, 0.5f};
  for (float dt : dts) {
    ps->Simulate(dt);
    std::vector<ParticleSystem::Particle> next;
    for (ParticleSystem::Particle p : expected) {
      p.age += dt;
      // Velocity is updated before position, so the new speed already counts in this step.
      // Swapping the two lines would break the exact comparisons below.
      p.velocity += g * dt;
      p.position += p.velocity * dt;
      if (!(p.age >= p.lifetime)) next.push_back(p);
    }
    expected = next;
    const auto& got = ps->particles();
    ASSERT_EQ(got.size(), expected.size()) << "after " << dt;
    EXPECT_EQ(ps->particleCount(), static_cast<int>(expected.size()));
    // Matching by index means that removal has to keep the survivors in emission order; filling a
    // gap with the last particle would fail here.
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].age, expected[i].age);
      EXPECT_EQ(got[i].lifetime, expected[i].lifetime);
      EXPECT_EQ(got[i].position, expected[i].position);
      EXPECT_EQ(got[i].velocity, expected[i].velocity);
    }
  }
  EXPECT_TRUE(ps->isStopped());
}

TEST(TextMesh, SettingANewStringTracesIt) {
  lunder_test::TraceCapture trace;
  {
    World w;
    auto* t = w.CreateGameObject("loops")->AddComponent<TextMesh>();
    t->SetText("12");
    t->SetText("12");  // unchanged: nothing new
    t->SetText("13");
  }
  // The world is destroyed before the capture stops, so any text event raised during teardown
  // would also appear in the list.
  trace.Stop();
  std::vector<std::string> values;
  for (auto& e : trace.Events())
    if (e["ev"] == "text") {
      EXPECT_EQ(e["object"], "loops");
      values.push_back(e["value"]);
    }
  EXPECT_EQ(values, (std::vector<std::string>{"12", "13"}));
}

}  // namespace
}  // namespace engine
