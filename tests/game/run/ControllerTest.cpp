// The controller's start-up, intro and pause handling on the real scene: when the menu
// opens, the intro's sound categories, and a resume during and outside a run.
#include "GameSceneFixture.h"
#include "ostrel/ads/Advertising.h"
#include "game/run/PlayerLunder.h"

namespace VantorGames::testing {
namespace {

// Drives the real scene through start-up, pausing and resuming, and checks the result in two
// places: the live objects, such as the runner and the game clock, and the recorded trace of
// sounds, windows and volumes. Preferences are set in BeforeScene, then a test goes to the menu or
// into a run. Where a test counts events, it clears the trace first if earlier ones would be
// counted too.
class ControllerTest : public GameSceneFixture {
 protected:
  void BeforeScene() override { platform::PlayerPrefs::SetInt("Tutorial", 3); }
  // Gives the game time of the first matching event, or -1 if there is none. Events without a name
  // are passed over.
  double GameTimeOf(const std::string& kind, const std::string& name) {
    for (const Json& e : Events(kind))
      if (e.value("name", "") == name) return e["gt"].get<double>();
    return -1;
  }
  // Keeps the order of the trace, so a test can compare the whole history of a category and not
  // just its last value.
  std::vector<float> VolumesOf(const std::string& category) {
    std::vector<float> out;
    for (const Json& e : Events("volume"))
      if (e["category"] == category) out.push_back(e["value"].get<float>());
    return out;
  }
};

TEST_F(ControllerTest, MenuOpensFiveSecondsAfterTheIntroWhichFollowsTheToolkitStartUp) {
  ReachMenu();
  EXPECT_TRUE(Ostrel::ToolkitLibrary::detail::AdvertisingTestAccess::ConsentReceived());
  const double intro = GameTimeOf("music", "FutureWorld_Loading_Loop");
  // GameTimeOf would return the first event for this window whatever its operation, so the closing
  // is looked up separately.
  const double loadingClosed = [&] {
    for (const Json& e : Events("window"))
      if (e["name"] == "Loading" && e["op"] == "close") return e["gt"].get<double>();
    return -1.0;
  }();
  ASSERT_GE(intro, 0);
  ASSERT_GE(loadingClosed, 0) << "the loading overlay was never hidden";
  EXPECT_LE(loadingClosed, intro);
  // The tolerance is one and a half frames at 60 a second, or 25 ms.
  EXPECT_NEAR(GameTimeOf("window", "MainMenu") - intro, 5.0, 1.5 / 60);
  // Music at 0.7 from start-up; "3D" held at 0.01 through the intro, then full.
  EXPECT_FLOAT_EQ(VolumesOf("music").front(), 0.7f);
  // Comparing the full list also fails on an extra volume change in between.
  EXPECT_EQ(VolumesOf("3D"), (std::vector<float>{0.01f, 1.f}));
  EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::NeverSleep);
}

class SoundOffTest : public ControllerTest {
 protected:
  void BeforeScene() override {
    // Without this call the override would drop the tutorial setting of the base class.
    ControllerTest::BeforeScene();
    platform::PlayerPrefs::SetInt("sfx", 0);
  }
};

TEST_F(SoundOffTest, SoundOffKeepsTheIntroCategoriesOff) {
  ReachMenu();
  // With sound on this category rises to 1 after the intro; here it has to stay at the intro's
  // level.
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("3D"), 0.01f);
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("sfx"), 0.01f);
}

