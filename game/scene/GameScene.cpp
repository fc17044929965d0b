// GameScene: the arena and everything in it, built in code. Object names follow the fields
// that hold them, because traces and scripts address objects by name.
#include "game/scene/GameScene.h"
#include <string>
#include <vector>
#include "engine/Animation.h"
#include "engine/GameObject.h"
#include "engine/Physics.h"
#include "engine/Rendering.h"
#include "engine/Resources.h"
#include "engine/UI.h"
#include "game/run/BestManager.h"
#include "game/run/Dropper.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerLunder.h"
#include "game/run/TutorialManager.h"
#include "game/run/flash.h"
#include "game/run/floorBright.h"
#include "game/run/kill.h"
#include "game/run/lunderGate.h"
#include "game/run/tutorial.h"
#include "game/scene/ArenaData.h"
#include "game/scene/Garments.h"
#include "game/scene/SceneBuilders.h"
#include "game/screens/Screens.h"
#include "game/screens/uiManager.h"

namespace VantorGames::scene {

using engine::PrimitiveType;
using engine::Ref;
using engine::Transform;
using engine::World;

namespace {

// --- Shared materials -------------------------------------------------------------------
// The arena's recoloured materials are shared assets, so block templates built later use
// the same instances the controller recolours.
constexpr const char* kLight1 = "Materials/light_1";
constexpr const char* kElectric = "Materials/electric";
constexpr const char* kGlow = "Materials/Glow";
constexpr const char* kBlockBody = "Materials/BlockBody";
constexpr const char* kStrike = "Materials/Strike";

// Looks the path up first, so equal paths share one instance. A path not yet registered gets a
// white emissive material, stored so that the next call finds it. The name is the path without its
// first 10 characters, the length of "Materials/", so a shorter path would make substr throw.
std::shared_ptr<engine::Material> Mat(const char* path) {
  if (auto m = engine::Resources::Load<engine::Material>(path)) return m;
  auto m = MakeMaterial(std::string(path).substr(10), Color::white(), "Emissive");
  engine::Resources::RegisterAsset(path, m);
  return m;
}

// Has to run before any part is built: Mat would otherwise hand out its white fallback, and parts
// already holding that would not follow the material registered here. The three recoloured
// materials start with the first palette entry, cyan.
void RegisterMaterials() {
  const Color first = GlowColours().front();
  engine::Resources::RegisterAsset(kLight1, MakeMaterial("light_1", first, "Emissive"));
  engine::Resources::RegisterAsset(kElectric, MakeMaterial("electric", first, "Emissive"));
  engine::Resources::RegisterAsset(kGlow, MakeMaterial("Glow", first, "Emissive"));
  engine::Resources::RegisterAsset(kBlockBody, MakeMaterial("BlockBody", {0.08f, 0.08f, 0.11f, 1}));
  engine::Resources::RegisterAsset(kStrike, MakeMaterial("Strike", {0.9f, 0.95f, 1, 1}, "Emissive"));
}

void Hide(GameObject* obj) { obj->SetActive(false); }

// --- Blocks -------------------------------------------------------------------------------
// Children of every block: 0 body, 1 glow, 2 deadly volume; lightning blocks add 3 (the
// charge column, from the drop until the strike) and 4 (the bolt, during the strike).
void BuildDeadlyVolume(GameObject& block) {
  // The volume is 0.05 inside the body at each side and 0.04 at top and bottom. On a block resting
  // with its centre at y = 0.45 it starts 0.04 above the track, so a runner on the floor beside
  // the block does not touch it.
  engine::BoxCollider* volume = Volume(block.world(), &block.transform(), "kill", {0, 0, 0}, kKillSize, true);
  volume->gameObject().AddComponent<kill>();
}

// The order of the calls fixes the child indices. The trim takes slot 1, where a lightning block
// has its glow, so that the deadly volume is child 2 in both kinds.
void BuildPlainBlock(GameObject& root) {
  World& w = root.world();
  Shape(w, &root.transform(), "Body", PrimitiveType::Cube, {}, kBlockSize, Mat(kBlockBody));
  // The strip straddles the top edge of the body, from 0.42 to 0.48 above the block's centre, and
  // is 2% wider than the body so that its sides do not flicker against the body's faces.
  Shape(w, &root.transform(), "Trim", PrimitiveType::Cube, {0, kBlockSize.y * 0.5f, 0},
        {kBlockSize.x * 1.02f, 0.06f, kBlockSize.z * 1.02f}, Mat(kLight1));
  BuildDeadlyVolume(root);
}

void BuildLightningBlock(GameObject& root) {
  World& w = root.world();
  // The tag on the root is what tells a lightning block from a plain one, whose root gets no tag
  // here. The deadly volume works the same in both.
  root.tag = "kill";
  Shape(w, &root.transform(), "Body", PrimitiveType::Cube, {}, kBlockSize, Mat(kElectric));
  // A shell larger than the body, so it encloses the block when shown. Its material is made here
  // and not looked up through Mat, so recolouring the shared arena materials leaves it pale.
  GameObject* glow = Shape(w, &root.transform(), "Glow", PrimitiveType::Cube, {},
                           {kBlockSize.x * 1.25f, kBlockSize.y * 1.4f, kBlockSize.z * 1.25f},
                           MakeMaterial("StrikeGlow", {1, 1, 1, 0.9f}, "Emissive"));
  Hide(glow);
  BuildDeadlyVolume(root);
  GameObject* charge = Shape(w, &root.transform(), "Charge", PrimitiveType::Cylinder, {0, 7, 0}, {0.25f, 6.5f, 0.25f},
                             Mat(kElectric));
  // Charge and bolt are added after the deadly volume to keep their indices 3 and 4, and both
  // start hidden because a fresh block is neither charging nor being struck.
  Hide(charge);
  GameObject* bolt = Node(w, &root.transform(), "Bolt");
  const Vector3 zig[] = {{0.3f, 1.2f, 0}, {-0.25f, 2.6f, 0}, {0.35f, 4.0f, 0}, {-0.2f, 5.5f, 0}};
  // Four bars 1.5 long, tilted 18 degrees to alternate sides, make the zigzag. Tilted, each is
  // about 1.43 high, close to the 1.4 to 1.5 between their centres, so the ends nearly meet. They
  // hang under one node, so a single switch shows or hides the whole bolt.
  for (int i = 0; i < 4; ++i) {
    GameObject* seg = Shape(w, &bolt->transform(), "Segment" + std::to_string(i), PrimitiveType::Cube, zig[i],
                            {0.12f, 1.5f, 0.12f}, Mat(kStrike));
    seg->transform().SetLocalEulerAngles({0, 0, i % 2 ? 18.f : -18.f});
  }
  Hide(bolt);
}

// --- The runner ---------------------------------------------------------------------------
std::shared_ptr<engine::AnimatorController> ArmsController() {
  using P = engine::AnimatorControllerParameterType;
  using M = engine::AnimatorConditionMode;
  // The parameter names have to match the ones PlayerLunder sets, since the two sides share
  // nothing but these strings. Jump is a trigger for a single event; the others are states that
  // hold until they are cleared.
  auto c = std::make_shared<engine::AnimatorController>("Arms");
  c->AddParameter("Jump", P::Trigger)
      .AddParameter("Crashed", P::Bool)
      .AddParameter("Running", P::Bool)
      .AddParameter("ShopArms", P::Bool)
      .AddParameter("Shop", P::Bool);
  c->AddState("Idle", 2, true);
  // One cycle holds two steps, so FootFx is raised twice, 0.25 seconds apart. The spacing is the
  // same across the loop's end: from 0.35 to 0.5 and on to 0.1 is again 0.25.
  engine::AnimatorStateDef run{"Run", 0.5f, true, 1, {{0.1f, "FootFx"}, {0.35f, "FootFx"}}};
  c->AddState(run);
  c->AddState("Jump", 0.6f, false);
  c->AddState("Crash", 1, false);
  c->AddState("ShopArms", 1.5f, true);
  c->AddState("ShopHands", 1.5f, true);
  // A crash can interrupt any pose, so it starts from any state. The way out needs Crashed to be
  // cleared, so the arms stay in the crash pose until the player is reset.
  c->AddAnyStateTransition("Crash", {{"Crashed", M::If}}, 0.05f);
  c->AddTransition("Crash", "Idle", {{"Crashed", M::IfNot}});
  c->AddTransition("Idle", "Run", {{"Running", M::If}});
  c->AddTransition("Run", "Idle", {{"Running", M::IfNot}});
  // Jump is entered from Run and from no other state, so a trigger set while the arms are idle or
  // in the shop does not start the jump animation.
  c->AddTransition("Run", "Jump", {{"Jump", M::If}}, 0.05f);
  // The two exits from Jump test Running in opposite senses, so one of them applies whatever
  // happens in the air: back to the run, or to Idle if running stopped during the jump.
  c->AddTransition({"Jump", "Run", {{"Running", M::If}}, 0.9f, 0.1f});
  c->AddTransition({"Jump", "Idle", {{"Running", M::IfNot}}, 0.9f, 0.1f});
  // Both shop poses are entered from Idle and left to Idle. Switching between arms and hands
  // therefore passes through Idle, and Running has to be off before a shop pose can start.
  c->AddTransition("Idle", "ShopArms", {{"ShopArms", M::If}});
  c->AddTransition("ShopArms", "Idle", {{"ShopArms", M::IfNot}});
  c->AddTransition("Idle", "ShopHands", {{"Shop", M::If}});
  c->AddTransition("ShopHands", "Idle", {{"Shop", M::IfNot}});
  return c;
}

// Camera bob clips: they move the camera inside its rig, so the rig's own poses and
// tweens are never overwritten.
void AddCameraClips(engine::Animation& anim) {
  using engine::AnimationClip;
  using engine::ClipProperty;
  using engine::CurveInterpolation;
  // One pass of two gentle dips, 0.04 deep at 0.25 and 0.75 seconds. It begins and ends at height
  // 0, so the looping clip, which also begins at 0, can take over without a jump.
  auto run = std::make_shared<AnimationClip>("CameraRun", 1.0f, engine::WrapMode::Once);
  // The path is resolved from the runner, which carries the Animation, and has to match the node
  // names given in BuildRunner. Renaming either node would leave the curves without a target.
  run->SetCurve("CameraObj/MainCamera", ClipProperty::LocalPositionY,
                {{{0, 0}, {0.25f, -0.04f}, {0.5f, 0}, {0.75f, -0.04f}, {1, 0}}, CurveInterpolation::Smooth});
  anim.AddClip(run);
  // Two dips in half a second, twice the pace of CameraRun, and the same half-second cycle as the
  // arms' Run state. First and last keys are equal, so the loop has no seam.
  auto runLong = std::make_shared<AnimationClip>("CameraRunLong", 0.5f, engine::WrapMode::Loop);
  runLong->SetCurve("CameraObj/MainCamera", ClipProperty::LocalPositionY,
                    {{{0, 0}, {0.125f, -0.05f}, {0.25f, 0}, {0.375f, -0.05f}, {0.5f, 0}}, CurveInterpolation::Smooth});
  // The camera rolls 0.6 degrees one way on the first dip and the other way on the second, so one
  // loop reads as a left and a right step.
  runLong->SetCurve("CameraObj/MainCamera", ClipProperty::LocalEulerZ,
                    {{{0, 0}, {0.125f, 0.6f}, {0.25f, 0}, {0.375f, -0.6f}, {0.5f, 0}}, CurveInterpolation::Smooth});
  anim.AddClip(runLong);
}

PlayerLunder* BuildRunner(World& w) {
  // The pivot is the centre of the body, so it starts at half the runner's height, y = 0.9, which
  // puts the feet on the track surface at 0.
  GameObject* runner = Node(w, nullptr, "Player", {kTrackX, kRunnerSize.y * 0.5f, 0});
  auto* body = runner->AddComponent<engine::Rigidbody>();
  body->SetMass(1);
  // Without this, contacts could tip the box over, and the camera rig and the arms, being its
  // children, would turn with it.
  body->SetFreezeRotation(true);
  runner->AddComponent<engine::BoxCollider>(kRunnerSize);
  auto* animator = runner->AddComponent<engine::Animator>();
  animator->SetController(ArmsController());
  AddCameraClips(*runner->AddComponent<engine::Animation>());
  auto* player = runner->AddComponent<PlayerLunder>();
  player->animator = animator;

  // The rig starts in the run pose, from the same constants PlayerLunder poses it with, so there
  // is one place to change the view.
  GameObject* rig = Node(w, &runner->transform(), "CameraObj", PlayerLunder::kCameraRunPosition);
  rig->transform().SetLocalEulerAngles(PlayerLunder::kCameraRunRotation);
  player->CameraObj = rig;
  GameObject* cam = Node(w, &rig->transform(), "MainCamera");
  cam->tag = "MainCamera";
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->SetFieldOfView(70);
  // The running pose brings the arms rig to 0.15 in front of the camera, so the near plane has to
  // be very close or it would cut into them.
  camera->nearClipPlane = 0.05f;
  camera->backgroundColor = {0.01f, 0.01f, 0.03f, 1};

  // Arms rig: an arm and a hand on each side, reaching forward from below the camera.
  GameObject* arms = Node(w, &rig->transform(), "Arms", PlayerLunder::kArmsIdle);
  player->Arms = arms;
  // Side 0 is left and side 1 is right, and the same index is used in both renderer arrays.
  // Position and yaw are mirrored between the sides, while the 80 degree pitch lays both arms
  // almost flat, pointing forward.
  for (int side = 0; side < 2; ++side) {
    const float x = side == 0 ? -0.32f : 0.32f;
    GameObject* arm = Node(w, &arms->transform(), side == 0 ? "ArmLeft" : "ArmRight", {x, 0, 0});
    arm->transform().SetLocalEulerAngles({80, side == 0 ? 8.f : -8.f, 0});
    arm->transform().SetLocalScale({0.16f, 0.5f, 0.16f});
    // Only the component is added and its reference stored; what it draws is not set here.
    player->ArmsMeshRen[static_cast<std::size_t>(side)] = arm->AddComponent<engine::SkinnedMeshRenderer>();
    GameObject* hand = Node(w, &arm->transform(), side == 0 ? "HandLeft" : "HandRight", {0, 1.05f, 0});
    // The hand inherits the arm's scale, so these numbers are relative: 1.05, 0.6 and 0.8 of 0.16,
    // 0.5 and 0.16 give about 0.17, 0.3 and 0.13. In the same way its offset of 1.05 is about 0.53
    // along the arm.
    hand->transform().SetLocalScale({1.05f, 0.6f, 0.8f});
    player->HandsMeshRen[static_cast<std::size_t>(side)] = hand->AddComponent<engine::SkinnedMeshRenderer>();
  }

  GameObject* hit = Node(w, &runner->transform(), "hitPart", {0, 0.2f, 0.6f});
  auto* ps = hit->AddComponent<engine::ParticleSystem>();
  ps->main.duration = 1;
  ps->main.loop = false;
  ps->main.startLifetime = 0.9f;
  ps->main.startSpeed = 5;
  ps->main.startSize = 0.12f;
  ps->main.gravityModifier = 0.6f;
  // Particles live in world space, so they stay at the place of the crash instead of moving along
  // with the runner they hang on.
  ps->main.simulationSpace = engine::ParticleSimulationSpace::World;
  ps->emission.rateOverTime = 0;
  // With a rate of 0 and no loop, everything comes from this one burst of 60 at time 0, so each
  // crash needs the system to be played again.
  ps->emission.bursts = {{0, 60}};
  ps->shape.shape = engine::ParticleShape::Sphere;
  ps->shape.radius = 0.4f;
  player->hitParticle = ps;
  player->hitPart = hit;
  Hide(hit);
  return player;
}

// --- The arena ----------------------------------------------------------------------------
engine::ParticleSystem* AmbientParticles(World& w, std::string name, int rate, float size, Color colour) {
  // The emitter sits at the middle of the lap, z = 80, and its box is 180 long, so it fills z =
  // -10 to 170, the whole track bar its last two units.
  GameObject* obj = Node(w, nullptr, std::move(name), {kTrackX, 4, kGateZ * 0.5f});
  auto* ps = obj->AddComponent<engine::ParticleSystem>();
  ps->main.loop = true;
  ps->main.startLifetime = 6;
  ps->main.startSpeed = 0.4f;
  ps->main.startSize = size;
  ps->main.startColor = colour;
  // The cap has to stay above rate times lifetime, or emission stalls. At 6 seconds the two
  // systems hold about 25 * 6 = 150 and 90 * 6 = 540 particles, so a rate above 100 would need a
  // higher cap.
  ps->main.maxParticles = 600;
  ps->emission.rateOverTime = static_cast<float>(rate);
  ps->shape.shape = engine::ParticleShape::Box;
  ps->shape.boxSize = {30, 8, kGateZ + 20};
  // A fixed seed derived from the rate makes the drift the same in each run and different between
  // the two systems.
  ps->SetRandomSeed(static_cast<std::uint32_t>(rate * 7919));
  return ps;
}

void BuildArenaShell(World& w, GameManager& gm) {
  GameObject* arena = Node(w, nullptr, "Arena");
  // 160 + 8 + 12 = 180 long with its middle at z = 82, so the track reaches from -8 to 172. The
  // extra 12 gives the runner floor beyond the gate.
  const float length = kGateZ - kTrackStart + 12;
  const float mid = kTrackStart + length * 0.5f;

  // The arena node has no parent, so passing its parent makes the light a root object next to it,
  // not a child.
  GameObject* sun = Node(w, arena->transform().parent(), "Directional", {0, 20, 0});
  sun->transform().SetLocalEulerAngles({55, -25, 0});
  auto* light = sun->AddComponent<engine::Light>();
  light->type = engine::LightType::Directional;
  light->intensity = 0.6f;
  gm.Directional = light;

  // The track the runner lands on, with glowing edges.
  GameObject* track = Shape(w, &arena->transform(), "Track", PrimitiveType::Cube, {kTrackX, -0.5f, mid},
                            {kTrackWidth, 1, length}, MakeMaterial("TrackSurface", {0.05f, 0.05f, 0.08f, 1}));
  track->tag = "floor";
  // The box is 1 thick with its centre at -0.5, which puts the surface exactly at y = 0, the
  // height the runner and the resting blocks are placed for.
  track->AddComponent<engine::BoxCollider>();
  for (int side = 0; side < 2; ++side) {
    // Half the track width plus half the strip's own 0.1 puts each strip just outside the track:
    // the left one covers x = -0.4 to -0.3, where the track begins.
    const float x = kTrackX + (side == 0 ? -1 : 1) * (kTrackWidth * 0.5f + 0.05f);
    Shape(w, &arena->transform(), side == 0 ? "EdgeLeft" : "EdgeRight", PrimitiveType::Cube, {x, 0.02f, mid},
          {0.1f, 0.08f, length}, Mat(kLight1));
  }

  // Walls with electric bands, and arches that carry the arena's glow.
  for (int side = 0; side < 2; ++side) {
    const float x = kTrackX + (side == 0 ? -9.f : 9.f);
    Shape(w, &arena->transform(), side == 0 ? "WallLeft" : "WallRight", PrimitiveType::Cube, {x, 4, mid},
          {0.6f, 9, length}, MakeMaterial("Wall", {0.03f, 0.03f, 0.05f, 1}));
    // Three bands at heights 1.5, 4 and 6.5. They are shifted 0.35 towards the track, past the
    // wall's half thickness of 0.3, so they stand a little off its face and are not swallowed by
    // it.
    for (int band = 0; band < 3; ++band)
      Shape(w, &arena->transform(), "Band" + std::to_string(side) + std::to_string(band), PrimitiveType::Cube,
            {x + (side == 0 ? 0.35f : -0.35f), 1.5f + 2.5f * static_cast<float>(band), mid}, {0.05f, 0.12f, length},
            Mat(kElectric));
  }
  GameObject* glow = nullptr;
  // Runs for i = 0 to 7, which puts arches at z = 10, 30 and so on up to 150. They share one
  // material instance, so a colour change to it reaches all of them, although just the first is
  // handed to the controller.
  for (int i = 0; i * 20 < static_cast<int>(kGateZ); ++i) {
    GameObject* arch = Shape(w, &arena->transform(), i == 0 ? "Glow" : "Arch" + std::to_string(i), PrimitiveType::Cube,
                             {kTrackX, 8.6f, 10.f + 20.f * static_cast<float>(i)}, {18, 0.25f, 0.25f}, Mat(kGlow));
    if (i == 0) glow = arch;
  }
  gm.Glow = glow;
  gm.light_1 = Mat(kLight1);
  gm.electric = Mat(kElectric);

  // The arena floor that slides in under the intro camera.
  GameObject* anchor = Node(w, &arena->transform(), "WorldFloorAnchor", {kTrackX + 1.18f, -2.42f, 30});
  // The offset cancels the anchor's shift: x comes back to the track's centre and y to -2.42 +
  // 2.31 = -0.11, just below the track surface so that the two do not overlap. Change one of the
  // two positions and the other has to follow.
  GameObject* worldFloor = Node(w, &anchor->transform(), "WorldFloor", {-1.18f, 2.31f, 6.21f});
  Shape(w, &worldFloor->transform(), "Grid", PrimitiveType::Plane, {0, 0, 0}, {4, 1, 14},
        MakeMaterial("WorldFloorGrid", {0.04f, 0.05f, 0.09f, 1}));
  gm.WorldFloor = worldFloor;

  // The floor light sweeps down from above the track; it starts once the intro is over.
  GameObject* floorLight = Node(w, &arena->transform(), "FloorLight", {kTrackX, 3, 20});
  auto* point = floorLight->AddComponent<engine::Light>();
  point->type = engine::LightType::Point;
  point->range = 14;
  point->intensity = 1.4f;
  Shape(w, &floorLight->transform(), "FloorGlow", PrimitiveType::Quad, {0, 0, 0}, {kTrackWidth, 0.2f, 1}, Mat(kGlow));
  // floorBright moves the object it sits on, so light and glow quad sweep together, from local
  // height 3 to -0.6. Nothing moves until StartFloor is called.
  gm.floorLight = floorLight->AddComponent<floorBright>();

  engine::ParticleSystem* motes = AmbientParticles(w, "particles", 25, 0.06f, {1, 1, 1, 0.7f});
  engine::ParticleSystem* storm = AmbientParticles(w, "particles50", 90, 0.09f, {1, 0.85f, 0.4f, 0.9f});
  gm.particles = &motes->gameObject();
  gm.particles50 = &storm->gameObject();
  // The dense storm starts switched off, leaving the sparse motes as the arena's opening look.
  Hide(gm.particles50.get());
  gm.GlowColors = GlowColours();
}

lunderGate* BuildGate(World& w) {
  // The trigger covers y = -1 to 5 and is wider than the track, so a runner who passes in mid-jump
  // is counted too.
  engine::BoxCollider* trigger = Volume(w, nullptr, "lunderGate", {kTrackX, 2, kGateZ}, {6, 6, 1}, true);
  GameObject& gateObj = trigger->gameObject();
  for (int side = 0; side < 2; ++side)
    Shape(w, &gateObj.transform(), side == 0 ? "PostLeft" : "PostRight", PrimitiveType::Cube,
          {side == 0 ? -2.6f : 2.6f, 1.5f, 0}, {0.3f, 7, 0.3f}, Mat(kGlow));
  // The gate's origin is at height 2, so 5 here is 7 in the world, level with the tops of the
  // posts. The width of 5.5 matches their outer edges at 2.75 on either side.
  Shape(w, &gateObj.transform(), "Lintel", PrimitiveType::Cube, {0, 5, 0}, {5.5f, 0.3f, 0.3f}, Mat(kGlow));
  auto* gate = gateObj.AddComponent<lunderGate>();
  // The texts stand 0.2 in front of the gate, on the side the runner comes from. The word starts
  // empty, because lunderGate::restart writes it in the player's language.
  gate->loops = WorldText(w, &gateObj.transform(), "loops", {0, 3.2f, -0.2f}, 96, Color::white(), "0");
  gate->loopText = WorldText(w, &gateObj.transform(), "loopText", {0, 1.9f, -0.2f}, 36, Color::white());

  // The logo stands in the intro camera's view, ahead of the lap start.
  GameObject* logoCanvas = Node(w, nullptr, "LogoCanvas", {kTrackX + 0.2f, 2.1f, 52});
  auto* canvas = logoCanvas->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::WorldSpace;
  canvas->scaler.scaleFactor = 1;
  auto* canvasRect = logoCanvas->AddComponent<engine::RectTransform>();
  canvasRect->SetSizeDelta({900, 300});
  // Canvas units become hundredths of a world unit, so the 900 by 300 logo is 9 wide and 3 high.
  logoCanvas->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  engine::RectTransform* logo = Rect(w, &logoCanvas->transform(), "trivel", {0.5f, 0.5f}, {0, 0}, {900, 300});
  // Narrow enough for a portrait screen's view from the intro camera, 13 units away.
  AddText(logo->gameObject(), "LUNDER", 150, Color(1, 1, 1, 0));
  // The text was given zero alpha, which lunderGate::intro relies on: its first tween fades up
  // from there, so the logo is not seen before its cue.
  gate->trivel = logo;
  return gate;
}

Dropper* BuildDropper(World& w) {
  GameObject* dropperObj = Node(w, nullptr, "Dropper");
  auto* dropper = dropperObj->AddComponent<Dropper>();
  const auto& layouts = BlockLayouts();
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    GameObject* container = Node(w, nullptr, k == 0 ? "Blocks" : "Blocks1");
    // The container is placed before it has children, and the blocks then get world positions.
    // Moving it after the loop would carry the blocks along with it.
    container->transform().SetPosition(Dropper::kContainerPosition);
    dropper->BlocksObjs.push_back(container);
    Dropper::Blocks_t& list = k == 0 ? dropper->Blocks : dropper->Blocks1;
    for (std::size_t i = 0; i < layouts[k].size(); ++i) {
      const BlockPlace& place = layouts[k][i];
      // Instantiates by template name, so RegisterSceneTemplates has to have run. The position set
      // by the template does not matter, as it is overwritten below.
      GameObject* block = w.Instantiate(place.lightning ? "Scene/LightningBlock" : "Scene/Block", &container->transform());
      // The underscore keeps the names of the two layouts apart: without it the second layout's
      // block 0 would be "Block10", a name the first layout already uses for its eleventh block.
      block->name = (k == 0 ? "Block" : "Block1_") + std::to_string(i);
      // Hung so that one drop brings it to rest on the track.
      block->transform().SetPosition(
          {kTrackX, kBlockSize.y * 0.5f + Dropper::kDropDistance, place.z});
      // Four blocks of a layout start active and the rest wait hidden. Which four is decided by
      // the order in BlockLayouts, not by distance along the track.
      if (i >= 4) Hide(block);
      list.push_back(block);
    }
    // Hiding the container also hides its first four blocks, which stay active in themselves and
    // so appear as soon as the container is switched on.
    if (k != 0) Hide(container);
  }

