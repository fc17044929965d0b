// The game-over screen on the real scene: its figures, the best line and its blinking, the
// 50-loop congratulation, the tutorial and audio rules of its first frame, the layouts
// following the orientation, and where its buttons lead.
#include "ScreenFixture.h"
#include "engine/Animation.h"
#include "platform/Localisation.h"

namespace VantorGames::testing {
namespace {

using platform::Localisation;

// Brings a run to its end on the real scene and reads the game-over screen back. ReachGameOver is
// the usual way in; tests that need particular figures set them on the running game before killing
// the player, and preferences or a best score are put in place before the screen opens, because it
// shows them from its first frame. Figures appear once per layout, so they are compared in pairs.
// The speed line needs no scene and is tested as a plain function, while the tutorial rule stores
// its preference before the scene is loaded.
class GameOverScreenTest : public ScreenFixture {
 protected:
  // Both layouts show the same thing: the last two values of a text are its two elements.
  std::vector<std::string> LastPair(const std::string& object) {
    std::vector<std::string> all = Texts(object);
    // With fewer than two texts the short list is returned as it is, so the comparison fails with
    // what was found instead of stepping before the beginning.
    if (all.size() < 2) return all;
    return {all.end() - 2, all.end()};
  }
  std::vector<std::string> Twice(const std::string& v) { return {v, v}; }
};

struct VelocityCase {
  int loops;
  const char* shown;
};

class VelocityTest : public ::testing::TestWithParam<VelocityCase> {};

TEST_P(VelocityTest, SpeedLineInSinglePrecisionAndShortestGeneralForm) {
  EXPECT_EQ(GameOverUIManager::VelocityText(GetParam().loops), GetParam().shown);
}

// The cases fit 10 + 1.4 per loop: 7 loops give 10 + 9.8 = 19.8 and 50 give 80. Whole results are
// written without a decimal, and 123 loops have to come out as 182.2 with no rounding residue.
INSTANTIATE_TEST_SUITE_P(Loops, VelocityTest,
                         ::testing::Values(VelocityCase{0, "10 mph"}, VelocityCase{1, "11.4 mph"},
                                           VelocityCase{7, "19.8 mph"}, VelocityCase{50, "80 mph"},
                                           VelocityCase{3, "14.2 mph"}, VelocityCase{123, "182.2 mph"}));

TEST_F(GameOverScreenTest, FiguresOfTheRunInBothLayouts) {
  // Enough to pay for the continue below; with too few, the press would open the shop instead of
  // resuming the run.
  CreditWallet::AddCurrency("credits", 40);
  StartRun();
  gm().loops = 7;
  // The current streak of 4 beats the best of 3, so the statistics have to show 4 even after a
  // continue.
  gm()._currentrun = 4;
  gm().bestrun = 3;
  gm().jumps = 11;
  gm().KillPlayer();
  ASSERT_TRUE(WaitWindow("Continue", 2));
  Click("BuyRetry_OnClick");  // one continue: the statistics say 2
  ASSERT_TRUE(RunUntil([this] { return gm()._gamePlaying; }, 5));
  gm().KillPlayer();
  ASSERT_TRUE(WaitWindow("Continue", 2));
  Click("Quit_OnClick");
  ASSERT_TRUE(WaitWindow("GameOver", 1));
  Frame();
  EXPECT_EQ(LastPair("Loops"), Twice("7"));
  EXPECT_EQ(LastPair("ContinuesStat"), Twice("2"));
  EXPECT_EQ(LastPair("LoopStreakStat"), Twice("4"));
  EXPECT_EQ(LastPair("JumpsStat"), Twice("11"));
  EXPECT_EQ(LastPair("VelocityStat"), Twice("19.8 mph"));
  for (const auto& panel : Over().stats) EXPECT_TRUE(panel->activeSelf());
  for (const auto& back : Over().background) EXPECT_EQ(back->color, gm().glowCol.WithAlpha(0.8f));
}

TEST_F(GameOverScreenTest, ANewBestBlinksThreeTimesAndEndsOpaque) {
  platform::PlayerPrefs::SetInt("Highscore", 4);
  // The scene is already loaded, so the best is set both in the store and in the running game.
  // Five loops then beat 4.
  gm().bestLoops = 4;
  ReachGameOver(5);
  EXPECT_EQ(LastPair("Best"), Twice(Localisation::Get("Highscore")));
  EXPECT_EQ(Cues("highscore"), 1);
  engine::Text& best = *Over().Best[0];
  Frames(27);
  EXPECT_LT(best.color.a, 0.15f) << "half a second in, the line has faded out";
  Frames(30);
  EXPECT_GT(best.color.a, 0.85f);
  // A blink takes about a second, half out and half back. 27 + 30 + 130 frames make 187, just over
  // 3.1 s, which lies past the third.
  Frames(2 * 60 + 10);
  EXPECT_FLOAT_EQ(best.color.a, 1);
  EXPECT_FALSE(engine::Tweens::IsTweening(best.gameObject())) << "three blinks, then it stops";
}

TEST_F(GameOverScreenTest, ARunThatEqualsTheBestShowsTheBestLine) {
  platform::PlayerPrefs::SetInt("Highscore", 6);
  // A tie is not a new best: 6 against 6 gets the ordinary line, without the cue or the blinking.
  gm().bestLoops = 6;
  ReachGameOver(6);
  EXPECT_EQ(LastPair("Best"), Twice(Localisation::Format("Best", 6)));
  EXPECT_EQ(Cues("highscore"), 0);
  EXPECT_FALSE(engine::Tweens::IsTweening(Over().Best[0]->gameObject()));
}

TEST_F(GameOverScreenTest, FiftyLoopsCongratulatesAndCountsTheFinish) {
  ReachGameOver(50);
  EXPECT_EQ(Cues("wobble_alert"), 1);
  EXPECT_EQ(CreditWallet::GetPlayerData("lunder").value_or(0), 1);
  EXPECT_TRUE(Over()._50Beat);
  EXPECT_TRUE(Over().CongratsMessage->activeSelf());
  EXPECT_TRUE(Over().CongratsDarken->activeSelf());
  EXPECT_EQ(Over().CongratsMessage->GetComponent<engine::Image>()->color, gm().glowCol);
  EXPECT_EQ(LastPair("VelocityStat"), Twice("80 mph"));

  Click("CloseCongrats");
  EXPECT_TRUE(Over().CongratsMessage->activeSelf()) << "it closes when its clip has run back";
  ASSERT_TRUE(RunUntil([this] { return !Over().CongratsMessage->activeSelf(); }, 1));
  EXPECT_FALSE(Over().CongratsDarken->activeSelf());

  // A second screen for the same run (as on the way back from options) counts it again.
  uiManager::Instance()->GameOver(false);
  // The first screen is still there, so the wait is for two of them; the count rises again once
  // the new one has come up.
  ASSERT_TRUE(RunUntil([this] { return world().FindObjectsOfType<GameOverUIManager>().size() == 2; }, 1));
  EXPECT_EQ(CreditWallet::GetPlayerData("lunder").value_or(0), 2);
}

TEST_F(GameOverScreenTest, BelowFiftyThereIsNoCongratulation) {
  ReachGameOver(49);
  EXPECT_FALSE(Over().CongratsMessage->activeSelf());
  // Below the mark the counter is not even created, which is a stricter check than a value of 0.
  EXPECT_FALSE(CreditWallet::GetPlayerData("lunder").has_value());
}

struct TutorialCase {
  int credits;
  int tutorial;
  int expected;
};

class TutorialRuleTest : public GameOverScreenTest, public ::testing::WithParamInterface<TutorialCase> {
 protected:
  void BeforeScene() override { platform::PlayerPrefs::SetInt("Tutorial", GetParam().tutorial); }
};

TEST_P(TutorialRuleTest, FiveCreditsMarkTheTutorialDone) {
  CreditWallet::AddCurrency("credits", GetParam().credits);
  ReachGameOver(0);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Tutorial", 0), GetParam().expected);
}

// Five credits raise 0 and 2 to 3; four leave 1 alone. The last case keeps 5, so a value already
// past 3 is not lowered.
INSTANTIATE_TEST_SUITE_P(Rules, TutorialRuleTest,
                         ::testing::Values(TutorialCase{5, 0, 3}, TutorialCase{5, 2, 3}, TutorialCase{4, 1, 1},
                                           TutorialCase{9, 5, 5}));

TEST_F(GameOverScreenTest, AudioPreferencesAreAppliedAndShown) {
  platform::PlayerPrefs::SetInt("music", 0);
  platform::PlayerPrefs::SetInt("sfx", 0);
  ReachGameOver(0);
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("music"), 0.01f);
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("sfx"), 0.01f);
  EXPECT_FLOAT_EQ(AudioCues::CategoryVolume("3D"), 0.01f);
  EXPECT_EQ(Over().musicText->text(), "OFF");
  EXPECT_EQ(Over().fxText->text(), "OFF");
  for (const auto& on : Over().AudioOn) EXPECT_FALSE(on->gameObject().activeSelf());
  for (const auto& off : Over().AudioOff) EXPECT_TRUE(off->gameObject().activeSelf());
  EXPECT_FALSE(Over().darken->activeSelf());
  EXPECT_FALSE(Over().audioWindowObj->gameObject().activeSelf());
}

