// PrototypeScene: the older runner on its endless track, as a scene of its own. The values
// below are tuned so every gap the track draws can be jumped and every step climbed.
#include <memory>
#include "engine/Physics.h"
#include "engine/Rendering.h"
#include "engine/World.h"
#include "game/prototype/PlatformManager.h"
#include "game/prototype/Player.h"
#include "game/prototype/Segment.h"
#include "game/scene/GameEntry.h"
#include "game/scene/SceneBuilders.h"

namespace VantorGames {

namespace {

using engine::Color;
using engine::GameObject;
using engine::PrimitiveType;
using engine::Vector3;
using scene::MakeMaterial;
using scene::Node;
using scene::Shape;

// The runner jumps harder and falls faster than its defaults, for a short, snappy arc: it
// rises about 1.3 and covers about 6 units at its speed. Gaps stay between 1 and 3.5 and
// pieces at least 6 long, so a jump from the very edge always lands on the next piece, and
// one taken up to about 2.5 units early still does. Neighbouring tops differ by at most
// 0.6, well under the arc's height. The dash rescues a jump taken too early.
constexpr Vector3 kRunSpeed{0, 0, 7};
constexpr float kJump = 6;
constexpr float kGravity = 14;
constexpr float kBoost = 5;
constexpr float kBoostTime = 0.6f;  // a rescue, not a glide
constexpr Vector3 kStartPosition{0, 0, -4};
constexpr Vector3 kStartPieceSize{3.2f, 1, 16};
constexpr Vector3 kMinGap{0, -0.3f, 1};  // no sideways drift: the runner only runs along z
constexpr Vector3 kMaxGap{0, 0.3f, 3.5f};
constexpr int kPiecesAlive = 12;
constexpr float kRecycleOffset = 14;

struct PieceKind {
  const char* name;
  Color body, trim;
  Vector3 minSize, maxSize;
  float minY, maxY;
};

// Sizes are the random scale of a unit cube. Every kind is 0.6 to 0.9 thick, so
// neighbouring tops differ by the height gap and at most 0.3 more.
const PieceKind kPieces[] = {
    {"Slab", {0.1f, 0.1f, 0.16f, 1}, {0.2f, 0.9f, 1, 1}, {2.6f, 0.6f, 6}, {3.4f, 0.9f, 10}, -3, 3},
    {"Runway", {0.12f, 0.08f, 0.14f, 1}, {1, 0.3f, 0.8f, 1}, {2, 0.6f, 10}, {2.6f, 0.75f, 16}, -2, 2},
    {"Block", {0.08f, 0.12f, 0.1f, 1}, {0.5f, 1, 0.3f, 1}, {3.4f, 0.7f, 6}, {4.2f, 0.9f, 7.5f}, -3, 3},
};

// The piece is a unit cube scaled by the track builder; the trim sits on its top face.
void BuildPiece(GameObject& root, Color body, Color trim) {
  root.AddComponent<engine::MeshRenderer>(PrimitiveType::Cube, MakeMaterial("PieceBody", body));
  root.AddComponent<engine::BoxCollider>();
  Shape(root.world(), &root.transform(), "Trim", PrimitiveType::Cube, {0, 0.5f, 0}, {1.01f, 0.03f, 1.01f},
        MakeMaterial("PieceTrim", trim, "Emissive"));
}

engine::Template PieceTemplate(const PieceKind& kind) {
  return {std::string("Prototype/") + kind.name, [kind](GameObject& root) {
            BuildPiece(root, kind.body, kind.trim);
            auto* segment = root.AddComponent<Segment>();
            segment->MinSize = kind.minSize;
            segment->MaxSize = kind.maxSize;
            segment->MinY = kind.minY;
            segment->MaxY = kind.maxY;
          }};
}

engine::Template StartPieceTemplate() {
  return {"Prototype/StartPiece", [](GameObject& root) {
            root.transform().SetLocalScale(kStartPieceSize);
            BuildPiece(root, {0.1f, 0.1f, 0.14f, 1}, {1, 1, 1, 1});
          }};
}

void BuildRunner(engine::World& w) {
  const float half = 0.25f;
  GameObject* runner = Node(w, nullptr, "Player", {0, kStartPosition.y + kStartPieceSize.y * 0.5f + half + 0.05f, 0});
  auto* body = runner->AddComponent<engine::Rigidbody>();
  body->SetMass(1);
  body->SetUseGravity(false);  // the runner pulls itself toward its own feet
  body->SetFreezeRotation(true);
  runner->AddComponent<engine::BoxCollider>(Vector3{half * 2, half * 2, half * 2});
  auto* player = runner->AddComponent<Player>();
  player->moveSpeed = kRunSpeed;
  player->jump = kJump;
  player->gravity = kGravity;
  player->boost = kBoost;
  player->boostTime = kBoostTime;
  Shape(w, &runner->transform(), "Body", PrimitiveType::Cube, {}, {half * 2, half * 2, half * 2},
        MakeMaterial("RunnerBody", {1, 0.55f, 0.15f, 1}, "Emissive"));

  GameObject* boost = Shape(w, &runner->transform(), "boostOn", PrimitiveType::Cube, {0, 0, -0.55f},
                            {0.32f, 0.32f, 0.7f}, MakeMaterial("BoostTrail", {1, 0.9f, 0.4f, 0.6f}, "Emissive"));
  boost->SetActive(false);
  player->boostOn = boost;

  GameObject* cam = Node(w, &runner->transform(), "Main Camera", {0, 0.55f, Player::kCameraZRun});
  cam->tag = "MainCamera";
  cam->transform().SetLocalEulerAngles({12, 0, 0});
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->SetFieldOfView(Player::kFovRun);
  camera->nearClipPlane = 0.05f;
  camera->backgroundColor = {0.02f, 0.02f, 0.06f, 1};
}

}  // namespace

void BuildPrototypeScene(engine::World& w) {
  GameObject* sun = Node(w, nullptr, "Directional Light", {0, 20, 0});
  sun->transform().SetLocalEulerAngles({50, -30, 0});
  auto* light = sun->AddComponent<engine::Light>();
  light->type = engine::LightType::Directional;
  light->intensity = 0.9f;

  BuildRunner(w);

  GameObject* track = Node(w, nullptr, "PlatformManager");
  auto* manager = track->AddComponent<PlatformManager>();
  manager->StartPieceTemplate = StartPieceTemplate();
  for (const PieceKind& kind : kPieces) manager->Segments.push_back(PieceTemplate(kind));
  manager->NumberOfObjects = kPiecesAlive;
  manager->RecycleOffset = kRecycleOffset;
  manager->StartPosition = kStartPosition;
  manager->MinGap = kMinGap;
  manager->MaxGap = kMaxGap;
}

}  // namespace VantorGames
