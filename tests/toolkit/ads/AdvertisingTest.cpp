// Tests of the advertising service against recording fakes of the mediation and consent
// SDKs: consent paths, set-up, pacing, the rewarded callback, banners and the offer wall.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Trace.h"
#include "engine/World.h"
#include "ostrel/ads/Advertising.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "platform/AdMediation.h"
#include "platform/Clock.h"
#include "platform/Consent.h"
#include "support/LogCapture.h"
#include "support/TraceCapture.h"
#include "AdsTestSupport.h"

namespace {

using Ostrel::ToolkitLibrary::Advertising;
using Ostrel::ToolkitLibrary::ToolkitLibrarySettings;
using adstest::AdConfig;
using adstest::InitialiseAndFlag;
using adstest::MakeSettings;
using Access = Ostrel::ToolkitLibrary::detail::AdvertisingTestAccess;
using platform::ConsentError;
using platform::ConsentStatus;

// The second at which the fake wall clock starts in each test. Pacing tests move the clock to T
// plus an offset, so the offsets read as seconds since the start.
constexpr std::int64_t T = 1'700'000'000;

// --- Fakes --------------------------------------------------------------------------------

class FakeForm : public platform::ConsentForm {
 public:
  int shows = 0;
  platform::ConsentCallback dismissed;
  // Showing returns at once and keeps the callback, so the form counts as open until the test
  // calls dismissed itself.
  void Show(platform::ConsentCallback cb) override { ++shows; dismissed = std::move(cb); }
};

// Holds every callback until the test answers it, as an SDK answering later would.
class FakeConsent : public platform::Consent {
 public:
  int updateRequests = 0;
  // Starts true so that a later check for false proves a request really came and carried false.
  bool lastUnderAgeTag = true;
  bool formAvailable = false;
  ConsentStatus status = ConsentStatus::Unknown;
  bool declined = false;
  std::vector<platform::ConsentCallback> updates;
  std::vector<platform::ConsentFormCallback> loads;
  int formLoads = 0;
  // Every load fails at once, with the frame time it came at recorded.
  bool failEveryLoad = false;
  std::vector<double> loadTimes;

  void RequestConsentInfoUpdate(const platform::ConsentRequestParameters& p, platform::ConsentCallback done) override {
    ++updateRequests;
    lastUnderAgeTag = p.tagForUnderAgeOfConsent;
    updates.push_back(std::move(done));
  }
  bool IsConsentFormAvailable() const override { return formAvailable; }
  ConsentStatus GetConsentStatus() const override { return status; }
  bool UserDeclined() const override { return declined; }
  void LoadConsentForm(platform::ConsentFormCallback done) override {
    ++formLoads;
    // Recorded for loads that fail at once and for those held back, so index i is the time of load
    // i + 1 in either mode.
    loadTimes.push_back(engine::Time::unscaledTime());
    if (failEveryLoad) {
      // Runs the callback inside the call and queues nothing, so AnswerLoad has nothing to answer
      // for such a load.
      done(nullptr, ConsentError{"no form"});
      return;
    }
    loads.push_back(std::move(done));
  }

  void AnswerUpdate(std::optional<ConsentError> error = std::nullopt) {
    ASSERT_FALSE(updates.empty());
    // Oldest request first. The callback is moved out and its slot erased before the call, because
    // it may make a new request, and a push onto the vector while an element of it runs could move
    // that element away.
    auto cb = std::move(updates.front());
    updates.erase(updates.begin());
    cb(error);
  }
  void AnswerLoad(std::shared_ptr<platform::ConsentForm> form, std::optional<ConsentError> error = std::nullopt) {
    ASSERT_FALSE(loads.empty());
    // Same order as in AnswerUpdate: a form callback may ask for another load before it returns,
    // and that one must join the queue behind a slot already gone.
    auto cb = std::move(loads.front());
    loads.erase(loads.begin());
    cb(std::move(form), error);
  }
};

// Records every call as a short line ("showBanner:banner:top").
class FakeMediation : public platform::AdMediation {
 public:
  std::vector<std::string> calls;
  std::map<std::string, bool> available;
  bool availabilityThrows = false;
  platform::InterstitialListener* interstitialListener = nullptr;
  platform::RewardedListener* rewardedListener = nullptr;

