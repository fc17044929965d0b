// The first-start tutorial on the real scene: the message at the trigger after one loop,
// slow motion until it is dismissed, and what a death or finished progress does to it.
#include "GameSceneFixture.h"

namespace VantorGames::testing {
namespace {

class TutorialTest : public GameSceneFixture {
 protected:
  TutorialManager& tm() { return *gm().TutorialManager; }
  // Runs until the runner has passed the tutorial trigger on this lap.
  void ReachTrigger() {
    ASSERT_TRUE(RunUntil([this] { return gm().player->transform().position().z > 8; }, 5));
  }
};

TEST_F(TutorialTest, FirstMessageAfterOneLoopStaysInSlowMotionUntilDismissed) {
  StartRun();
  ReachTrigger();
  EXPECT_FALSE(tm().showing()) << "nothing before the first loop of the first run";
  PassGate();
  ReachTrigger();
  ASSERT_TRUE(tm().showing());
  EXPECT_EQ(Texts("tutorialMessaage").back(), "TAP TO JUMP");
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.6f);
  std::string error;
  ASSERT_TRUE(engine::UI::ClickByName("tutGo", &error)) << error;
  EXPECT_FALSE(tm().showing());
  EXPECT_NEAR(engine::Time::timeScale(), 1.018f, 1e-5f);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Tutorial"), 1);

  PassGate();
  ReachTrigger();
  ASSERT_TRUE(tm().showing());
  EXPECT_EQ(Texts("tutorialMessaage").back(), "DON'T TOUCH THE BLOCKS");
}

TEST_F(TutorialTest, ADeathWhileShownHidesItWithoutStoringProgress) {
  StartRun();
  PassGate();
  ReachTrigger();
  ASSERT_TRUE(tm().showing());
  ASSERT_TRUE(RunUntil([this] { return gm().gameover; }, 30));
  EXPECT_FALSE(tm().showing());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
  EXPECT_EQ(tm().tutorialInt, 1) << "counted as shown for this session";
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Tutorial"), 0) << "but not stored";
}

class FinishedTutorialTest : public TutorialTest {
 protected:
  void BeforeScene() override { platform::PlayerPrefs::SetInt("Tutorial", 2); }
};

TEST_F(FinishedTutorialTest, FinishedProgressOnlyClearsTheText) {
  StartRun();
  PassGate();
  ReachTrigger();
  PassGate();
  ReachTrigger();
  EXPECT_FALSE(tm().showing());
  EXPECT_NEAR(engine::Time::timeScale(), 1 + 2 * 0.018f, 1e-5f);
  EXPECT_EQ(Texts("tutorialMessaage"), std::vector<std::string>{}) << "an empty text is no change";
}

}  // namespace
}  // namespace VantorGames::testing
