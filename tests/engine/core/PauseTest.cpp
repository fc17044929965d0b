// The application's pause: frames go on (the unscaled clock, the frame count) while all of
// the game's time stands still, and the return goes on from exactly where it stood.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Animation.h"
#include "engine/Engine.h"
#include "engine/Physics.h"

namespace engine {
namespace {

constexpr float kFrame = 1.f / 60.f;

// Counts its hooks and runs one routine of each kind of wait, logging when each ends.
struct Busy : Component {
  int starts = 0, updates = 0, lateUpdates = 0, fixedUpdates = 0;
  // Kept as a list rather than a last value, so a doubled, missing or misordered call would show.
  std::vector<bool> pauses;
  // Shared by the three routines below, so its order is the order in which they resumed.
  std::vector<std::string> ended;
  void Start() override { ++starts; }
  void Update() override { ++updates; }
  void LateUpdate() override { ++lateUpdates; }
  void FixedUpdate() override { ++fixedUpdates; }
  void OnApplicationPause(bool p) override { pauses.push_back(p); }
  Routine Seconds(float s) {
    co_await WaitForSeconds{s};
    ended.push_back("scaled");
  }
  Routine Realtime(float s) {
    co_await WaitForSecondsRealtime{s};
    ended.push_back("realtime");
  }
  Routine OneFrame() {
    co_await NextFrame{};
    ended.push_back("frame");
  }
};

// SetUp leaves every object halfway through its motion. A value that holds still in a test was
// therefore held by the pause, and had neither finished nor failed to start.
struct PausedWorld : ::testing::Test {
  World w;
  Busy* busy = nullptr;
  GameObject* mover = nullptr;   // tweened, scaled time
  GameObject* clock = nullptr;   // tweened, unscaled time
  GameObject* faller = nullptr;  // a dynamic body under gravity
  GameObject* slider = nullptr;  // moved by a clip
  Animation* clip = nullptr;

