// The advertising service driven through the desktop stand-ins, as the game runs it: every
// consent mode lets start-up go on, and a rewarded advertisement pays as watched, once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "ostrel/ads/Advertising.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "platform/AdMediationStandIn.h"
#include "platform/ConsentStandIn.h"
#include "AdsTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Ostrel::ToolkitLibrary::Advertising;
using Access = Ostrel::ToolkitLibrary::detail::AdvertisingTestAccess;
using platform::AdFill;
using platform::ConsentMode;

class StandInAdvertising : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus counter keeps folders apart, within one run and between runs side by side:
    // the second test of process 4711 gets lunder-ads-e2e-4711-1.
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() / ("lunder-ads-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
    Access::Reset();
    Ostrel::ToolkitLibrary::ToolkitLibrarySettings::SetSettings(adstest::MakeSettings({}));
    world_ = std::make_unique<engine::World>();
    world_->MakeCurrent();
    runner_ = world_->CreateGameObject("TestRunner")->AddComponent<engine::Component>();
    // The handlers capture this fixture, so they must not be raised once it is gone. They are
    // added after Access::Reset, so that the counts start from a reset service.
    Advertising::AdAudioStarting.Add([this] { ++started_; });
    Advertising::AdAudioEnded.Add([this] { ++ended_; });
  }
  void TearDown() override {
    world_.reset();
    platform::InstallConsentSdk(nullptr);
    platform::InstallAdMediationSdk(nullptr);
    Access::Reset();
    Ostrel::ToolkitLibrary::detail::ToolkitSettingsTestAccess::Reset();
    // With an error code remove_all does not throw, so a folder that cannot be deleted does not
    // fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void Install(ConsentMode consent, platform::AdMediationStandInOptions ads = {}) {
    platform::InstallConsentStandIn({consent, dir_.string()});
    platform::InstallAdMediationStandIn(ads);
  }
  void Frames(int n) {
    // Fixed steps of 1/60 second make the run independent of the machine's speed; nothing here
    // sleeps.
    for (int i = 0; i < n; ++i) world_->Step(1.f / 60.f);
  }
  // Adding 0.5 rounds to the nearest frame, so a product just under a whole number loses none: 5.2
  // seconds is 312 frames.
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  bool Click(const std::string& name) {
    std::string error;
    return engine::UI::ClickByName(name, &error);
  }
  // Runs Initialise as the game's start-up does; returns the unscaled seconds it took, or
  // a negative number when it had not ended after `limit` seconds.
  double RunInitialise(double limit = 40) {
    bool done = false;
    // Unscaled time still advances if the time scale is changed or set to zero during start-up.
    const double start = engine::Time::unscaledTime();
    runner_->StartCoroutine(adstest::InitialiseAndFlag("", &done));
    // The default limit of 40 seconds is 2400 frames; the loop stops early once the coroutine sets
    // the flag.
    for (int i = 0; i < static_cast<int>(limit * 60) && !done; ++i) Frames(1);
    return done ? engine::Time::unscaledTime() - start : -1;
  }

  fs::path dir_;
  std::unique_ptr<engine::World> world_;
  engine::Component* runner_ = nullptr;
  int started_ = 0, ended_ = 0;
};

