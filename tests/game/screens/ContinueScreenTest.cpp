// The continue screen on the real scene: the untouched countdown, paying with and without
// enough credits, and the advertisement path with and without its reward.
#include "ScreenFixture.h"
#include "platform/Localisation.h"

namespace VantorGames::testing {
namespace {

// Drives the continue offer from the crash to its ways out: expiry, payment, the shop, an
// advertisement and quitting. A test opens the offer with OpenOffer, advances game time by running
// frames, sixty to the second, and compares the recorded windows, cues and texts with the wallet
// and the game's counters. Cue counts accumulate, so a test that checks for silence takes the
// count first and compares it later. OfferLinesTest stands apart from the shared class because it
// has to set ShowAds between the start of the run and the crash.
class ContinueScreenTest : public ScreenFixture {
 protected:
  void OpenOffer(int credits = 0) {
    // The wallet is filled before the crash, so the balance is in place when the offer is built. A
    // failed assertion further down leaves only this helper, and the test body carries on.
    if (credits) CreditWallet::AddCurrency("credits", credits);
    CrashWithLoops(2);
    ASSERT_TRUE(WaitWindow("Continue", 2));
  }
  std::vector<std::string> Countdown() { return Texts("CountdownText"); }
};

TEST_F(ContinueScreenTest, UntouchedItEndsTheRunAfterThreeSecondsWithThreeBeeps) {
  OpenOffer();
  EXPECT_NEAR(GameTimeOfWindow("Continue") - crashedAt_, 1.0, 1.5 / 60) << "the offer comes 1 s after the crash";
  ASSERT_TRUE(WaitClosed("Continue", 5));
  const double closed = GameTimeOfWindow("Continue", "close");
  // Four frames of slack, about 0.067 s, leave each of the three one-second steps room to end on
  // the frame after it is due.
  EXPECT_NEAR(closed - GameTimeOfWindow("Continue"), 3.0, 4.0 / 60);
  EXPECT_EQ(Cues("beep_1"), 3);
  EXPECT_EQ(Countdown(), (std::vector<std::string>{"3", "2", "1"}));
  ASSERT_TRUE(WaitWindow("GameOver", 1));
  EXPECT_NEAR(GameTimeOfWindow("GameOver") - closed, 0.1, 1.5 / 60);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Highscore", 0), 2) << "the run was recorded";
}

TEST_F(ContinueScreenTest, TheRingEmptiesOverEachSecond) {
  OpenOffer();
  engine::Image& ring = *Offer().CountdownImage;
  // The frames add up: 30 are half of the first second, 58 leave about 0.03 of the ring, and 62
  // lie two frames into the next second, where it is nearly full again.
  Frames(30);
  EXPECT_NEAR(ring.fillAmount(), 0.5f, 0.05f);
  Frames(28);
  EXPECT_LT(ring.fillAmount(), 0.1f);
  Frames(4);
  EXPECT_GT(ring.fillAmount(), 0.9f) << "the next second starts full";
}

TEST_F(ContinueScreenTest, PayingWithEnoughCreditsContinuesTheRun) {
  OpenOffer(12);
  EXPECT_EQ(Texts("ContinueCostText").back(), platform::Localisation::Format("FormattedCredits", 5));
  Click("BuyRetry_OnClick");
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 7);
  ASSERT_TRUE(WaitClosed("Continue", 1));
  EXPECT_EQ(gm().continues, 2);
  EXPECT_TRUE(RunUntil([this] { return gm()._gamePlaying; }, 5)) << "the run resumes after its countdown";
  EXPECT_FALSE(WindowOpen("GameOver"));
}

TEST_F(ContinueScreenTest, TooFewCreditsOpensTheShopAndTheCountdownRestartsAtThreeOnReturn) {
  OpenOffer(3);
  Frames(70);  // into "2"
  Click("BuyRetry_OnClick");
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 3) << "nothing is spent";
  ASSERT_TRUE(WaitWindow("Shop", 1));
  EXPECT_FALSE(Offer().ContinueHolder->activeSelf());
  const int beeps = Cues("beep_1");
  // Five seconds outlast the whole three-second countdown, so one left running would have beeped
  // again and closed the offer.
  Frames(5 * 60);
  EXPECT_EQ(Cues("beep_1"), beeps) << "the countdown is stopped while the shop is open";
  EXPECT_TRUE(WindowOpen("Continue"));

  // Earning credits in the shop, then closing it: the offer returns at 3 with the same cost.
  CreditWallet::AddCurrency("credits", 2);
  Click("CloseShop");
  EXPECT_TRUE(WindowOpen("Shop")) << "the shop closes only when its clip has run back";
  ASSERT_TRUE(WaitClosed("Shop", 2));
  Frame();
  EXPECT_TRUE(Offer().ContinueHolder->activeSelf());
  EXPECT_EQ(Countdown().back(), "3");
  EXPECT_EQ(Offer()._continueCost, 5);
  // The balance is now 3 + 2 = 5, exactly the cost: equality is enough to pay, and it leaves 0.
  Click("BuyRetry_OnClick");
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 0);
  EXPECT_TRUE(WaitClosed("Continue", 1));
  EXPECT_EQ(gm().continues, 2);
}