TEST_F(GameOverScreenTest, LayoutsFollowTheOrientationAndThePulseMovesWithThem) {
  ReachGameOver(3);
  GameOverUIManager& over = Over();
  // Index 0 belongs to the vertical layout and 1 to the horizontal.
  auto pulsing = [&](int i) { return engine::Tweens::IsTweening(over.RatePulse[i]->gameObject()); };
  EXPECT_TRUE(over.Vertical->activeSelf());
  EXPECT_FALSE(over.Horizontal->activeSelf());
  EXPECT_TRUE(pulsing(0));
  EXPECT_FALSE(pulsing(1));

  SetScreen(2400, 1080);
  EXPECT_FALSE(over.Vertical->activeSelf());
  EXPECT_TRUE(over.Horizontal->activeSelf());
  EXPECT_EQ(over.ActiveUI.get(), over.Horizontal.get());
  EXPECT_FALSE(pulsing(0));
  EXPECT_TRUE(pulsing(1));
  EXPECT_TRUE(CanClick("Rerun"));

  SetScreen(1080, 2400);
  EXPECT_TRUE(over.Vertical->activeSelf());
  EXPECT_FALSE(over.Horizontal->activeSelf());
  EXPECT_TRUE(pulsing(0));
  EXPECT_FALSE(pulsing(1));
  // The pulse grows and fades from a fresh start each time it moves.
  Frames(21);
  // 21 frames are 0.35 s, where the pulse is halfway through its fade. The values fit a pulse that
  // began anew at the last turn.
  const engine::Vector3 s = over.RatePulse[0]->transform().localScale();
  EXPECT_NEAR(s.x, 1.25f, 0.05f);
  EXPECT_NEAR(over.RatePulse[0]->gameObject().GetComponent<engine::Image>()->color.a, 0.5f, 0.05f);
}