struct ConsentModeCase {
  const char* name;
  ConsentMode mode;
  // Whether the consent window is in the world at the moment Initialise ends.
  bool dialog;
  bool optIn;
  double atLeast, atMost;  // seconds Initialise takes
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in Test a second time.
class EveryConsentMode : public StandInAdvertising, public ::testing::WithParamInterface<ConsentModeCase> {};

TEST_P(EveryConsentMode, LetsStartUpGoOn) {
  const ConsentModeCase& c = GetParam();
  Install(c.mode);
  const double took = RunInitialise();
  ASSERT_GE(took, 0) << "Initialise never ended";
  EXPECT_GE(took, c.atLeast);
  EXPECT_LE(took, c.atMost);
  EXPECT_EQ(Access::OptIn(), c.optIn);
  // For Auto and Required the window is still open here: Initialise has ended without waiting for
  // an answer, and opt-in stays false until one is given.
  EXPECT_EQ(world_->Find("Consent") != nullptr, c.dialog);
}

// The upper bound of 0.2 seconds is 12 frames. Opt-in is true only for NotRequired; a failed
// update or form counts as no consent and shows no window.
INSTANTIATE_TEST_SUITE_P(
    StandIns, EveryConsentMode,
    ::testing::Values(ConsentModeCase{"Auto", ConsentMode::Auto, true, false, 0, 0.2},
                      ConsentModeCase{"NotRequired", ConsentMode::NotRequired, false, true, 0, 0.2},
                      ConsentModeCase{"Required", ConsentMode::Required, true, false, 0, 0.2},
                      ConsentModeCase{"UpdateFails", ConsentMode::UpdateFails, false, false, 0, 0.2},
                      // Settled without consent at the first failure; the reloads come later.
                      ConsentModeCase{"FormFails", ConsentMode::FormFails, false, false, 0, 0.2}),
    [](const auto& info) { return std::string(info.param.name); });

class DialogAnswer : public StandInAdvertising, public ::testing::WithParamInterface<bool> {};

TEST_P(DialogAnswer, SettlesOptInFromTheAnswerAndAsksOnce) {
  const bool consent = GetParam();
  Install(ConsentMode::Auto);
  ASSERT_GE(RunInitialise(), 0);
  ASSERT_TRUE(Click(consent ? "Consent_OnClick" : "NoConsent_OnClick"));
  // A few frames let the answer take effect and the window leave the world before both are
  // checked.
  Frames(5);
  EXPECT_EQ(Access::OptIn(), consent);
  EXPECT_EQ(world_->Find("Consent"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(StandIns, DialogAnswer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Consents" : "Refuses"; });

struct RewardedCase {
  const char* name;
  platform::AdMediationStandInOptions ads;
  double closeAfter;  // < 0: do not click
  // The complete list of expected results: {true} means one call with true, and an empty list
  // means the callback is not called at all.
  std::vector<bool> callbacks;
  bool window;
};

class RewardedThroughTheStandIn : public StandInAdvertising, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedThroughTheStandIn, PaysAsWatchedAndOnlyOnce) {
  const RewardedCase& c = GetParam();
  // NotRequired keeps the consent window out of the way, so start-up leads straight to the
  // advertisement.
  Install(ConsentMode::NotRequired, c.ads);
  ASSERT_GE(RunInitialise(), 0);
  std::vector<bool> results;
  Advertising::ShowRewarded([&](bool r) { results.push_back(r); }, false);
  Frames(1);
  EXPECT_EQ(world_->Find("Advertisement") != nullptr, c.window);
  if (c.closeAfter >= 0) {
    // Time runs from the showing: closing after 5.2 seconds pays, closing after 2.0 does not.
    Seconds(c.closeAfter);
    ASSERT_TRUE(Click("CloseAd_OnClick"));
  }
  // Long enough for the automatic close to happen without a click, and for a second callback to
  // show up in results if one were made.
  Seconds(7);
  EXPECT_EQ(results, c.callbacks);
  EXPECT_EQ(world_->Find("Advertisement"), nullptr);
  // Audio: taken over once when shown; handed back by completion and hide (or the failure).
  if (c.window) {
    EXPECT_EQ(started_, 1);
    // Two ends follow one start, also when the window is closed early, so a listener has to bear
    // an end without a start of its own.
    EXPECT_EQ(ended_, 2);
  } else {
    EXPECT_EQ(started_, 0);
  }
}

// The two failures differ for the caller: NoFill gives no callback, while ShowFails reports false.
// Neither opens a window.
INSTANTIATE_TEST_SUITE_P(
    StandIns, RewardedThroughTheStandIn,
    ::testing::Values(RewardedCase{"WatchedToTheEnd", {}, 5.2, {true}, true},
                      RewardedCase{"ClosedEarly", {}, 2.0, {false}, true},
                      RewardedCase{"AutoClosed", {.autoClose = true}, -1, {true}, true},
                      RewardedCase{"NoFill", {.fill = AdFill::NoFill}, -1, {}, false},
                      RewardedCase{"ShowFails", {.fill = AdFill::ShowFails}, -1, {false}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
