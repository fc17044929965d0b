// Loop gate and progression on the real scene: the gate's texts, the speed-up, the palette,
// the loop-50 particles and the credit paid per passage.
#include "GameSceneFixture.h"
#include "engine/Rendering.h"
#include "platform/Localisation.h"
#include "game/run/lunderGate.h"

namespace VantorGames::testing {
namespace {

class ProgressionTest : public GameSceneFixture {
 protected:
  // Runs before the scene is loaded, so both values are already stored when the scene starts;
  // setting them later in a test body would be too late for that.
  void BeforeScene() override {
    platform::PlayerPrefs::SetInt("Tutorial", 3);  // no slow-motion messages in the way
    platform::PlayerPrefs::SetInt("Highscore", best);
  }
  // A derived fixture that wants a stored best must assign this before calling the base
  // BeforeScene, which writes it out.
  int best = 0;
};

struct GateCase {
  int best;
  int passes;
  // Indexed by pass - 1, so it needs at least `passes` entries.
  std::vector<std::string> loopTextAfter;  // loopText after each passage
  int highscoreCues;
  // Passes count from 1, so 0 matches none of them.
  int highscoreAtPass;                     // 0: never
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GateCase; failures then name the best instead of dumping bytes.
void PrintTo(const GateCase& c, std::ostream* os) { *os << "best " << c.best; }


class GateTextTest : public ProgressionTest, public ::testing::WithParamInterface<GateCase> {
 protected:
  void BeforeScene() override {
    best = GetParam().best;
    ProgressionTest::BeforeScene();
  }
};

TEST_P(GateTextTest, CounterWordBestSuffixAndHighscoreCue) {
  const GateCase& c = GetParam();
  StartRun();
  for (int pass = 1; pass <= c.passes; ++pass) {
    // The trace keeps cues from earlier passes, so only the difference belongs to this one.
    const int cuesBefore = Cues("highscore");
    PassGate();
    Frame();
    EXPECT_EQ(Texts("loops").back(), std::to_string(pass));
    EXPECT_EQ(Texts("loopText").back(), c.loopTextAfter[static_cast<std::size_t>(pass - 1)]) << "pass " << pass;
    EXPECT_EQ(Cues("highscore") - cuesBefore, pass == c.highscoreAtPass ? 1 : 0) << "pass " << pass;
  }
  EXPECT_EQ(Cues("highscore"), c.highscoreCues);
}

// With a best of 10, pass 10 equals it and gains the suffix, and pass 11 beats it and sounds the
// cue. A best of 2 shows the suffix at pass 2 but expects no cue at pass 3; with no best, neither
// appears.
INSTANTIATE_TEST_SUITE_P(
    Bests, GateTextTest,
    ::testing::Values(
        GateCase{10, 11,
                 {"LOOP", "LOOPS", "LOOPS", "LOOPS", "LOOPS", "LOOPS", "LOOPS", "LOOPS", "LOOPS",
                  "LOOPS - YOUR BEST", "LOOPS"},
                 1, 11},
        GateCase{2, 3, {"LOOP", "LOOPS - YOUR BEST", "LOOPS"}, 0, 0},
        GateCase{0, 2, {"LOOP", "LOOPS"}, 0, 0}));

TEST_F(ProgressionTest, EachLoopSpeedsUpByTheStepAndPaysOneCredit) {
  StartRun();
  const int startBalance = CreditWallet::GetCurrency("credits");
  for (int n = 1; n <= 8; ++n) {
    PassGate();
    // The step adds up rather than compounding: loop 8 expects 1 + 8 * 0.018 = 1.144, where
    // compounding would give about 1.153.
    EXPECT_NEAR(engine::Time::timeScale(), 1 + 0.018f * static_cast<float>(n), 1e-4f) << "loop " << n;
    EXPECT_FLOAT_EQ(gm()._tempTime, engine::Time::timeScale());
    EXPECT_EQ(CreditWallet::GetCurrency("credits"), startBalance + n);
    EXPECT_EQ(gm().creditText->text(), std::to_string(startBalance + n));
  }
  EXPECT_EQ(Cues("1up"), 8);
}

TEST_F(ProgressionTest, PaletteAdvancesEveryFifthLoopAndWraps) {
  // Three colours are few enough for 15 loops to go through them and wrap.
  const std::vector<engine::Color> palette = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  gm().GlowColors = palette;
  StartRun();
  EXPECT_EQ(gm().glowCol, palette[0]);
  // Index is (n / 5) % 3 for loop n: loop 4 gives 0, loop 5 gives 1, loop 10 gives 2, loop 15
  // gives 0 again.
  const int expected[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 0};
  for (int n = 1; n <= 15; ++n) {
    PassGate();
    const engine::Color c = palette[static_cast<std::size_t>(expected[n - 1])];
    EXPECT_EQ(gm().glowCol, c) << "loop " << n;
    EXPECT_EQ(gm().light_1->color(), c);
    EXPECT_EQ(gm().electric->color(), c);
    EXPECT_EQ(gm().Directional->color(), c);
    EXPECT_EQ(gm().Glow->GetComponent<engine::Renderer>()->sharedMaterial()->color(), c);
    EXPECT_EQ(gm().player->hitPatCol, c);
    EXPECT_EQ(gm()._lunderGate->loops->color, c) << "the gate's counter takes the new colour";
  }
  EXPECT_EQ(Cues("colour"), 3 + 1) << "three palette steps, and the start button's cue";
}

TEST_F(ProgressionTest, LoopFiftySwapsTheParticlesOnceAndOnlyInitiateRestoresThem) {
  StartRun();
  // Jumps ahead so that two passages give 49, just below the swap, and then 50.
  gm().loops = 48;
  PassGate();
  EXPECT_TRUE(gm().particles->activeSelf());
  PassGate();
  EXPECT_FALSE(gm().particles->activeSelf());
  EXPECT_TRUE(gm().particles50->activeSelf());
  gm().loops = 98;
  PassGate();
  PassGate();
  EXPECT_FALSE(gm().particles->activeSelf()) << "loop 100 changes nothing more";
  EXPECT_TRUE(gm().particles50->activeSelf());

  gm().StartGame();
  EXPECT_TRUE(gm().particles50->activeSelf()) << "a new run keeps the loop-50 particles";
  gm().Initiate();
  EXPECT_TRUE(gm().particles->activeSelf());
  EXPECT_FALSE(gm().particles50->activeSelf());
}

}  // namespace
}  // namespace VantorGames::testing