  int Count(const std::string& call) const {
    int n = 0;
    // Adds 1 for each exact match, so "showBanner:banner" would not count "showBanner:banner:top";
    // CountPrefix is for that.
    for (auto& c : calls) n += c == call;
    return n;
  }
  int CountPrefix(const std::string& prefix) const {
    int n = 0;
    // rfind with position 0 can match only at the start of the string, which makes this a
    // starts-with test that does not search the rest.
    for (auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  void SetGdprConsent(bool c) override { calls.push_back(std::string("gdpr:") + (c ? "1" : "0")); }
  void SetUserId(const std::string& id) override { calls.push_back("userId:" + id); }
  void Configure(const std::string& key) override { calls.push_back("configure:" + key); }
  void Start() override { calls.push_back("start"); }
  void SetInterstitialListener(platform::InterstitialListener* l) override {
    // The listener is kept as a bare pointer so that tests can play the SDK and raise its events
    // by hand. Clearing it is recorded under a name of its own.
    interstitialListener = l;
    calls.push_back(l ? "interstitialListener" : "interstitialListener:none");
  }
  void RequestInterstitial(const std::string& p) override { calls.push_back("requestInterstitial:" + p); }
  bool IsInterstitialAvailable(const std::string& p) override { return Available(p); }
  void ShowInterstitial(const std::string& p) override { calls.push_back("showInterstitial:" + p); }
  void SetRewardedListener(platform::RewardedListener* l) override {
    rewardedListener = l;
    calls.push_back(l ? "rewardedListener" : "rewardedListener:none");
  }
  void RequestRewarded(const std::string& p) override { calls.push_back("requestRewarded:" + p); }
  bool IsRewardedAvailable(const std::string& p) override { return Available(p); }
  void ShowRewarded(const std::string& p) override { calls.push_back("showRewarded:" + p); }
  void ShowBanner(const std::string& p, const platform::BannerOptions& o) override {
    calls.push_back("showBanner:" + p + (o.position == platform::BannerPosition::Top ? ":top" : ":bottom"));
  }
  void HideBanner(const std::string& p) override { calls.push_back("hideBanner:" + p); }
  void DestroyBanner(const std::string& p) override { calls.push_back("destroyBanner:" + p); }
  void ShowTestSuite() override { calls.push_back("testSuite"); }
  void SetOfferwallUserId(const std::string& id) override { calls.push_back("offerwallUserId:" + id); }
  void StartOfferwall(const std::string& app, const std::string& token, const platform::OfferwallStartOptions& o) override {
    calls.push_back("startOfferwall:" + app + ":" + token + (o.disableAdvertisingId ? ":1" : ":0"));
  }
  void ShowOfferwall() override { calls.push_back("showOfferwall"); }

 private:
  bool Available(const std::string& p) {
    // Hits both ad kinds, as both availability queries come through here. The queries leave no
    // line in calls, so lists of expected calls do not mention them.
    if (availabilityThrows) throw std::runtime_error("SDK not ready");
    // A placement that is not in the map counts as not ready, so an empty map means no ads at all;
    // find avoids adding an entry by asking.
    auto it = available.find(p);
    return it != available.end() && it->second;
  }
};

// --- Fixture ------------------------------------------------------------------------------

class AdvertisingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service is used through static calls, so its state would carry over from one test to the
    // next. It is reset here and again in TearDown, together with the settings.
    Access::Reset();
    Ostrel::ToolkitLibrary::detail::ToolkitSettingsTestAccess::Reset();
    world_ = std::make_unique<engine::World>();
    world_->MakeCurrent();
    runner_ = world_->CreateGameObject("TestRunner")->AddComponent<engine::Component>();
    consent_ = std::make_shared<FakeConsent>();
    mediation_ = std::make_shared<FakeMediation>();
    // Both full-screen placements are ready by default; a test that needs an empty SDK clears the
    // map.
    mediation_->available = {{"is", true}, {"rv", true}};
    platform::InstallConsentSdk(consent_);
    platform::InstallAdMediationSdk(mediation_);
    UseSettings({});
    SetNow(T);
    // The source reads now_ at each call, so SetNow takes effect at once. It holds a pointer to
    // this fixture, which is why TearDown must take it away.
    platform::Clock::SetSource([this] { return std::chrono::system_clock::time_point(std::chrono::seconds(now_)); });
    startedToken_ = Advertising::AdAudioStarting.Add([this] { ++started_; });
    endedToken_ = Advertising::AdAudioEnded.Add([this] { ++ended_; });
  }
  void TearDown() override {
    // The world goes first, so routines still waiting in it end while the clock and the fake SDKs
    // are in place.
    world_.reset();
    platform::Clock::SetSource({});
    platform::InstallConsentSdk(nullptr);
    platform::InstallAdMediationSdk(nullptr);
    Access::Reset();
    Ostrel::ToolkitLibrary::detail::ToolkitSettingsTestAccess::Reset();
  }

  void UseSettings(const AdConfig& c) { ToolkitLibrarySettings::SetSettings(MakeSettings(c)); }
  void SetNow(std::int64_t s) { now_ = s; }
  void Frames(int n) {
    // Sixty steps make one second of engine time, which times the form reloads. The wall clock
    // used for pacing stands still meanwhile; only SetNow moves it.
    for (int i = 0; i < n; ++i) world_->Step(1.f / 60.f);
  }