TEST_F(GameOverScreenTest, TheIntroRevealShowsEveryPieceOfTheActiveLayoutOnce) {
  CrashWithLoops(2);
  // The untouched offer takes about 1 s to come, 3 s to run out and 0.1 s to give way, which fits
  // in 5 s. The wait stops as the window opens, while its pieces are still hidden.
  ASSERT_TRUE(WaitWindow("GameOver", 5));
  GameOverUIManager& over = Over();
  engine::GameObject* rerun = nullptr;
  // The button is inactive at this point, so the search includes inactive children and goes by
  // handler.
  for (engine::Button* b : over.Vertical->GetComponentsInChildren<engine::Button>(true))
    if (b->HasHandler("Rerun")) rerun = &b->gameObject();
  ASSERT_NE(rerun, nullptr);
  EXPECT_FALSE(rerun->activeSelf()) << "hidden for the reveal";
  EXPECT_TRUE(over.background[0]->gameObject().activeSelf()) << "tagged Ignore: never hidden";
  ASSERT_TRUE(RunUntil([&] { return rerun->activeSelf(); }, 2));
  EXPECT_TRUE(RunUntil([&] { return CanClick("Rerun"); }, 2));
  EXPECT_TRUE(RunUntil([&] { return over.RatePulse[0]->gameObject().activeInHierarchy(); }, 2))
      << "the round controls are revealed too";
}

TEST_F(GameOverScreenTest, RerunStartsANewRunAndHomeGoesBackToAPreparedMenu) {
  ReachGameOver(2);
  Click("Rerun");
  EXPECT_EQ(Cues("Vwoom"), 2);  // the menu's start and the rerun
  ASSERT_TRUE(WaitClosed("GameOver", 1));
  EXPECT_TRUE(gm()._gamePlaying);

  gm().KillPlayer();
  ASSERT_TRUE(WaitWindow("Continue", 2));
  Click("Quit_OnClick");
  ASSERT_TRUE(WaitWindow("GameOver", 1));
  gm().loops = 9;
  const int affirms = Cues("affirm1");
  Click("HomeGo");
  // Going home plays the cue twice, counted from a baseline because earlier steps may have played
  // it too.
  EXPECT_EQ(Cues("affirm1"), affirms + 2);
  ASSERT_TRUE(WaitClosed("GameOver", 1));
  ASSERT_TRUE(WaitWindow("MainMenu", 1));
  EXPECT_EQ(gm().loops, 0) << "the arena was prepared again";
  EXPECT_FALSE(gm()._gamePlaying);
}

TEST_F(GameOverScreenTest, TheShopOpensOverTheScreen) {
  ReachGameOver(1);
  Click("OpenShop_OnClick");
  ASSERT_TRUE(WaitWindow("Shop", 1));
  EXPECT_TRUE(WindowOpen("GameOver"));
}

}  // namespace
}  // namespace VantorGames::testing
