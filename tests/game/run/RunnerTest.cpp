// The runner on the real track: taps only count while running and grounded, the floor test
// and its grace time, and the arena's promise that every block can be cleared.
#include "GameSceneFixture.h"
#include "game/run/Dropper.h"
#include "game/run/PlayerLunder.h"
#include "game/autoplay/AutoplayBot.h"

namespace VantorGames::testing {
namespace {

class RunnerTest : public GameSceneFixture {
 protected:
  void BeforeScene() override { platform::PlayerPrefs::SetInt("Tutorial", 3); }
  PlayerLunder& runner() { return *gm().player; }
};

TEST_F(RunnerTest, TapsWhileHeldOrAirborneDoNothing) {
  ReachMenu();
  ASSERT_TRUE(runner().Ready);
  Tap();
  Frames(5);
  EXPECT_EQ(Cues("Jump"), 0) << "held at the menu";
  EXPECT_EQ(gm().jumps, 0);

  StartRun();
  Frames(30);
  Tap();
  Frames(5);
  ASSERT_EQ(Cues("Jump"), 1);
  Tap();  // in the air
  Frames(5);
  EXPECT_EQ(Cues("Jump"), 1);
  EXPECT_EQ(gm().jumps, 1);
}

TEST_F(RunnerTest, LandingIsHeardOnceAndLevelRunningNeverLands) {
  StartRun();
  Frames(60);
  EXPECT_EQ(Cues("land"), 0) << "a runner that never left the floor does not land";
  Tap();
  ASSERT_TRUE(RunUntil([this] { return Cues("land") > 0; }, 3));
  EXPECT_TRUE(runner()._grounded);
  Frames(60);
  EXPECT_EQ(Cues("land"), 1);
}

TEST_F(RunnerTest, ADescentWithoutFloorTurnsAirborneAfterTheGraceTime) {
  StartRun();
  Frames(10);
  // Past the end of the track there is nothing to land on.
  engine::Vector3 p = runner().transform().position();
  runner().transform().SetPosition({p.x, p.y, 190});
  float descending = 0;
  while (descending < 0.08f) {
    Frame();
    if (runner()._hold > 0) descending += engine::Time::deltaTime();
  }
  EXPECT_TRUE(runner()._grounded) << "still within the grace time";
  ASSERT_TRUE(RunUntil([this] { return !runner()._grounded; }, 1));
  EXPECT_GT(runner()._hold, runner().HoldTime);
}

// Every block of both layouts down at once; a runner that jumps with perfect timing must
// clear a whole lap, at the first lap's speed and at a speed many loops later.
struct ClearCase {
  int layout;
  float timeScale;
};
void PrintTo(const ClearCase& c, std::ostream* os) { *os << "layout " << c.layout << " at speed " << c.timeScale; }


class ClearableTest : public RunnerTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearableTest, AWellTimedTapClearsEveryBlockAndLandsBeforeTheNext) {
  StartRun();
  Dropper& dropper = *gm().dropper;
  for (int tries = 0; dropper.currentLayout() != GetParam().layout && tries < 64; ++tries) gm().StartGame();
  ASSERT_EQ(dropper.currentLayout(), GetParam().layout);
  for (int i = 0; i < static_cast<int>(dropper._curBlock.size()); ++i) dropper.dropBlock(i);
  Frames(30);

  SetBotJumping(world(), true);
  world().FindObjectOfType<AutoplayBot>()->timingSpread = 0;
  engine::Time::SetTimeScale(GetParam().timeScale);
  gm()._tempTime = GetParam().timeScale;
  const int blocks = static_cast<int>(dropper._curBlock.size());
  ASSERT_TRUE(RunUntil([this] { return gm().loops >= 1 || gm().gameover; }, 60));
  EXPECT_FALSE(gm().gameover) << "the runner hit a block";
  EXPECT_EQ(gm().loops, 1);
  EXPECT_EQ(gm().jumps, blocks) << "one jump a block";
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClearableTest,
                         ::testing::Values(ClearCase{0, 1}, ClearCase{1, 1}, ClearCase{0, 2.5f}, ClearCase{1, 2.5f}));

// The menu opens at 5 s, the intro's camera flight lands at 6 s: a run started at once and a
// tap at once must still rise, land, jump again, and keep the running pose of the arms.
TEST_F(RunnerTest, ARunStartedBeforeTheIntroFlightLandsJumpsAndPosesNormally) {
  StartRun();
  Tap();
  ASSERT_EQ(Cues("Jump"), 1);
  ASSERT_TRUE(RunUntil([this] { return Cues("land") > 0; }, 3)) << "the first jump never came down";
  Frames(10);
  Tap();
  EXPECT_EQ(Cues("Jump"), 2);
  Frames(300);  // past the flight's end and the arms' moves into the running pose
  EXPECT_EQ(runner().Arms->transform().localPosition(), PlayerLunder::kArmsRunning);
}

TEST_F(RunnerTest, ARunnerThatNeverJumpsDiesAtTheFirstBlock) {
  StartRun();
  PassGate();
  const int block0 = static_cast<int>(gm().dropper->_curBlock[0]->transform().position().z);
  ASSERT_TRUE(RunUntil([this] { return gm().gameover; }, 10));
  EXPECT_NEAR(runner().transform().position().z, static_cast<float>(block0), 1.5f);
  EXPECT_TRUE(runner().IsDead);
  EXPECT_TRUE(runner().hitPart->activeSelf());
  EXPECT_EQ(Cues("crash"), 1);
}

TEST_F(RunnerTest, ARunnerThatDiedInTheAirCanJumpInTheNextRun) {
  StartRun();
  PassGate();
  const float block0 = gm().dropper->_curBlock[0]->transform().position().z;
  ASSERT_TRUE(RunUntil([&] { return block0 - runner().transform().position().z < 1.6f; }, 10));
  Tap();  // far too late: the runner leaves the floor and meets the block on the way up
  ASSERT_TRUE(RunUntil([this] { return gm().gameover; }, 2));
  EXPECT_FALSE(runner()._grounded);
  Frames(120);  // the body comes to rest on the floor while the offer is up
  gm().StartGame();
  Frames(5);
  const int jumps = Cues("Jump");
  Tap();
  Frames(2);
  EXPECT_EQ(Cues("Jump"), jumps + 1);
}

}  // namespace
}  // namespace VantorGames::testing
