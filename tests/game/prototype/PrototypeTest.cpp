// The prototype runner and its endless track: the jump/dash input states on the real scene,
// the recycling pace, the track builder's placement rules, and that the scene is playable.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "support/TraceCapture.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Rendering.h"
#include "platform/Random.h"
#include "game/prototype/PlatformManager.h"
#include "game/prototype/Player.h"
#include "game/prototype/Segment.h"
#include "game/scene/GameEntry.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using Json = nlohmann::ordered_json;

constexpr float kFrame = 1.f / 60.f;

class PrototypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Random::Seed(7);
    engine::Time::SetTimeScale(1);
    trace_.emplace();
    world_ = std::make_unique<engine::World>();
    world_->MakeCurrent();
    world_->LoadScene("prototype", VantorGames::BuildPrototypeScene);
    Frames(2);  // started, and standing on the start piece
  }
  void TearDown() override {
    engine::InputFeed::SetButton("Fire1", false);
    engine::InputFeed::SetKey(engine::KeyCode::Space, false);
    world_.reset();
    trace_.reset();
  }

  void Frame() { world_->Step(kFrame); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Hold(bool down) {
    engine::InputFeed::SetButton("Fire1", down);
    Frame();
  }
  int Count(const std::string& kind) {
    return static_cast<int>(trace_->Events(kind).size());
  }
  int ErrorLogs() {
    int n = 0;
    for (const Json& e : trace_->Events())
      if (e["ev"] == "log" && e["type"] != "Log" && e["type"] != "Warning") ++n;
    return n;
  }

  Player& player() { return *world_->FindObjectOfType<Player>(); }
  PlatformManager& track() { return *world_->FindObjectOfType<PlatformManager>(); }
  engine::Rigidbody& body() { return *player().gameObject().GetComponent<engine::Rigidbody>(); }
  bool boostShown() { return player().boostOn->activeSelf(); }
  // Jumps and lets go, and waits until the runner is on its way up.
  void JumpAndRelease() {
    Hold(true);
    ASSERT_EQ(player().jumpState, 1);
    Frames(3);
    Hold(false);
    ASSERT_EQ(player().jumpState, 2);
  }

  std::unique_ptr<engine::World> world_;
  std::optional<lunder_test::TraceCapture> trace_;
};

TEST_F(PrototypeTest, ASecondPressWhileTheJumpIsHeldDoesNothingAndOnlyAPressAfterReleaseDashes) {
  ASSERT_EQ(player().jumpState, 0);
  Hold(true);
  EXPECT_EQ(player().jumpState, 1);
  EXPECT_NEAR(body().velocity().y, player().jump, 1) << "one frame of its gravity taken off";
  Frames(4);
  // Space is a second device on the same input: pressed while the mouse is held, no new press.
  engine::InputFeed::SetKey(engine::KeyCode::Space, true);
  Frames(3);
  engine::InputFeed::SetKey(engine::KeyCode::Space, false);
  Frames(2);
  EXPECT_EQ(player().jumpState, 1);
  EXPECT_FALSE(boostShown());
  EXPECT_NEAR(body().velocity().z, 0, 1e-3f) << "no forward impulse while the jump is held";

  Hold(false);
  EXPECT_EQ(player().jumpState, 2);
  Hold(true);
  EXPECT_EQ(player().jumpState, 3);
  EXPECT_TRUE(boostShown());
  EXPECT_NEAR(body().velocity().z, player().boost, 1e-3f);
  EXPECT_NEAR(player().timeLeft, player().boostTime, 1e-4f) << "the pressing frame is not taken off the dash";
}

