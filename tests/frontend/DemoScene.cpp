// The window tests' arena, built from engine primitives only, so the renderer is tested
// without the game.
#include "DemoScene.h"

#include <memory>
#include <string>

#include "engine/Animation.h"
#include "engine/GameObject.h"
#include "engine/Rendering.h"
#include "engine/UI.h"

namespace demo {

using engine::Color;
using engine::GameObject;
using engine::PrimitiveType;
using engine::Vector2;
using engine::Vector3;

namespace {

// Fills a World with a lit track, walls, a gate, motes, a runner with camera and arms, and a
// scaled overlay, so that meshes, text, particles, skinned limbs and UI can be drawn together.
// Build is the entry point; Box places a primitive with a material and UiRect a rectangle on a
// single anchor point, both under the parent they are given. The overlay's controls are handed
// back through Scene as raw pointers, which stay usable only as long as the World's objects exist.
GameObject* Box(engine::World& w, engine::Transform* parent, const std::string& name, Vector3 pos, Vector3 size,
                std::shared_ptr<engine::Material> m, PrimitiveType type = PrimitiveType::Cube) {
  GameObject* o = w.CreateGameObject(name, parent);
  o->transform().SetLocalPosition(pos);
  o->transform().SetLocalScale(size);
  o->AddComponent<engine::MeshRenderer>(type, std::move(m));
  return o;
}

// One anchor serves as both minimum and maximum, so size is the real size in canvas units and does
// not follow the parent's. The pivot is left at its default.
engine::RectTransform* UiRect(engine::World& w, engine::Transform* parent, const std::string& name, Vector2 anchor,
                              Vector2 pos, Vector2 size) {
  GameObject* o = w.CreateGameObject(name, parent);
  auto* rt = o->AddComponent<engine::RectTransform>();
  rt->SetAnchorMin(anchor);
  rt->SetAnchorMax(anchor);
  rt->SetAnchoredPosition(pos);
  rt->SetSizeDelta(size);
  return rt;
}

}  // namespace

void Build(engine::World& w, Scene& scene) {
  // Materials are shared: the renderers given glow point to one object, so changing it would
  // recolour edges, bands, arches, gate and hands together.
  auto glow = std::make_shared<engine::Material>("Glow", kGlow, "Emissive");
  auto dark = std::make_shared<engine::Material>("Track", Color{0.05f, 0.05f, 0.08f, 1});
  auto wall = std::make_shared<engine::Material>("Wall", Color{0.03f, 0.03f, 0.05f, 1});
  auto block = std::make_shared<engine::Material>("Block", Color{0.08f, 0.08f, 0.11f, 1});
  auto magenta = std::make_shared<engine::Material>("Strike", Color{1.0f, 0.2f, 0.75f, 1}, "Emissive");
  auto sleeve = std::make_shared<engine::Material>("Sleeve", Color{0.35f, 0.2f, 0.1f, 1});

  GameObject* sun = w.CreateGameObject("Directional");
  sun->transform().SetLocalEulerAngles({55, -25, 0});
  auto* light = sun->AddComponent<engine::Light>();
  light->SetColor(kGlow);
  light->intensity = 0.6f;

  GameObject* arena = w.CreateGameObject("Arena");
  engine::Transform* a = &arena->transform();
  // The top face lies at y = 0, since -0.5 + 1 / 2 = 0, and the length runs from z = -10 to 170.
  // The glowing edges begin at x = 1.6, half the track's width, so they flank it.
  Box(w, a, "Track", {0, -0.5f, 80}, {3.2f, 1, 180}, dark);
  Box(w, a, "EdgeLeft", {-1.65f, 0.02f, 80}, {0.1f, 0.08f, 180}, glow);
  Box(w, a, "EdgeRight", {1.65f, 0.02f, 80}, {0.1f, 0.08f, 180}, glow);
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -9.f : 9.f;
    Box(w, a, "Wall" + std::to_string(side), {x, 4, 80}, {0.6f, 9, 180}, wall);
    // The wall's inner face is at 9 - 0.3 = 8.7 from the middle. A band is centred at 8.65 with a
    // half width of 0.025, so it floats just in front of the wall without touching it. The heights
    // are 1.5, 4 and 6.5, and the names run from Band0 to Band5 across both sides.
    for (int band = 0; band < 3; ++band)
      Box(w, a, "Band" + std::to_string(side * 3 + band), {x + (side == 0 ? 0.35f : -0.35f), 1.5f + 2.5f * band, 80},
          {0.05f, 0.12f, 180}, glow);
  }
  for (int i = 0; i < 8; ++i) Box(w, a, "Arch" + std::to_string(i), {0, 8.6f, 10.f + 20.f * i}, {18, 0.25f, 0.25f}, glow);
  for (int i = 0; i < 4; ++i) {
    // Raised by half of its 0.9 height, so the block rests on the track; the four stand at z = 14,
    // 26, 38 and 50.
    GameObject* b = Box(w, a, "Block" + std::to_string(i), {0, 0.45f, 14.f + 12.f * i}, {1.8f, 0.9f, 1.2f}, block);
    // As a child, the trim is multiplied by the block's scale: 0.5 is the block's top face, 1.02 a
    // two percent overhang, and 0.07 becomes 0.063 units of height.
    Box(w, &b->transform(), "Trim", {0, 0.5f, 0}, {1.02f, 0.07f, 1.02f}, i == 2 ? magenta : glow);
  }
  GameObject* gate = w.CreateGameObject("Gate", a);
  gate->transform().SetLocalPosition({0, 2, 60});
  // Positions are local to the gate at y = 2: the posts reach from 2 + 1.5 - 3.5 = 0 up to 7,
  // where the lintel is centred.
  Box(w, &gate->transform(), "PostLeft", {-2.6f, 1.5f, 0}, {0.3f, 7, 0.3f}, glow);
  Box(w, &gate->transform(), "PostRight", {2.6f, 1.5f, 0}, {0.3f, 7, 0.3f}, glow);
  Box(w, &gate->transform(), "Lintel", {0, 5, 0}, {5.5f, 0.3f, 0.3f}, glow);
  GameObject* counter = w.CreateGameObject("loops", &gate->transform());
  counter->transform().SetLocalPosition({0, 2.2f, -0.2f});
  auto* tm = counter->AddComponent<engine::TextMesh>();
  tm->fontSize = 64;
  tm->bold = true;
  tm->color = kGlow;
  tm->SetText("7");