TEST_F(ContinueScreenTest, AnAdvertisementWithoutRewardResumesTheCountdownAtTheNextNumber) {
  OpenOffer();
  Frames(70);  // "2" is showing
  ASSERT_EQ(Countdown().back(), "2");
  Click("ShowAd");
  ASSERT_TRUE(WaitWindow("Advertisement", 2));
  Frames(60);
  EXPECT_EQ(Countdown().back(), "2") << "stopped while the advertisement plays";
  const int beeps = Cues("beep_1");
  Click("CloseAd_OnClick");  // closed early: no reward
  ASSERT_TRUE(RunUntil([&] { return Cues("beep_1") > beeps; }, 1)) << "the countdown did not resume";
  EXPECT_EQ(Countdown().back(), "1");
  // The field runs one ahead of the label: with "1" on display no further number is left.
  EXPECT_EQ(Offer()._countdown, 0);
  EXPECT_TRUE(gm().ShowAds);
  EXPECT_TRUE(WaitWindow("GameOver", 3)) << "the run ends when the second of 1 has passed";
}

TEST_F(ContinueScreenTest, ARewardedAdvertisementOffersTheContinueWithoutPaying) {
  // Eight credits would cover the cost of 5, so the unchanged balance at the end shows that the
  // rewarded continue is free.
  OpenOffer(8);
  Click("ShowAd");
  ASSERT_TRUE(WaitWindow("Advertisement", 2));
  // The fixture's stand-in closes itself with the reward when its countdown ends.
  ASSERT_TRUE(RunUntil([this] { return Offer().PostAdHolder->activeSelf(); }, 8));
  EXPECT_FALSE(gm().ShowAds);
  EXPECT_FALSE(Offer().ContinueHolder->activeSelf());
  const int beeps = Cues("beep_1");
  Frames(4 * 60);
  EXPECT_EQ(Cues("beep_1"), beeps) << "no countdown on the post-advertisement window";
  EXPECT_TRUE(WindowOpen("Continue"));
  Click("Continue_OnClick");
  EXPECT_EQ(Cues("continue"), 1);
  EXPECT_TRUE(WaitClosed("Continue", 1));
  EXPECT_EQ(CreditWallet::GetCurrency("credits"), 8);
  EXPECT_EQ(gm().continues, 2);
}

// Quitting by the corner button, or by Escape (the window's cancel button).
class QuitTest : public ContinueScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QuitTest, QuitEndsTheRunAtOnce) {
  OpenOffer();
  if (GetParam()) {
    Click("Quit_OnClick");
  } else {
    engine::InputFeed::SetKey(engine::KeyCode::Escape, true);
    Frame();
    engine::InputFeed::SetKey(engine::KeyCode::Escape, false);
  }
  ASSERT_TRUE(WaitClosed("Continue", 1));
  // One beep belongs to the "3" alone, so the window was closed by the quit and not by running
  // out, which takes three.
  EXPECT_EQ(Cues("beep_1"), 1);
  EXPECT_TRUE(WaitWindow("GameOver", 1));
}

INSTANTIATE_TEST_SUITE_P(ByButtonOrEscape, QuitTest, ::testing::Bool());

// The remaining-credits line and the advertisement button are each other's alternative.
class OfferLinesTest : public ScreenFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(OfferLinesTest, AdvertisementButtonOrRemainingCredits) {
  const bool withAds = GetParam();
  CreditWallet::AddCurrency("credits", 4);
  StartRun();
  gm().ShowAds = withAds;
  gm().KillPlayer();
  ASSERT_TRUE(WaitWindow("Continue", 2));
  EXPECT_EQ(Offer().AdObj->activeSelf(), withAds);
  EXPECT_EQ(Offer().CreditsRemainingObj->activeSelf(), !withAds);
  EXPECT_EQ(CanClick("ShowAd"), withAds);
  // The line's text is filled in either case; only its object is switched off when advertisements
  // are offered.
  EXPECT_EQ(Texts("CreditsRemaining").back(), platform::Localisation::Format("CreditsRemaining", 4));
  // The window takes the arena's colour.
  EXPECT_EQ(Offer().ContinueWindow->color, gm().glowCol);
  EXPECT_FALSE(Offer().BackerButton->activeSelf());
  EXPECT_FALSE(Offer().PostAdHolder->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Offers, OfferLinesTest, ::testing::Bool());

}  // namespace
}  // namespace VantorGames::testing