TEST_F(PrototypeTest, ADashHeldPastItsTimeBrakesUntilReleasedThenFalls) {
  JumpAndRelease();
  Hold(true);
  ASSERT_EQ(player().jumpState, 3);
  const float heightAtDash = player().transform().position().y;
  Frames(static_cast<int>(player().boostTime / kFrame) - 3);
  EXPECT_EQ(player().jumpState, 3) << "still within the dash time";
  EXPECT_GT(player().transform().position().y, heightAtDash) << "a dash flies on without gravity";
  Frames(5);
  ASSERT_EQ(player().jumpState, 4);
  EXPECT_FALSE(boostShown());
  EXPECT_EQ(body().drag(), Player::kAirBrake);

  // The brake holds for as long as the input does: the runner hangs in the air.
  const float hangHeight = player().transform().position().y;
  Frames(30);
  EXPECT_EQ(player().jumpState, 4);
  EXPECT_EQ(body().drag(), Player::kAirBrake);
  EXPECT_NEAR(player().transform().position().y, hangHeight, 0.2f) << "a free fall would have dropped about 0.9";
  EXPECT_NEAR(body().velocity().z, 0, 0.05f) << "the dash's push is gone";

  Hold(false);
  EXPECT_EQ(player().jumpState, 6);
  Frames(2);
  EXPECT_EQ(body().drag(), Player::kAirBrake) << "released, the brake lasts a moment longer";
  Frames(3);
  EXPECT_EQ(body().drag(), 0);
  Frames(20);
  EXPECT_LT(player().transform().position().y, hangHeight - 0.1f);
  // A press after the dash does nothing until the runner is down again.
  Hold(true);
  EXPECT_EQ(player().jumpState, 6);
}

TEST_F(PrototypeTest, TheDashWidensTheViewAndEndsItOnceWhenReleased) {
  engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  JumpAndRelease();
  Hold(true);
  Frames(30);
  EXPECT_NEAR(cam->fieldOfView(), Player::kFovDash, 0.01f);
  EXPECT_NEAR(cam->transform().localPosition().z, Player::kCameraZDash, 1e-3f);
  Hold(false);
  Frames(30);
  EXPECT_NEAR(cam->fieldOfView(), Player::kFovRun, 0.01f);
  EXPECT_NEAR(cam->transform().localPosition().z, Player::kCameraZRun, 1e-3f);
}

TEST_F(PrototypeTest, LandingAfterAFallFromHighShakesTheCameraOnce) {
  const int before = Count("shake");
  // Lift the runner well above the start piece and let it drop back.
  Vector3 p = player().transform().position();
  player().transform().SetPosition({p.x, p.y + 4, p.z});
  Frame();
  EXPECT_TRUE(player().shake);
  bool landed = false;
  for (int i = 0; i < 120 && !landed; ++i) {
    Frame();
    landed = !player().shake;
  }
  ASSERT_TRUE(landed);
  EXPECT_EQ(Count("shake"), before + 1);
  Frames(30);
  EXPECT_EQ(Count("shake"), before + 1) << "standing on the piece does not shake again";
}

TEST_F(PrototypeTest, AtMostOnePieceIsRecycledAFrameHoweverFarTheRunnerGets) {
  ASSERT_EQ(static_cast<int>(track()._objectQueue.size()), track().NumberOfObjects);
  ASSERT_TRUE(track()._startPiece);
  // Far past every piece at once: each frame may move one only.
  player().transform().SetPosition({0, 500, 2000});
  for (int frame = 0; frame < track().NumberOfObjects + 2; ++frame) {
    const GameObject* oldest = track()._objectQueue.front().get();
    Frame();
    int moved = 0;
    bool stillQueued = false;
    for (const auto& piece : track()._objectQueue) stillQueued = stillQueued || piece.get() == oldest;
    if (!stillQueued) ++moved;
    EXPECT_LE(moved, 1);
    EXPECT_EQ(static_cast<int>(track()._objectQueue.size()), track().NumberOfObjects);
  }
  EXPECT_FALSE(track()._startPiece) << "the start piece goes once the runner is past it";
}

// The first minute of a seeded track, played by a runner that jumps at the very edge of
// each piece: the scene's values promise that such a jump always reaches the next piece.
TEST_F(PrototypeTest, ARunnerThatJumpsAtEachEdgeStaysOnTheTrackForAMinute) {
  int jumps = 0;
  float lowestTop = 1e9f;
  for (int frame = 0; frame < 3600; ++frame) {
    std::vector<engine::Ref<GameObject>> pieces(track()._objectQueue.begin(), track()._objectQueue.end());
    pieces.push_back(track()._startPiece);
    const float z = player().transform().position().z;
    bool press = false;
    for (const auto& piece : pieces) {
      if (!piece) continue;
      const Vector3 c = piece->transform().position();
      const Vector3 s = piece->transform().localScale();
      if (c.z - s.z * 0.5f <= z && z < c.z + s.z * 0.5f) {
        lowestTop = std::min(lowestTop, c.y + s.y * 0.5f);
        // Standing, not still leaving the piece it just jumped from.
        const bool standing = player().jumpState == 0 && std::fabs(body().velocity().y) < 1;
        press = standing && c.z + s.z * 0.5f - z < 0.25f;
      }
    }
    engine::InputFeed::SetButton("Fire1", press);
    if (press) ++jumps;
    Frame();
  }
  engine::InputFeed::SetButton("Fire1", false);
  EXPECT_GT(jumps, 30);
  EXPECT_GT(player().transform().position().z, 400);
  EXPECT_GT(player().transform().position().y, lowestTop - 1) << "the runner fell off the track";
  EXPECT_EQ(ErrorLogs(), 0);
}