  // The blur trail: a pale column above a falling block, shrunk away when it lands.
  GameObject* blur = Node(w, nullptr, "blockBlur");
  // The starting scale is the constant the dropper owns, so the trail is built at the size it
  // expects. The trail is a child with its own offset, so scaling the root shrinks it towards the
  // block instead of about its own middle.
  blur->transform().SetLocalScale({Dropper::kBlurScale, Dropper::kBlurScale, Dropper::kBlurScale});
  Shape(w, &blur->transform(), "Trail", PrimitiveType::Cube, {0, 5, 0}, {2.6f, 9, 1.8f},
        MakeMaterial("Blur", {1, 1, 1, 0.35f}, "Emissive"));
  Hide(blur);
  dropper->blockBlur = blur;

  // The hint marker: an arrow hovering over the block it rides on.
  GameObject* marker = Node(w, nullptr, "tutorial");
  // The shaft stands above the ball that forms the tip. Both are offset upwards from the root, so
  // placing the marker on a block's position leaves it hovering.
  Shape(w, &marker->transform(), "Arrow", PrimitiveType::Cube, {0, 2.1f, 0}, {0.18f, 0.9f, 0.18f}, Mat(kGlow));
  Shape(w, &marker->transform(), "Head", PrimitiveType::Sphere, {0, 1.5f, 0}, {0.45f, 0.45f, 0.45f}, Mat(kGlow));
  Hide(marker);
  dropper->tutorial = marker;
  return dropper;
}

// --- The overlay --------------------------------------------------------------------------
void BuildOverlay(World& w, GameManager& gm) {
  engine::Canvas* hud = ScreenCanvas(w, nullptr, "HUD", 10);
  Transform* root = &hud->transform();

  engine::RectTransform* icon = Rect(w, root, "creditImage", {1, 1}, {-300, -110}, {80, 80});
  AddImage(icon->gameObject(), Color::white(), "credit");
  gm.creditImage = icon;
  engine::RectTransform* counter = Rect(w, root, "creditText", {1, 1}, {-150, -110}, {200, 90});
  gm.creditText = AddText(counter->gameObject(), "", 64, Color::white(), engine::TextAnchor::MiddleLeft);
  // Lies exactly over the credit icon and starts fully transparent, so it can stay active without
  // showing until something raises its alpha.
  engine::RectTransform* badge = Rect(w, root, "creditUp", {1, 1}, {-300, -110}, {80, 80});
  AddImage(badge->gameObject(), Color(1, 1, 1, 0), "credit_plus");
  gm.creditUp = badge;

  engine::RectTransform* best = Rect(w, root, "Best", {0.5f, 1}, {0, -260}, {700, 90});
  engine::RectTransform* bestText = Rect(w, &best->transform(), "bestText", {0.5f, 0.5f}, {0, 0}, {700, 90});
  auto* bestManager = best->gameObject().AddComponent<BestManager>();
  bestManager->bestText = AddText(bestText->gameObject(), "", 56, Color::white());
  gm.Best = bestManager;

  engine::RectTransform* resume = Rect(w, root, "continueObj", {0.5f, 0.5f}, {0, 0}, {420, 420});
  engine::RectTransform* ring = Rect(w, &resume->transform(), "continueRing", {0.5f, 0.5f}, {0, 0}, {420, 420});
  auto* ringImage = AddImage(ring->gameObject(), Color::white(), "ring");
  // A filled image can be drawn in part, which lets the ring run down with the countdown.
  ringImage->type = engine::ImageType::Filled;
  gm.continueRing = ringImage;
  engine::RectTransform* digit = Rect(w, &resume->transform(), "continueCount", {0.5f, 0.5f}, {0, 0}, {300, 300});
  gm.continueCount = AddText(digit->gameObject(), "", 220, Color::white());
  gm.continueObj = &resume->gameObject();
  // Ring and digit are children of this object, so one switch covers the whole countdown display.
  Hide(&resume->gameObject());

  // The tutorial message and its backdrop; a tap anywhere on the backdrop dismisses it.
  engine::Canvas* tutCanvas = ScreenCanvas(w, nullptr, "TutorialOverlay", 20);
  // The manager has its own node beside the backdrop and the message. It switches those two off,
  // and if it sat on one of them it would switch itself off as well.
  GameObject* tm = Node(w, &tutCanvas->transform(), "TutorialManager");
  auto* manager = tm->AddComponent<VantorGames::TutorialManager>();
  engine::RectTransform* backdrop = FullRect(w, &tutCanvas->transform(), "Background");
  manager->Background = AddImage(backdrop->gameObject(), Color(0, 0, 0, 0.55f));
  // The button's listener outlives this function, so it keeps a checked reference to the manager
  // and does nothing once that is destroyed.
  Ref<VantorGames::TutorialManager> managerRef(manager);
  backdrop->gameObject().AddComponent<engine::Button>()->AddListener("tutGo", [managerRef] {
    if (managerRef) managerRef->tutGo();
  });
  engine::RectTransform* message = Rect(w, &tutCanvas->transform(), "tutorialMessaage", {0.5f, 0.5f}, {0, 200}, {1000, 200});
  auto* messageText = AddText(message->gameObject(), "", 84, Color::white());
  // The message is drawn over the backdrop and would otherwise take taps that land on it, leaving
  // the middle of the screen unable to dismiss the tutorial. The hand has the same setting for the
  // same reason.
  messageText->raycastTarget = false;
  manager->tutorialMessaage = messageText;
  // A blinking hand under the message asks for the tap that dismisses it; it hides with the message.
  engine::RectTransform* tapHint = Rect(w, &message->transform(), "TapHint", {0.5f, 0.5f}, {0, -260}, {160, 160});
  AddImage(tapHint->gameObject(), Color::white(), "hand")->raycastTarget = false;
  // flash reads this reference once, in Start, and begins no tween if it is empty, so it is set
  // right as the component is added.
  tapHint->gameObject().AddComponent<flash>()->Flash = tapHint;
  Hide(&backdrop->gameObject());
  Hide(&message->gameObject());
  gm.TutorialManager = manager;
}

}  // namespace