  // Runs Initialise and answers the consent question: without a form (opt-in true) or
  // with an update error (opt-in false).
  void SettleConsent(bool optIn, std::optional<std::string> userId = "") {
    bool done = false;
    // The routine has to reach its consent request inside StartCoroutine, because the next line
    // answers it without a frame in between and AnswerUpdate asserts that a request is queued.
    runner_->StartCoroutine(InitialiseAndFlag(std::move(userId), &done));
    // The explicit optional gives both branches a common type; nullopt and a bare ConsentError
    // have none.
    consent_->AnswerUpdate(optIn ? std::nullopt : std::optional<ConsentError>(ConsentError{"offline"}));
    Frames(2);
    ASSERT_TRUE(done);
  }

  // Runs Initialise against a consent status that needs the form and answers the update, so
  // the form is asked for; `initialised_` tells when the routine ended.
  void AskWithARequiredForm(bool everyLoadFails = false) {
    // The form's state is set before the update is answered, since the answer is what leads on to
    // the load.
    consent_->formAvailable = true;
    consent_->status = ConsentStatus::Required;
    consent_->failEveryLoad = everyLoadFails;
    // The flag is a member and not a local because the routine may still be waiting when this
    // helper returns, and it writes through the pointer at its end.
    runner_->StartCoroutine(InitialiseAndFlag("", &initialised_));
    consent_->AnswerUpdate();
  }

  // The player consents and closes the shown form: it is loaded again, not shown again,
  // and opt-in follows the answer.
  void ConsentAndClose(const std::shared_ptr<FakeForm>& form) {
    // The new status must be in place before the dismissal, as the reload that follows is judged
    // by it: Obtained opts in, while Required would call for the form again.
    consent_->status = ConsentStatus::Obtained;
    ASSERT_TRUE(form->dismissed);
    const int loads = consent_->formLoads;
    form->dismissed(std::nullopt);
    // The dismissal itself must ask for the reload, with no frame between, or the AnswerLoad below
    // would find an empty queue.
    ASSERT_EQ(consent_->formLoads, loads + 1);
    consent_->AnswerLoad(form);
    // The same form object is handed back, so a second showing would raise its count to 2.
    EXPECT_EQ(form->shows, 1);
    EXPECT_TRUE(Access::OptIn());
  }

  // Registered at configuration; every test that uses it has configured first.
  platform::RewardedListener& Listener() {
    // Throwing makes a test that has not configured yet fail with a clear message, where a null
    // pointer would end the whole run.
    if (!mediation_->rewardedListener) throw std::logic_error("the mediation SDK has no rewarded listener yet");
    return *mediation_->rewardedListener;
  }

  bool initialised_ = false;  // before the world: its routines may write it until the end
  std::unique_ptr<engine::World> world_;
  engine::Component* runner_ = nullptr;
  std::shared_ptr<FakeConsent> consent_;
  std::shared_ptr<FakeMediation> mediation_;
  std::int64_t now_ = T;
  int started_ = 0, ended_ = 0;
  engine::EventToken startedToken_ = 0, endedToken_ = 0;
};

// --- Consent ------------------------------------------------------------------------------

TEST_F(AdvertisingTest, ConsentUpdateFailureEndsInitialiseWithinAFrameWithoutOptIn) {
  lunder_test::LogCapture log;
  bool done = false;
  runner_->StartCoroutine(InitialiseAndFlag("", &done));
  // Ten frames with no answer: the routine has to keep waiting and must not ask a second time.
  Frames(10);
  EXPECT_FALSE(done);
  EXPECT_EQ(consent_->updateRequests, 1);
  EXPECT_FALSE(consent_->lastUnderAgeTag);

  consent_->AnswerUpdate(ConsentError{"Consent service unreachable"});
  Frames(1);
  // Stopped before the service is used further down, so the count of one entry covers the consent
  // failure alone.
  log.Stop();
  EXPECT_TRUE(done);
  // The SDK's own text, without a service prefix, at error level.
  const auto logs = log.Entries();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].message, "Consent service unreachable");
  EXPECT_EQ(logs[0].type, engine::LogType::Error);

  // Asking for availability is enough to configure the SDK, and the consent value must be the
  // first call it gets. An update that failed counts as no consent, hence 0.
  Advertising::RewardedAvailable();
  EXPECT_EQ(mediation_->calls.front(), "gdpr:0");
}

// Each way the question can settle, and the GDPR value the mediation SDK then gets.
struct ConsentCase {
  const char* name;
  bool formAvailable;
  ConsentStatus status;
  bool declined;
  bool expectOptIn;
  int expectShows;
};

// Joins the fixture with a parameter, so each case in the table gets a fresh SetUp and TearDown.
class ConsentPaths : public AdvertisingTest, public ::testing::WithParamInterface<ConsentCase> {};

