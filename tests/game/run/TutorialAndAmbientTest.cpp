// The tutorial across launches (what is stored decides what a new start shows), and the
// ambient pieces: the floor light's sweep and buzz, the blinking hint, the best label.
#include <algorithm>
#include "../screens/CompleteFixture.h"
#include "game/run/BestManager.h"
#include "game/run/flash.h"
#include "game/run/floorBright.h"
#include "game/screens/StoreUIManager.h"

namespace VantorGames::testing {
namespace {

class TutorialAcrossLaunchesTest : public CompleteFixture {
 protected:
  void BeforeScene() override {}  // a first start: the tutorial from its beginning
  TutorialManager& tm() { return *gm().TutorialManager; }
  void ReachTrigger() {
    ASSERT_TRUE(RunUntil([this] { return gm().player->transform().position().z > 8; }, 5));
  }
  // Starts a run and plays its first `loops` laps up to the trigger; true when a message showed.
  bool MessageWithinLoops(int loops) {
    StartRun();
    bool shown = false;
    for (int i = 0; i < loops; ++i) {
      PassGate();
      ReachTrigger();
      if (tm().showing()) {
        shown = true;
        Dismiss();
      }
    }
    return shown;
  }
  void Dismiss() {
    std::string error;
    ASSERT_TRUE(engine::UI::ClickByName("tutGo", &error)) << error;
  }
};

TEST_F(TutorialAcrossLaunchesTest, BothMessagesDismissedStoreTwoAndNoLaunchShowsOneAgain) {
  StartRun();
  PassGate();
  ReachTrigger();
  ASSERT_TRUE(tm().showing());
  Dismiss();
  PassGate();
  ReachTrigger();
  ASSERT_TRUE(tm().showing());
  Dismiss();
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Tutorial"), 2);
  PassGate();
  ReachTrigger();
  EXPECT_FALSE(tm().showing());

  Restart();
  EXPECT_FALSE(MessageWithinLoops(3));
  EXPECT_EQ(tm().tutorialInt, 2);
}

TEST_F(TutorialAcrossLaunchesTest, AMessageEndedByADeathComesBackAtTheNextLaunch) {
  StartRun();
  PassGate();
  ReachTrigger();
  ASSERT_TRUE(tm().showing());
  gm().KillPlayer();
  EXPECT_FALSE(tm().showing());
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);

  Restart();
  StartRun();
  PassGate();
  ReachTrigger();
  ASSERT_TRUE(tm().showing());
  EXPECT_EQ(Texts("tutorialMessaage").back(), "TAP TO JUMP");
}

TEST_F(TutorialAcrossLaunchesTest, TheHintUnderTheMessageBlinksWhileItIsShown) {
  StartRun();
  PassGate();
  ReachTrigger();
  ASSERT_TRUE(tm().showing());
  engine::Transform* hintAt = tm().tutorialMessaage->transform().Find("TapHint");
  ASSERT_NE(hintAt, nullptr);
  engine::GameObject* hint = &hintAt->gameObject();
  ASSERT_TRUE(hint->activeInHierarchy());
  const float half = hint->GetComponent<flash>()->speed;
  auto alpha = [&] { return hint->GetComponent<engine::Image>()->color.a; };
  float lowest = 1, highest = 0;
  // Two whole blinks (in game time, slowed to 0.6 by the message).
  const int frames = static_cast<int>(4 * half / 0.6f * 60);
  for (int i = 0; i < frames; ++i) {
    Frame();
    lowest = std::min(lowest, alpha());
    highest = std::max(highest, alpha());
  }
  EXPECT_LT(lowest, 0.1f);
  EXPECT_GT(highest, 0.9f);
  EXPECT_EQ(hint->GetComponent<engine::Image>()->color.r, 1) << "it fades in its own colour";
}

class AmbientTest : public CompleteFixture {
 protected:
  void BeforeScene() override {
    CompleteFixture::BeforeScene();
    platform::PlayerPrefs::SetInt("Highscore", 7);
  }
};

TEST_F(AmbientTest, TheFloorLightSweepsAndBuzzesOnceTheIntroIsOver) {
  engine::GameObject* light = gm().floorLight ? &gm().floorLight->gameObject() : nullptr;
  ASSERT_NE(light, nullptr);
  const float startY = light->transform().localPosition().y;
  ReachMenu();
  int buzzes = 0;
  for (const Json& e : Events("cue"))
    if (e["name"] == "buzz") {
      ++buzzes;
      EXPECT_EQ(e["at"], light->name) << "the buzz is placed at the light";
    }
  EXPECT_EQ(buzzes, 1);
  // Down toward -0.6 within each second, then back at the top to start again.
  float lowest = startY, previous = light->transform().localPosition().y;
  bool restarted = false;
  for (int i = 0; i < 130; ++i) {
    Frame();
    const float y = light->transform().localPosition().y;
    lowest = std::min(lowest, y);
    restarted = restarted || y > previous + 1;
    previous = y;
  }
  EXPECT_LT(lowest, -0.5f);
  EXPECT_GE(lowest, -0.6f - 1e-4f);
  EXPECT_TRUE(restarted);
}

TEST_F(AmbientTest, TheBestLabelShowsAtTheMenuGoesAtTheFirstLoopAndReturnsWithTheStore) {
  ReachMenu();
  Frame();
  BestManager& best = *gm().Best;
  EXPECT_TRUE(best.gameObject().activeSelf());
  EXPECT_EQ(best.bestText->text(), "Best: 7");
  StartRun();
  PassGate();
  EXPECT_FALSE(best.gameObject().activeSelf()) << "hidden at the first loop of a run";

  // Back at the menu, the store hides the label while a department is open.
  gm().KillPlayer();
  ASSERT_TRUE(WaitWindow("Continue", 2));
  ASSERT_TRUE(WaitWindow("GameOver", 6));
  Click("HomeGo");
  ASSERT_TRUE(WaitWindow("MainMenu", 1));
  Frame();
  Click("OpenArmShop_OnClick");
  Click("OpenArmDepartment");
  EXPECT_FALSE(best.gameObject().activeSelf());
  Click("ReturnToShopArm");
  Click("CloseShop_OnClick");
  EXPECT_TRUE(best.gameObject().activeSelf());
}

}  // namespace
}  // namespace VantorGames::testing