  void SetUp() override {
    busy = w.CreateGameObject("busy")->AddComponent<Busy>();
    mover = w.CreateGameObject("mover");
    clock = w.CreateGameObject("clock");
    faller = w.CreateGameObject("faller");
    faller->transform().SetPosition({0, 10, 0});
    faller->AddComponent<BoxCollider>();
    faller->AddComponent<Rigidbody>();
    slider = w.CreateGameObject("slider");
    auto c = std::make_shared<AnimationClip>("slide", 2.f);
    // The clip goes from 0 to 2 in 2 s, the same pace of one unit per second as the two tweens, so
    // one frame at scale 1 should move each of the three by kFrame.
    c->SetCurve("", ClipProperty::LocalPositionX, {{0, 0}, {2, 2}});
    clip = slider->AddComponent<Animation>();
    clip->AddClip(c);
    Frames(1);  // everything started
    Tweens::MoveX(*mover, 2, 2);
    Tweens::MoveX(*clock, 2, 2).SetIgnoreTimeScale(true);
    clip->Play("slide");
    Frames(30);  // half a second into everything
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) w.Step(kFrame);
  }
};

TEST_F(PausedWorld, NothingOfTheGameMovesWhileFramesGoOn) {
  // All three routines are already waiting when the pause begins, and both timed waits are far
  // shorter than the 2 s that the pause lasts.
  busy->StartCoroutine(busy->Seconds(0.25f));
  busy->StartCoroutine(busy->Realtime(0.25f));
  busy->StartCoroutine(busy->OneFrame());
  // The setup has already run 31 frames, so the counters are compared with these snapshots and not
  // with zero.
  const int updates = busy->updates, lateUpdates = busy->lateUpdates, fixedUpdates = busy->fixedUpdates;
  const double gameTime = Time::time(), realTime = Time::unscaledTime();
  const std::int64_t frame = Time::frameCount();
  const Vector3 fallerAt = faller->transform().position();
  const float moverX = mover->transform().position().x, clockX = clock->transform().position().x;
  const float sliderX = slider->transform().localPosition().x;
  // No frame runs between this line and the pause call, so Start is still due when the pause
  // begins.
  auto* late = w.CreateGameObject("late")->AddComponent<Busy>();

  w.SetApplicationPaused(true);
  EXPECT_TRUE(w.applicationPaused());
  // No frame has run since the call, so the hook must have been called from inside
  // SetApplicationPaused.
  EXPECT_EQ(busy->pauses, (std::vector<bool>{true}));
  Frames(120);

  EXPECT_EQ(Time::frameCount(), frame + 120) << "frames still run";
  // The unscaled clock adds up 120 rounded frame times, hence the tolerance. Game time must not
  // change at all, so the next check allows no more than rounding in the last digits.
  EXPECT_NEAR(Time::unscaledTime(), realTime + 2.0, 1e-4) << "and real time is counted";
  EXPECT_DOUBLE_EQ(Time::time(), gameTime) << "game time is not";
  EXPECT_EQ(busy->updates, updates);
  EXPECT_EQ(busy->lateUpdates, lateUpdates);
  EXPECT_EQ(busy->fixedUpdates, fixedUpdates);
  EXPECT_EQ(late->starts, 0) << "a component added while paused starts after the return";
  EXPECT_TRUE(busy->ended.empty()) << "no routine resumes, not even a realtime one";
  EXPECT_EQ(faller->transform().position().y, fallerAt.y) << "physics stands still";
  EXPECT_EQ(mover->transform().position().x, moverX);
  EXPECT_EQ(clock->transform().position().x, clockX) << "unscaled tweens hold too";
  EXPECT_EQ(slider->transform().localPosition().x, sliderX) << "clips hold";

  w.SetApplicationPaused(false);
  EXPECT_EQ(busy->pauses, (std::vector<bool>{true, false}));
  // Exactly one frame, so that any part of the 2 s pause leaking into game time would show as a
  // jump larger than kFrame.
  Frames(1);
  EXPECT_NEAR(Time::time(), gameTime + kFrame, 1e-5) << "the first frame back carries one frame, no catching up";
  EXPECT_EQ(late->starts, 1);
  EXPECT_EQ(busy->updates, updates + 1);
  EXPECT_EQ(busy->ended, (std::vector<std::string>{"realtime", "frame"}))
      << "a realtime wait that fell due during the pause ends at once; the scaled one still has time to run";
  EXPECT_NEAR(mover->transform().position().x, moverX + kFrame, 1e-4);
  EXPECT_NEAR(clock->transform().position().x, clockX + kFrame, 1e-4);
  EXPECT_NEAR(slider->transform().localPosition().x, sliderX + kFrame, 1e-4);
  // With the first frame back this makes 16 frames, about 0.267 s of game time, just past the 0.25
  // s of the scaled wait.
  Frames(15);
  EXPECT_EQ(busy->ended.back(), "scaled");
  EXPECT_LT(faller->transform().position().y, fallerAt.y) << "the body falls again";
}

// Changes made through direct calls during the pause are split here: the destruction is completed
// by the paused frames, while the new time scale shows in the tween only after the return.
TEST_F(PausedWorld, CallsBetweenFramesStillActButWhatTheyStartWaitsForTheReturn) {
  w.SetApplicationPaused(true);
  Time::SetTimeScale(2);  // a paused game may still set its speed
  const float moverX = mover->transform().position().x;
  auto* doomed = w.CreateGameObject("doomed");
  Ref<GameObject> ref(doomed);
  w.Destroy(doomed);
  Frames(10);
  EXPECT_FALSE(ref) << "what was destroyed is still freed";
  EXPECT_EQ(mover->transform().position().x, moverX);
  w.SetApplicationPaused(false);
  Frames(1);
  // The ten paused frames add nothing and the one frame after them counts double: 2 / 60, about
  // 0.033 units.
  EXPECT_NEAR(mover->transform().position().x, moverX + 2 * kFrame, 1e-4);
  // The scale is set through a static call and not on the world, so the test puts normal speed
  // back.
  Time::SetTimeScale(1);
}

}  // namespace
}  // namespace engine