TEST_F(ControllerTest, AResumeDuringARunCountsDownThenRestoresTheSpeed) {
  StartRun();
  PassGate();
  PassGate();
  // Read from the clock after two passages, so the test does not depend on how much each one adds.
  const float reached = engine::Time::timeScale();
  world().SetApplicationPaused(true);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
  Frames(30);
  // From here on the trace holds only the countdown, which the exact text and cue counts below
  // rely on.
  ClearTrace();
  world().SetApplicationPaused(false);
  const float z = gm().player->transform().position().z;
  Frames(30);
  EXPECT_FLOAT_EQ(gm().player->transform().position().z, z) << "the runner waits through the countdown";
  ASSERT_TRUE(RunUntil([this] { return !gm().continueObj->activeSelf(); }, 5));
  EXPECT_EQ(Texts("continueCount"), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(Cues("clock"), 3);
  EXPECT_NEAR(engine::Time::timeScale(), reached, 1e-5f);
  Frames(10);
  EXPECT_GT(gm().player->transform().position().z, z) << "the run goes on";
}

TEST_F(ControllerTest, AResumeInMidJumpHoldsTheRunnerInTheAirThenTheJumpGoesOn) {
  StartRun();
  Frames(30);  // standing on the floor again after the start
  Tap();
  Frames(20);  // rising
  engine::Rigidbody& body = *gm().player->_rigidbody;
  world().SetApplicationPaused(true);
  Frames(10);
  const engine::Vector3 at = gm().player->transform().position();
  // Read while still paused, before the resume takes hold of the runner, to compare with the speed
  // after the countdown.
  const engine::Vector3 velocity = body.velocity();
  world().SetApplicationPaused(false);
  ASSERT_GT(at.y, 0.5f) << "the runner is in the air";
  // 170 frames are about 2.8 s, so the loop ends just before the countdown does and the runner
  // must be held on every pass.
  for (int i = 0; i < 170; ++i) {  // the countdown is 3 s of game time
    Frame();
    const engine::Vector3 now = gm().player->transform().position();
    // Compared exactly, as a tolerance would let a slow drift through.
    ASSERT_EQ(now.y, at.y) << "frame " << i << ": the held runner must not fall";
    ASSERT_EQ(now.z, at.z) << "frame " << i;
  }
  ASSERT_TRUE(RunUntil([this] { return gm()._gamePlaying && !gm().player->Ready; }, 1));
  EXPECT_NEAR(body.velocity().y, velocity.y, 0.25f) << "the jump goes on at the speed it had";
  // Falling below the height of the pause shows that the jump went over its top and is coming
  // down.
  ASSERT_TRUE(RunUntil([&] { return gm().player->transform().position().y < at.y; }, 2));
  EXPECT_TRUE(RunUntil([this] { return gm().player->_grounded; }, 2)) << "and lands";
  EXPECT_FALSE(gm().gameover);
}

TEST_F(ControllerTest, ADeathDuringAResumeCountdownEndsIt) {
  StartRun();
  PassGate();
  world().SetApplicationPaused(true);
  world().SetApplicationPaused(false);
  // 70 frames are about 1.2 s, past the first of the three one-second steps.
  Frames(70);  // showing "2"
  ASSERT_TRUE(gm().continueObj->activeSelf());
  // Drops the clock sounds already made, so the zero expected below covers only what follows the
  // death.
  ClearTrace();
  gm().KillPlayer();  // a block dropped onto the held runner
  EXPECT_FALSE(gm().continueObj->activeSelf()) << "the overlay goes with the countdown";
  EXPECT_FALSE(engine::Tweens::IsTweening(gm().continueRing->gameObject()));
  // Back at its starting value, so the next countdown begins at 3 and not at 2.
  EXPECT_EQ(gm()._conCount, 3);
  EXPECT_FALSE(gm().player->_rigidbody->isKinematic()) << "the dead runner falls";
  // 300 frames are 5 s, well beyond the rest of the countdown, so a step left running would have
  // shown itself.
  Frames(300);
  EXPECT_EQ(Cues("clock"), 0);
  for (const Json& e : Events("music"))
    EXPECT_NE(e["name"], "FutureWorld_PressOn_Loop") << "the dead run must not start again";
  EXPECT_TRUE(gm().player->IsDead);
  EXPECT_FALSE(gm()._gamePlaying);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
  // Either window will do, since the offer may have run out by now.
  EXPECT_TRUE(WindowOpen("Continue") || WindowOpen("GameOver"));
}

TEST_F(ControllerTest, AResumeOutsideARunChangesNothing) {
  ReachMenu();
  world().SetApplicationPaused(true);
  world().SetApplicationPaused(false);
  // 90 frames are 1.5 s, long enough for a countdown started by mistake to be heard.
  Frames(90);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
  EXPECT_EQ(Cues("clock"), 0);
  EXPECT_FALSE(gm().continueObj->activeSelf());
}

}  // namespace
}  // namespace VantorGames::testing
