// Death and continue on the real scene: the runner crashes into a dropped block, the
// continue price follows the paid and advertised continues, a continue restores the speed,
// and the end of a run stores the best scores.
#include "GameSceneFixture.h"
#include "platform/Localisation.h"
#include "game/run/Constants.h"
#include "game/run/PlayerLunder.h"

namespace VantorGames::testing {
namespace {

class DeathAndContinueTest : public GameSceneFixture {
 protected:
  void BeforeScene() override { platform::PlayerPrefs::SetInt("Tutorial", 3); }

  // Passes the gate `n` times, then lets the runner run into the first dropped block.
  void LoopsThenCrash(int n) {
    for (int i = 0; i < n; ++i) PassGate();
    ASSERT_TRUE(RunUntil([this] { return gm().gameover; }, 30)) << "the runner never reached a block";
  }
  void WaitForContinueScreen() {
    ASSERT_TRUE(RunUntil([this] { return WindowOpen("Continue"); }, 3)) << "no continue screen";
  }
  void Click(const char* name) {
    std::string error;
    ASSERT_TRUE(RunUntil([&] { return engine::UI::ClickByName(name, &error); }, 10)) << name << ": " << error;
  }
  // Pays for the continue with credits, or with the advertisement, and waits for the run
  // to go on after the 3-2-1 countdown.
  void ContinueBy(char how) {
    if (how == 'b') {
      Click("BuyRetry_OnClick");
    } else {
      Click("ShowAd");
      Click("Continue_OnClick");
    }
    ASSERT_TRUE(RunUntil([this] { return gm()._gamePlaying; }, 6)) << "the run did not resume";
  }
  std::string Price(int credits) { return platform::Localisation::Format("FormattedCredits", credits); }
};

struct PriceCase {
  std::string continues;     // in order: 'b' bought with credits, 'a' paid by the advertisement
  std::vector<int> prices;   // asked at each death, one more than the continues
  std::vector<bool> withAds; // whether the advertisement was offered at each death
};
void PrintTo(const PriceCase& c, std::ostream* os) { *os << "continues \"" << c.continues << "\""; }


class PriceSequenceTest : public DeathAndContinueTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(PriceSequenceTest, PriceAndOfferFollowTheContinuesUsed) {
  const PriceCase& c = GetParam();
  CreditWallet::AddCurrency("credits", 200);
  StartRun();
  LoopsThenCrash(1);
  for (std::size_t death = 0; death < c.prices.size(); ++death) {
    WaitForContinueScreen();
    Frame();
    EXPECT_EQ(Texts("ContinueCostText").back(), Price(c.prices[death])) << "death " << death + 1;
    EXPECT_EQ(gm().ShowAds, c.withAds[death]) << "death " << death + 1;
    if (death == c.continues.size()) break;
    ContinueBy(c.continues[death]);
    ASSERT_TRUE(RunUntil([this] { return gm().gameover; }, 30));
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, PriceSequenceTest,
                         ::testing::Values(PriceCase{"bb", {5, 10, 15}, {true, true, true}},
                                           PriceCase{"ab", {5, 5, 10}, {true, false, false}},
                                           PriceCase{"ba", {5, 10, 10}, {true, true, false}},
                                           PriceCase{"bab", {5, 10, 10, 15}, {true, true, false, false}}));

TEST_F(DeathAndContinueTest, AContinueResumesAtTheSpeedReachedAndKeepsTheLoops) {
  CreditWallet::AddCurrency("credits", 50);
  StartRun();
  LoopsThenCrash(3);
  const float reached = 1 + 0.018f * 3;
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1) << "a crash returns the speed to 1";
  WaitForContinueScreen();
  Click("BuyRetry_OnClick");
  // During the countdown the runner waits at the lap start at speed 1.
  ASSERT_TRUE(RunUntil([this] { return gm().continueObj->activeSelf(); }, 2));
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
  EXPECT_TRUE(gm().player->IsDead);
  ASSERT_TRUE(RunUntil([this] { return gm()._gamePlaying; }, 5));
  EXPECT_NEAR(engine::Time::timeScale(), reached, 1e-4f);
  EXPECT_EQ(Texts("continueCount"), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(Cues("clock"), 3);
  EXPECT_EQ(gm().loops, 3);
  EXPECT_EQ(gm()._currentrun, 0);
  EXPECT_EQ(gm().continues, 2);
  // Passages after a continue still pay one credit each.
  const int balance = CreditWallet::GetCurrency("credits");
  PassGate();
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), balance + 1);
}

TEST_F(DeathAndContinueTest, StoredScoresForCleanAndContinuedRuns) {
  CreditWallet::AddCurrency("credits", 50);
  // A clean run of 3 loops: both scores stored, the store saved.
  StartRun();
  LoopsThenCrash(3);
  ASSERT_TRUE(RunUntil([this] { return WindowOpen("GameOver"); }, 8));
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Highscore"), 3);
  EXPECT_EQ(platform::PlayerPrefs::GetInt(Constants::BestCleanScorePref), 3);
  EXPECT_EQ(gm().bestLoops, 3);
  EXPECT_EQ(Events("pref-save").size(), 1u);

  // A continued run of 2 + 3 loops beats the best: "Highscore" only, and the streak is
  // the longer stretch, the one that ended with the last death.
  Click("Rerun");
  LoopsThenCrash(2);
  WaitForContinueScreen();
  Click("BuyRetry_OnClick");
  ASSERT_TRUE(RunUntil([this] { return gm()._gamePlaying; }, 6));
  LoopsThenCrash(3);
  ASSERT_TRUE(RunUntil([this] { return WindowOpen("GameOver"); }, 8));
  EXPECT_EQ(gm().bestrun, 3);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Highscore"), 5);
  EXPECT_EQ(platform::PlayerPrefs::GetInt(Constants::BestCleanScorePref), 3);
  EXPECT_EQ(Events("pref-save").size(), 2u);

  // A clean run below both bests changes nothing and saves nothing.
  Click("Rerun");
  LoopsThenCrash(2);
  ASSERT_TRUE(RunUntil([this] { return WindowOpen("GameOver"); }, 8));
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Highscore"), 5);
  EXPECT_EQ(platform::PlayerPrefs::GetInt(Constants::BestCleanScorePref), 3);
  EXPECT_EQ(Events("pref-save").size(), 2u);
}

TEST_F(DeathAndContinueTest, AnUntouchedOfferEndsTheRunOnTime) {
  StartRun();
  LoopsThenCrash(1);
  ASSERT_TRUE(RunUntil([this] { return WindowOpen("GameOver"); }, 8));
  auto at = [&](const std::string& kind, const std::string& key, const std::string& value) {
    for (const Json& e : Events(kind))
      if (e.value(key, "") == value) return e["gt"].get<double>();
    return -1.0;
  };
  const double crash = at("cue", "name", "crash");
  const double recorded = at("pref", "key", "Highscore");
  ASSERT_GE(crash, 0);
  ASSERT_GE(recorded, 0);
  const double frame = 1.5 / 60;
  EXPECT_NEAR(at("window", "name", "Continue") - crash, 1.0, frame);
  EXPECT_NEAR(recorded - crash, 1.0 + 3.0, 2 * frame) << "three countdown steps after the offer";
  EXPECT_NEAR(at("window", "name", "GameOver") - recorded, 0.1, frame);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Highscore"), 1);
}

TEST_F(DeathAndContinueTest, ASecondContactInTheSameDeathIsIgnored) {
  StartRun();
  // Faster than 1 when the runner passes the tutorial trigger on its way to the block.
  LoopsThenCrash(3);
  const int crashes = Cues("crash");
  gm().KillPlayer();
  Frames(3);
  EXPECT_EQ(Cues("crash"), crashes);
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1) << "the tutorial's clean-up brings back no old speed";
  WaitForContinueScreen();
  Frames(3);
  int opened = 0;
  for (const Json& e : Events("window"))
    if (e["name"] == "Continue" && e["op"] == "open") ++opened;
  EXPECT_EQ(opened, 1);
  const double offered = engine::Time::unscaledTime();
  ASSERT_TRUE(RunUntil([this] { return WindowOpen("GameOver"); }, 5));
  EXPECT_NEAR(engine::Time::unscaledTime() - offered, 3.1, 0.1) << "the offer runs its 3 s at speed 1";
  Click("Rerun");
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1) << "and the next run starts at 1";
}

TEST_F(DeathAndContinueTest, CleanScoreModeEndsTheRunWithoutAnOffer) {
  StartRun();
  gm().GameMode = GameMode::CleanScore;
  LoopsThenCrash(1);
  ASSERT_TRUE(RunUntil([this] { return WindowOpen("GameOver"); }, 3));
  for (const Json& e : Events("window")) EXPECT_NE(e["name"], "Continue");
  EXPECT_EQ(gm().GameMode, GameMode::None);
}

}  // namespace
}  // namespace VantorGames::testing