  GameObject* motes = w.CreateGameObject("particles");
  motes->transform().SetLocalPosition({0, 3, 30});
  auto* ps = motes->AddComponent<engine::ParticleSystem>();
  ps->main.startLifetime = 6;
  ps->main.startSpeed = 0.4f;
  ps->main.startSize = 0.08f;
  ps->main.maxParticles = 400;
  ps->emission.rateOverTime = 60;
  ps->shape.shape = engine::ParticleShape::Box;
  ps->shape.boxSize = {16, 6, 60};
  // Seeding before Simulate gives the same motes in each run. Four seconds at 60 a second make
  // about 240, and the steady state of 60 * 6 = 360 stays under the limit of 400.
  ps->SetRandomSeed(7);
  ps->Simulate(4);

  // The runner: a camera on a rig and two arms with hands, posed by an animator.
  GameObject* runner = w.CreateGameObject("Player");
  runner->transform().SetLocalPosition({0, 0.9f, 0});
  auto controller = std::make_shared<engine::AnimatorController>("Arms");
  controller->AddParameter("Running", engine::AnimatorControllerParameterType::Bool, 1);
  controller->AddState("Run", 0.5f, true);
  auto* animator = runner->AddComponent<engine::Animator>();
  animator->SetController(controller);
  GameObject* rig = w.CreateGameObject("CameraObj", &runner->transform());
  rig->transform().SetLocalPosition({0.21f, 0.12f, -0.335f});
  rig->transform().SetLocalEulerAngles({16.1f, 0, 0});
  GameObject* cam = w.CreateGameObject("MainCamera", &rig->transform());
  cam->tag = "MainCamera";
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->SetFieldOfView(70);
  // The arms hang close to the camera, and a larger near distance could cut into them.
  camera->nearClipPlane = 0.05f;
  camera->backgroundColor = {0.01f, 0.01f, 0.03f, 1};
  GameObject* arms = w.CreateGameObject("Arms", &rig->transform());
  arms->transform().SetLocalPosition({0, -0.57f, 0.15f});
  for (int side = 0; side < 2; ++side) {
    GameObject* arm = w.CreateGameObject(side == 0 ? "ArmLeft" : "ArmRight", &arms->transform());
    arm->transform().SetLocalPosition({side == 0 ? -0.32f : 0.32f, 0, 0});
    arm->transform().SetLocalEulerAngles({80, side == 0 ? 8.f : -8.f, 0});
    arm->transform().SetLocalScale({0.16f, 0.5f, 0.16f});
    auto* r = arm->AddComponent<engine::SkinnedMeshRenderer>();
    r->SetSharedMesh(engine::Mesh::Primitive(PrimitiveType::Cylinder));
    r->SetSharedMaterial(sleeve);
    GameObject* hand = w.CreateGameObject(side == 0 ? "HandLeft" : "HandRight", &arm->transform());
    // This is in the arm's scaled space: 1.05 * 0.5 = 0.525 units along the arm. The hand's scale
    // is multiplied by the arm's too, which gives 0.168, 0.3 and 0.128.
    hand->transform().SetLocalPosition({0, 1.05f, 0});
    hand->transform().SetLocalScale({1.05f, 0.6f, 0.8f});
    auto* h = hand->AddComponent<engine::SkinnedMeshRenderer>();
    h->SetSharedMesh(engine::Mesh::Primitive(PrimitiveType::Sphere));
    h->SetSharedMaterial(glow);
  }