// Sets the SDK's state, answers the update and, where a form exists, the load. The result is read
// from the first call made to the mediation SDK, not from the service's own state.
TEST_P(ConsentPaths, SettleWithTheRightOptIn) {
  const ConsentCase& c = GetParam();
  consent_->formAvailable = c.formAvailable;
  consent_->status = c.status;
  consent_->declined = c.declined;
  auto form = std::make_shared<FakeForm>();
  bool done = false;
  runner_->StartCoroutine(InitialiseAndFlag("", &done));
  consent_->AnswerUpdate();
  if (c.formAvailable) {
    ASSERT_EQ(consent_->formLoads, 1);
    consent_->AnswerLoad(form);
  } else {
    // Without a form the update's answer settles the question alone, and a load would be wasted.
    EXPECT_EQ(consent_->formLoads, 0);
  }
  Frames(1);
  EXPECT_TRUE(done);
  // The form is made for each case, so a case that never loads it still has a count to check,
  // which stays 0.
  EXPECT_EQ(form->shows, c.expectShows);
  Advertising::RewardedAvailable();
  EXPECT_EQ(mediation_->calls.front(), c.expectOptIn ? "gdpr:1" : "gdpr:0");
}

// Only Required shows the form, and its opt-in stays false because nobody has answered yet.
// Obtained is not enough for consent: with declined set, the same status gives gdpr:0. The names
// become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Advertising, ConsentPaths,
    ::testing::Values(ConsentCase{"NoForm", false, ConsentStatus::Unknown, false, true, 0},
                      ConsentCase{"NotRequired", true, ConsentStatus::NotRequired, false, true, 0},
                      ConsentCase{"AlreadyObtained", true, ConsentStatus::Obtained, false, true, 0},
                      ConsentCase{"ObtainedButRefused", true, ConsentStatus::Obtained, true, false, 0},
                      ConsentCase{"Required", true, ConsentStatus::Required, false, false, 1},
                      ConsentCase{"Undetermined", true, ConsentStatus::Unknown, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The form is still open when Initialise ends, so start-up never waits for the player. Opt-in
// stays false until the form is closed and loaded again.
TEST_F(AdvertisingTest, StartUpGoesOnWhileTheFormIsShownAndTheReloadAfterDismissalSettlesAgain) {
  auto form = std::make_shared<FakeForm>();
  AskWithARequiredForm();
  consent_->AnswerLoad(form);
  Frames(1);
  EXPECT_TRUE(initialised_);
  EXPECT_EQ(form->shows, 1);
  EXPECT_FALSE(Access::OptIn());
  ConsentAndClose(form);
}

TEST_F(AdvertisingTest, ConsentFormThatNeverLoadsSettlesAtOnceAndIsRetriedABoundedNumberOfTimes) {
  lunder_test::LogCapture log;
  AskWithARequiredForm(/*everyLoadFails=*/true);
  // The first failure settles the question: start-up does not wait for the reloads.
  Frames(1);
  EXPECT_TRUE(initialised_);
  EXPECT_TRUE(Access::ConsentReceived());
  EXPECT_FALSE(Access::OptIn());
  EXPECT_EQ(consent_->formLoads, 1);
  // The first failure is not an error yet; one is logged only when the last reload has failed too.
  EXPECT_TRUE(log.Messages(engine::LogType::Error).empty());

  // Bounded: 40 s of frames is well past the last reload (1 + 2 + 4 + 8 = 15 s).
  for (int i = 0; i < 40 * 60 && consent_->formLoads < 1 + Advertising::kConsentFormRetries; ++i) Frames(1);
  log.Stop();
  const auto errors = log.Messages(engine::LogType::Error);
  // Fatal on purpose: the loop below reads the recorded times by index and needs the full set.
  ASSERT_EQ(consent_->formLoads, 1 + Advertising::kConsentFormRetries);
  const double first = consent_->loadTimes[0];
  // Seconds after the first load. The waits double, 1, 2, 4 and 8, so the loads fall at 0, 1, 1 +
  // 2 = 3, 3 + 4 = 7 and 7 + 8 = 15. The tolerance of 0.1 s is six frames, enough for waits that
  // end on a frame boundary.
  const double expected[] = {0, 1, 3, 7, 15};
  for (std::size_t i = 0; i < consent_->loadTimes.size(); ++i)
    EXPECT_NEAR(consent_->loadTimes[i] - first, expected[i], 0.1) << "load " << i;
  // One message for the whole series, with the SDK's reason and the number of reloads in it.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("[Advertising] The consent form could not be loaded (no form); 4 reloads failed"),
            std::string::npos)
      << errors[0];
  EXPECT_FALSE(Access::OptIn());

  // Nothing is left scheduled: no further loads come.
  Frames(120);
  EXPECT_EQ(consent_->formLoads, 1 + Advertising::kConsentFormRetries);
}

TEST_F(AdvertisingTest, ConsentFormThatLoadsOnARetryIsShownAndSettlesFromTheAnswer) {
  auto form = std::make_shared<FakeForm>();
  AskWithARequiredForm();
  // This failure is answered by hand and not through failEveryLoad, so that the next load can
  // succeed.
  consent_->AnswerLoad(nullptr, ConsentError{"offline"});
  Frames(1);
  ASSERT_TRUE(initialised_);
  EXPECT_FALSE(Access::OptIn());

  // The retry comes a second later, loads, and the form is shown over whatever is running.
  for (int i = 0; i < 3 * 60 && consent_->formLoads < 2; ++i) Frames(1);
  // Stops the test here if no retry came within three seconds, as AnswerLoad needs a queued load.
  ASSERT_EQ(consent_->formLoads, 2);
  consent_->AnswerLoad(form);
  EXPECT_EQ(form->shows, 1);
  EXPECT_FALSE(Access::OptIn());
  ConsentAndClose(form);
  // A load that worked ends the retries.
  Frames(20 * 60);
  // Three loads in all: the one that failed, the retry, and the reload after the form was closed.
  // Twenty seconds is longer than the whole 15 s retry series, so a retry left running would show
  // up.
  EXPECT_EQ(consent_->formLoads, 3);
}

TEST_F(AdvertisingTest, InitialiseAfterConfigurationEndsAtOnceAndAsksNothing) {
  SettleConsent(true);
  Advertising::RewardedAvailable();  // configures
  ASSERT_TRUE(Access::Initialised());
  bool done = false;
  runner_->StartCoroutine(InitialiseAndFlag("late", &done));
  Frames(1);
  EXPECT_TRUE(done);
  // The one request is from SettleConsent. The second Initialise neither asks again nor passes its
  // user id on, since configuration is already done.
  EXPECT_EQ(consent_->updateRequests, 1);
  EXPECT_EQ(mediation_->CountPrefix("userId:"), 0);
}

// Settling consent does not configure the SDK, so a second Initialise can still change the user
// id. The SDK then sees the second one alone.
TEST_F(AdvertisingTest, SecondInitialiseBeforeConfigurationAsksAgainAndReplacesTheUserId) {
  SettleConsent(true, "first");
  SettleConsent(true, "second");
  EXPECT_EQ(consent_->updateRequests, 2);
  Advertising::RewardedAvailable();
  EXPECT_EQ(mediation_->Count("userId:second"), 1);
  EXPECT_EQ(mediation_->Count("userId:first"), 0);
}

// --- Set-up -------------------------------------------------------------------------------

TEST_F(AdvertisingTest, FirstOperationAfterConsentConfiguresOnceInOrder) {
  SettleConsent(true, "player-7");
  Advertising::ShowBanner(false);
  Advertising::RewardedAvailable();
  // Consent and user id come before configure, and each listener before its first request, so no
  // early event is lost. The banner comes last although ShowBanner was the call that set this off:
  // configuration runs in full before the operation itself. RewardedAvailable then adds nothing,
  // which shows that configuration runs once.
  const std::vector<std::string> expected = {
      "gdpr:1", "userId:player-7", "configure:app-key", "start",
      "interstitialListener", "requestInterstitial:is", "rewardedListener", "requestRewarded:rv",
      "offerwallUserId:player-7", "startOfferwall:ow-app:ow-token:0", "showBanner:banner:bottom"};
  EXPECT_EQ(mediation_->calls, expected);
  EXPECT_NE(mediation_->interstitialListener, nullptr);
  // The cast makes the two pointers comparable: one object is registered for both kinds of ad, so
  // its events have to be told apart by placement.
  EXPECT_EQ(static_cast<platform::InterstitialListener*>(mediation_->rewardedListener), mediation_->interstitialListener);
  EXPECT_TRUE(Advertising::IsOfferwallAvailable());
}

TEST_F(AdvertisingTest, OperationsBeforeConsentReachTheSdkUnconfiguredAndTheNextOneConfigures) {
  Advertising::ShowBanner(true);
  Advertising::SetUserId("direct");
  // The whole list is compared, so it also shows that no consent value, configure or start went
  // out before the question was settled.
  EXPECT_EQ(mediation_->calls, (std::vector<std::string>{"showBanner:banner:top", "userId:direct"}));
  EXPECT_FALSE(Access::Initialised());
  SettleConsent(true);
  // Hiding a banner is enough to trigger configuration, even though consent settled without any ad
  // being asked for.
  Advertising::HideBanner();
  EXPECT_TRUE(Access::Initialised());
  EXPECT_EQ(mediation_->Count("start"), 1);
}

// An empty id is treated as no id: it is not passed on, and the offer wall, which needs one, stays
// unavailable even with its settings on.
TEST_F(AdvertisingTest, EmptyUserIdPassesNoUserIdAndTheOfferwallNeverStarts) {
  SettleConsent(true, "");
  Advertising::RewardedAvailable();
  EXPECT_FALSE(Advertising::IsOfferwallAvailable());
  EXPECT_EQ(mediation_->CountPrefix("userId:"), 0);
  EXPECT_EQ(mediation_->CountPrefix("startOfferwall"), 0);
}

TEST_F(AdvertisingTest, MissingSettingsReachTheCaller) {
  // Removes the settings SetUp installed, as if the game had never set any. The exception has to
  // come through to the caller and not be swallowed.
  Ostrel::ToolkitLibrary::detail::ToolkitSettingsTestAccess::Reset();
  EXPECT_THROW(Advertising::ShowBanner(true), platform::PluginNotConfiguredException);
  EXPECT_THROW(Advertising::CanShowInterstitial(), platform::PluginNotConfiguredException);
}

// --- Interstitial pacing ------------------------------------------------------------------

struct PacingCase {
  // The configured interval in seconds, which may have a fraction, while the clock counts whole
  // seconds.
  float adTime;
  int lastBlocked;  // seconds after DelayFirstInterstitial
  int firstAllowed;
};

class DelayFirstInterstitialPacing : public AdvertisingTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(DelayFirstInterstitialPacing, WaitsTwiceTheIntervalToTheSecond) {
  const PacingCase& c = GetParam();
  // The other switches keep their defaults, so only the interval differs from the fixture's
  // settings.
  UseSettings({.adTime = c.adTime});
  EXPECT_TRUE(Advertising::CanShowInterstitial());  // the mark starts at 0
  Advertising::DelayFirstInterstitial();
  SetNow(T + c.lastBlocked);
  EXPECT_FALSE(Advertising::CanShowInterstitial());
  SetNow(T + c.firstAllowed);
  EXPECT_TRUE(Advertising::CanShowInterstitial());
}

// Twice 30 is 60, so second 59 is blocked and 60 allowed. Twice 30.5 is 61, so 60 is still
// blocked; rounding before doubling would give 60 or 62 and fail one of the two checks.
INSTANTIATE_TEST_SUITE_P(Advertising, DelayFirstInterstitialPacing,
                         ::testing::Values(PacingCase{30.f, 59, 60}, PacingCase{30.5f, 60, 61}));

TEST_F(AdvertisingTest, ShownInterstitialAndRewardedWithResetRestartTheInterval) {
  SettleConsent(true);
  Advertising::ShowInterstitial();
  EXPECT_EQ(mediation_->Count("showInterstitial:is"), 1);
  EXPECT_EQ(started_, 1);  // raised before the show; the SDK's OnShow adds its own
  // The interval is 30 s from the show at T, so 29 s later is still too early and T + 30 is the
  // first allowed second.
  SetNow(T + 29);
  EXPECT_FALSE(Advertising::CanShowInterstitial());
  Advertising::ShowInterstitial();  // paced out: nothing
  EXPECT_EQ(mediation_->Count("showInterstitial:is"), 1);
  EXPECT_EQ(started_, 1);
  SetNow(T + 30);
  EXPECT_TRUE(Advertising::CanShowInterstitial());

  // The clock goes back to T + 10 for a rewarded ad that must not restart the interval. The mark
  // stays at T, so T + 30 is still allowed.
  SetNow(T + 10);
  Advertising::ShowRewarded([](bool) {}, false);
  SetNow(T + 30);
  EXPECT_TRUE(Advertising::CanShowInterstitial());
  SetNow(T + 10);
  // The same show with the reset on moves the mark to T + 10. T + 39 is then only 29 s later and
  // blocked, and T + 40 is the first allowed second.
  Advertising::ShowRewarded([](bool) {}, true);
  SetNow(T + 39);
  EXPECT_FALSE(Advertising::CanShowInterstitial());
  SetNow(T + 40);
  EXPECT_TRUE(Advertising::CanShowInterstitial());
}

TEST_F(AdvertisingTest, NothingReadyShowsNothing) {
  SettleConsent(true);
  // Configured but with no ad loaded: both shows have to end without a call to the SDK.
  mediation_->available = {};
  Advertising::ShowInterstitial();
  bool called = false;
  Advertising::ShowRewarded([&](bool) { called = true; }, true);
  // An SDK that throws when asked counts as one with nothing ready; the exception must not reach
  // the game.
  mediation_->availabilityThrows = true;
  EXPECT_FALSE(Advertising::InterstitialAvailable());
  EXPECT_FALSE(Advertising::RewardedAvailable());
  Advertising::ShowRewarded([&](bool) { called = true; }, true);
  EXPECT_EQ(mediation_->CountPrefix("showInterstitial"), 0);
  EXPECT_EQ(mediation_->CountPrefix("showRewarded"), 0);
  // Both rewarded calls asked for a reset, but an ad that was not shown must leave the pacing mark
  // where it was.
  EXPECT_EQ(Access::LastAd(), 0);
  // No callback was stored, so a stray completion reports nothing.
  Listener().OnCompletion("rv", true);
  EXPECT_FALSE(called);
  EXPECT_EQ(started_, 0);
}

// --- Remove ads and banners ---------------------------------------------------------------

TEST_F(AdvertisingTest, RemoveAdsStopsBannersAndInterstitialsButNotRewarded) {
  SettleConsent(true);
  Advertising::ShowBanner(true);
  Advertising::RemoveAds();
  EXPECT_EQ(mediation_->Count("destroyBanner:banner"), 1);
  // After RemoveAds the banner and the interstitial are both dropped without an error. The banner
  // count of 1 below is from the call made before the removal.
  Advertising::ShowBanner(true);
  Advertising::ShowInterstitial();
  EXPECT_FALSE(Advertising::CanShowInterstitial());
  EXPECT_EQ(mediation_->Count("showBanner:banner:top"), 1);
  EXPECT_EQ(mediation_->CountPrefix("showInterstitial"), 0);

  Advertising::ShowRewarded([](bool) {}, false);
  Advertising::HideBanner();
  Advertising::DestroyBanner();
  EXPECT_EQ(mediation_->Count("showRewarded:rv"), 1);
  EXPECT_EQ(mediation_->Count("hideBanner:banner"), 1);
  // One from RemoveAds and one from the direct call: hiding and destroying still reach the SDK
  // after ads are removed.
  EXPECT_EQ(mediation_->Count("destroyBanner:banner"), 2);
}

TEST_F(AdvertisingTest, TwoShowBannersRequestOneAndAHideLetsTheNextGoOut) {
  SettleConsent(true);
  Advertising::ShowBanner(true);
  Advertising::ShowBanner(true);
  EXPECT_EQ(mediation_->CountPrefix("showBanner"), 1);
  Advertising::HideBanner();
  // Asks for the other position, so the line recorded shows that this call went out and not a
  // repeat of the first.
  Advertising::ShowBanner(false);
  EXPECT_EQ(mediation_->CountPrefix("showBanner"), 2);
  EXPECT_EQ(mediation_->Count("showBanner:banner:bottom"), 1);
}

TEST_F(AdvertisingTest, BannersOffInTheSettingsReachNothing) {
  // Set before any operation, since the last check depends on the banner calls not triggering
  // configuration either.
  UseSettings({.banners = false});
  SettleConsent(true);
  Advertising::ShowBanner(true);
  Advertising::HideBanner();
  Advertising::RemoveAds();
  EXPECT_EQ(mediation_->CountPrefix("showBanner"), 0);
  EXPECT_EQ(mediation_->CountPrefix("hideBanner"), 0);
  EXPECT_EQ(mediation_->CountPrefix("destroyBanner"), 0);
  EXPECT_FALSE(Access::Initialised());  // nothing asked for the SDK yet
}

// --- Rewarded outcome ---------------------------------------------------------------------

TEST_F(AdvertisingTest, TwoCompletionsCallBackOnceAndALaterShowFailureCallsBackFalse) {
  SettleConsent(true);
  std::vector<bool> results;
  Advertising::ShowRewarded([&](bool r) { results.push_back(r); }, false);
  Listener().OnShow("rv", {});
  Listener().OnCompletion("rv", true);
  // A repeated completion must not pay the reward twice, so results stays at one entry.
  Listener().OnCompletion("rv", true);
  Listener().OnHide("rv");
  EXPECT_EQ(results, (std::vector<bool>{true}));
  EXPECT_EQ(started_, 1);
  // Two completions and one hide each raise the end of the audio, though the reward was reported
  // once. Handlers of that event must bear being called more than once for one show.
  EXPECT_EQ(ended_, 3);

  // A failure that comes after a completion is still reported, so the callback outlives its first
  // result until a new show replaces it.
  Listener().OnShowFailure("rv", {});
  EXPECT_EQ(results, (std::vector<bool>{true, false}));

  // The next show starts afresh with its own callback.
  std::vector<bool> next;
  Advertising::ShowRewarded([&](bool r) { next.push_back(r); }, false);
  Listener().OnCompletion("rv", false);
  EXPECT_EQ(next, (std::vector<bool>{false}));
  // The first callback's list has not grown: the completion went to the second callback alone.
  EXPECT_EQ(results.size(), 2u);
}

TEST_F(AdvertisingTest, AFailingAudioHandlerIsLoggedAndTheRewardStillPaysOut) {
  SettleConsent(true);
  lunder_test::LogCapture log;
  // Added after the fixture's own handler, so ended_ reaching 1 shows that the other handler ran
  // as well as the failing one.
  auto broken = Advertising::AdAudioEnded.Add([] { throw std::runtime_error("no audio device"); });
  std::vector<bool> results;
  Advertising::ShowRewarded([&](bool r) { results.push_back(r); }, false);
  EXPECT_NO_THROW(Listener().OnCompletion("rv", true));
  // The event is a static member, so this handler would go on throwing at later raises if it
  // stayed.
  Advertising::AdAudioEnded.Remove(broken);
  log.Stop();
  EXPECT_EQ(results, (std::vector<bool>{true}));
  EXPECT_EQ(ended_, 1);
  // The failure is logged as an exception and does not stop the reward callback, which is what
  // pays the player.
  EXPECT_EQ(log.Messages(engine::LogType::Exception), (std::vector<std::string>{"Exception: no audio device"}));
}

TEST_F(AdvertisingTest, CompletionForAnotherPlacementOnlyEndsTheAudio) {
  SettleConsent(true);
  std::vector<bool> results;
  Advertising::ShowRewarded([&](bool r) { results.push_back(r); }, false);
  // An event for the interstitial, then two without a placement. None may touch the rewarded
  // callback, but each ends the audio, which makes three.
  Listener().OnCompletion("is", true);
  Listener().OnCompletion(std::nullopt, true);
  Listener().OnShowFailure(std::nullopt, {});
  EXPECT_EQ(ended_, 3);
  EXPECT_TRUE(results.empty());
  // The callback has survived the foreign events and still gets its own result.
  Listener().OnCompletion("rv", false);
  EXPECT_EQ(results, (std::vector<bool>{false}));
}

TEST_F(AdvertisingTest, ShowRewardedWithRewardedOffKeepsTheEarlierCallback) {
  SettleConsent(true);
  std::vector<std::string> calls;
  Advertising::ShowRewarded([&](bool r) { calls.push_back(std::string("first:") + (r ? "1" : "0")); }, false);
  // Switched off while the first ad is still open. The second call is then dropped whole: it shows
  // nothing, does not replace the stored callback and does not move the pacing mark, although it
  // asked for a reset.
  UseSettings({.rewarded = false});
  Advertising::ShowRewarded([&](bool r) { calls.push_back(std::string("second:") + (r ? "1" : "0")); }, true);
  EXPECT_EQ(mediation_->Count("showRewarded:rv"), 1);
  EXPECT_EQ(Access::LastAd(), 0);
  // Switched on again before the completion, so the event is matched against the rewarded
  // placement as usual.
  UseSettings({});
  Listener().OnCompletion("rv", true);
  EXPECT_EQ(calls, (std::vector<std::string>{"first:1"}));
}

TEST_F(AdvertisingTest, ClearAdCallbackForgetsTheCallback) {
  SettleConsent(true);
  bool called = false;
  Advertising::ShowRewarded([&](bool) { called = true; }, false);
  // For a caller that goes away before the ad ends: the completion still arrives but finds nobody
  // to call.
  Advertising::ClearAdCallback();
  Listener().OnCompletion("rv", true);
  EXPECT_FALSE(called);
}

// --- Offer wall and the rest ----------------------------------------------------------------

TEST_F(AdvertisingTest, OfferwallEventsDriveTheAudioEventsOncePerSubscription) {
  SettleConsent(true, "player-7");
  // Asked before configuration, the offer wall starts here and again at configuration:
  // both subscriptions stay, so each offer-wall event arrives twice.
  EXPECT_TRUE(Advertising::IsOfferwallAvailable());
  Advertising::RewardedAvailable();
  EXPECT_EQ(mediation_->CountPrefix("startOfferwall"), 2);
  mediation_->OfferwallShown.Raise();
  mediation_->OfferwallClosed.Raise();
  mediation_->OfferwallShowFailed.Raise("no offers");
  // Two subscriptions times one shown event make 2 starts. Closed and show-failed both end the
  // audio, so two subscriptions times two events make 4 ends.
  EXPECT_EQ(started_, 2);
  EXPECT_EQ(ended_, 4);

  Advertising::ShowOfferwall();
  Advertising::ShowTestSuite();
  EXPECT_EQ(mediation_->Count("showOfferwall"), 1);
  EXPECT_EQ(mediation_->Count("testSuite"), 1);
  // The answer follows the current settings, even though the offer wall has already started.
  UseSettings({.offerwall = false});
  EXPECT_FALSE(Advertising::IsOfferwallAvailable());
}

TEST_F(AdvertisingTest, TraceShowsEachStepOfARewardedShow) {
  // Begins before consent is asked for, so the trace holds the consent steps as well as the show.
  lunder_test::TraceCapture trace;
  SettleConsent(true);
  Advertising::ShowRewarded([](bool) {}, false);
  Listener().OnShow("rv", {});
  Listener().OnCompletion("rv", true);
  Listener().OnHide("rv");
  trace.Stop();

  const auto lines = trace.Events("ad");
  std::vector<std::string> ops;
  for (auto& l : lines) ops.push_back(l["op"]);
  // The two "requested" entries come from configuration, ahead of the show. The positions matter
  // below: index 1 is the consent answer and index 6 the completion.
  const std::vector<std::string> expected = {"request", "consent", "configured", "requested", "requested",
                                             "shown", "completed", "hidden"};
  EXPECT_EQ(ops, expected);
  EXPECT_EQ(lines[6]["rewarded"], true);
  EXPECT_EQ(lines[6]["placement"], "rv");
  EXPECT_EQ(lines[1]["optIn"], true);
}

}  // namespace