// Registers builders by name without building anything. It has to come before BuildArena, since
// BuildDropper instantiates two of these templates.
void RegisterSceneTemplates() {
  engine::Resources::RegisterTemplate("Scene/Block", BuildPlainBlock);
  engine::Resources::RegisterTemplate("Scene/LightningBlock", BuildLightningBlock);
  RegisterGarmentTemplates();
  RegisterScreenTemplates();
}

// Materials come first because the parts look them up, and the controller next because the other
// builders store references in it. A new part the controller needs has to be assigned here or in
// the builder that receives it.
void BuildArena(World& w) {
  RegisterMaterials();
  GameObject* controller = Node(w, nullptr, "GameManager");
  auto* gm = controller->AddComponent<GameManager>();

  BuildArenaShell(w, *gm);
  gm->player = BuildRunner(w);
  lunderGate* gate = BuildGate(w);
  gm->lunderGateObj = &gate->gameObject();
  gm->dropper = BuildDropper(w);
  // The trigger reaches 0.5 past the track on both sides and up to y = 3.5. It lies at z = 6 while
  // the nearest block stands at 14, so the message comes up before the first jump is due.
  engine::BoxCollider* tutTrigger =
      Volume(w, nullptr, "TutorialTrigger", {kTrackX, 1.5f, kTutorialZ}, {kTrackWidth + 1, 4, 0.5f}, true);
  tutTrigger->gameObject().AddComponent<tutorial>();
  BuildOverlay(w, *gm);
  gm->UIManager = BuildScreenManager(w);
}

}  // namespace VantorGames::scene