  // The overlay, laid out for a 1080 x 1920 portrait design.
  GameObject* ui = w.CreateGameObject("Menu");
  auto* canvas = ui->AddComponent<engine::Canvas>(true);
  canvas->scaler.mode = engine::ScaleMode::ScaleWithScreenSize;
  canvas->scaler.referenceResolution = {1080, 1920};
  canvas->scaler.matchWidthOrHeight = 0.5f;
  ui->AddComponent<engine::RectTransform>()->Stretch();

  scene.titleRect = UiRect(w, &ui->transform(), "Title", {0.5f, 1}, {0, -260}, {800, 200});
  scene.titleRect->gameObject().AddComponent<engine::Text>();
  auto* title = scene.titleRect->gameObject().GetComponent<engine::Text>();
  title->fontSize = 150;
  title->fontStyle = engine::FontStyle::Bold;
  title->alignment = engine::TextAnchor::MiddleCenter;
  title->color = kGlow;
  title->SetText("NEON");

  scene.buttonRect = UiRect(w, &ui->transform(), "PlayButton", {0.5f, 0}, {0, 330}, {560, 170});
  auto* bg = scene.buttonRect->gameObject().AddComponent<engine::Image>();
  bg->sprite = "button";
  bg->color = {0.05f, 0.3f, 0.4f, 0.9f};
  scene.button = scene.buttonRect->gameObject().AddComponent<engine::Button>();
  // The listener keeps a reference to scene, so the Scene must stay alive for as long as the
  // button can be clicked.
  scene.button->AddListener("Play_OnClick", [&scene] { ++scene.clicks; });
  engine::RectTransform* label = UiRect(w, &scene.buttonRect->transform(), "Label", {0.5f, 0.5f}, {0, 0}, {540, 150});
  scene.buttonLabel = label->gameObject().AddComponent<engine::Text>();
  scene.buttonLabel->fontSize = 90;
  scene.buttonLabel->fontStyle = engine::FontStyle::Bold;
  scene.buttonLabel->alignment = engine::TextAnchor::MiddleCenter;
  scene.buttonLabel->color = Color::white();
  scene.buttonLabel->SetText("PLAY");

  engine::RectTransform* ringRect = UiRect(w, &ui->transform(), "Ring", {0.78f, 0.55f}, {0, 0}, {300, 300});
  scene.ring = ringRect->gameObject().AddComponent<engine::Image>();
  scene.ring->sprite = "ring";
  scene.ring->type = engine::ImageType::Filled;
  scene.ring->fillMethod = engine::FillMethod::Radial360;
  scene.ring->fillOrigin = 2;
  // 0.6 of the full circle shows 216 degrees of the ring.
  scene.ring->SetFillAmount(0.6f);
  scene.ring->color = Color::white();
}

}  // namespace demo