// The builder on its own, with fixed sizes and gaps so every position is known.
class TrackBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Random::Seed(3);
    world_ = std::make_unique<engine::World>();
    world_->MakeCurrent();
  }
  void TearDown() override { world_.reset(); }

  static engine::Template Piece(Vector3 size, float minY, float maxY) {
    return {"Piece", [=](GameObject& root) {
              auto* s = root.AddComponent<Segment>();
              s->MinSize = s->MaxSize = size;
              s->MinY = minY;
              s->MaxY = maxY;
            }};
  }
  PlatformManager& Make(Vector3 gap, engine::Template piece, int count) {
    GameObject* obj = world_->CreateGameObject("PlatformManager");
    auto* m = obj->AddComponent<PlatformManager>();
    m->StartPieceTemplate = {"Start", [](GameObject& root) { root.transform().SetLocalScale({3, 1, 10}); }};
    m->Segments = {std::move(piece)};
    m->NumberOfObjects = count;
    m->RecycleOffset = 5;
    m->StartPosition = {0, 0, 0};
    m->MinGap = m->MaxGap = gap;
    world_->Step(kFrame);
    return *m;
  }
  std::unique_ptr<engine::World> world_;
};

TEST_F(TrackBuilderTest, PiecesFollowEachOtherByTheirLengthAndTheGap) {
  Player::distanceTravelled = 0;
  PlatformManager& m = Make({0, 0.5f, 2}, Piece({2, 1, 4}, -10, 10), 3);
  ASSERT_TRUE(m._startPiece);
  EXPECT_EQ(m._startPiece->transform().position(), (Vector3{0, 0, 5}));
  // Start piece 0..10, gap 2; then pieces of 4 with gaps of 2, each 0.5 higher.
  const Vector3 expected[] = {{0, 1, 14}, {0, 1.5f, 20}, {0, 2, 26}};
  ASSERT_EQ(m._objectQueue.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m._objectQueue[i]->transform().position(), expected[i]) << "piece " << i;
    EXPECT_EQ(m._objectQueue[i]->transform().localScale(), (Vector3{2, 1, 4}));
  }
  EXPECT_EQ(m._nextPosition, (Vector3{0, 2, 30}));
}

TEST_F(TrackBuilderTest, AboveTheHeightBandTheTrackStepsBackDownByAWholeGap) {
  // Start advance to 1, first piece to 2 (> 1.5, so 1.5 - 1), then 1.5 (on the edge stays), 2.5 -> 0.5.
  PlatformManager& m = Make({0, 1, 1}, Piece({2, 1, 4}, -10, 1.5f), 1);
  EXPECT_FLOAT_EQ(m._nextPosition.y, 0.5f);
  m.Recycle();
  EXPECT_FLOAT_EQ(m._nextPosition.y, 1.5f);
  m.Recycle();
  EXPECT_FLOAT_EQ(m._nextPosition.y, 0.5f);
}

TEST_F(TrackBuilderTest, ARandomWalkOfHeightsNeverLeavesTheBand) {
  PlatformManager& m = Make({0, 0, 1}, Piece({2, 1, 4}, -1, 1.5f), 1);
  m.MinGap = {0, -2, 1};
  m.MaxGap = {0, 2, 1};
  int fromBelow = 0, fromAbove = 0;
  for (int i = 0; i < 200; ++i) {
    m.Recycle();
    const float y = m._nextPosition.y;
    EXPECT_GE(y, -1.f);
    EXPECT_LE(y, 1.5f);
    if (y == -1.f + 2) ++fromBelow;
    if (y == 1.5f - 2) ++fromAbove;
  }
  EXPECT_GT(fromBelow, 0);
  EXPECT_GT(fromAbove, 0);
}

}  // namespace
