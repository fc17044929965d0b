// Tests of the desktop ad-mediation and consent stand-ins: their windows, countdowns,
// forced outcomes, the answer file, and that every notification comes a frame later.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Trace.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "platform/AdMediationStandIn.h"
#include "platform/ConsentStandIn.h"
#include "support/TraceCapture.h"

namespace {

namespace fs = std::filesystem;
using platform::AdFill;
using platform::ConsentMode;
using platform::ConsentStatus;

// "op:name" of each window the trace shows opening or closing, in order.
std::vector<std::string> Windows(const lunder_test::TraceCapture& trace) {
  // Keeps only the operation and the name, so a test can compare the whole sequence with a short
  // list of strings.
  std::vector<std::string> out;
  for (auto& e : trace.Events("window")) out.push_back(e["op"].get<std::string>() + ":" + e["name"].get<std::string>());
  return out;
}

// Writes notifications down as "event:placement" strings in order of arrival. The same object is
// registered for interstitial and rewarded ads, so both kinds land in one list and their relative
// order can be checked.
class Recorder : public platform::RewardedListener {
 public:
  std::vector<std::string> events;
  static std::string P(const platform::PlacementId& p) { return p.value_or("<none>"); }
  void OnShow(const platform::PlacementId& p, const platform::ImpressionData&) override { events.push_back("show:" + P(p)); }
  void OnClick(const platform::PlacementId& p) override { events.push_back("click:" + P(p)); }
  void OnHide(const platform::PlacementId& p) override { events.push_back("hide:" + P(p)); }
  void OnShowFailure(const platform::PlacementId& p, const platform::ImpressionData&) override {
    events.push_back("showFailure:" + P(p));
  }
  void OnAvailable(const platform::PlacementId& p) override { events.push_back("available:" + P(p)); }
  void OnUnavailable(const platform::PlacementId& p) override { events.push_back("unavailable:" + P(p)); }
  void OnRequestStart(const platform::PlacementId& p, const std::string&) override { events.push_back("request:" + P(p)); }
  void OnCompletion(const platform::PlacementId& p, bool rewarded) override {
    events.push_back("completion:" + P(p) + (rewarded ? ":rewarded" : ":unrewarded"));
  }
  // Hands over the list and leaves it empty, so the next check sees only what has arrived since
  // this one.
  std::vector<std::string> Take() { return std::exchange(events, {}); }
};

// Gives each test a folder for the answer file and a world whose frames are stepped by hand, so
// time passes only when the test asks for it.
class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates test programs running side by side, and the counter separates tests
    // within one process, so an answer file cannot leak from one test into another.
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() /
           ("lunder-ads-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(dir_);
    world_ = std::make_unique<engine::World>();
    world_->MakeCurrent();
  }
  void TearDown() override {
    // The sink is cleared before the world is destroyed, so nothing that happens during
    // destruction is sent to it.
    engine::Trace::SetSink({});
    world_.reset();
    // With an error code the removal reports failure instead of throwing, so a leftover folder
    // does not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void Frames(int n) {
    // One step is a sixtieth of a second. Notifications come a frame later, so Frames(1) is how
    // the tests let them arrive.
    for (int i = 0; i < n; ++i) world_->Step(1.f / 60.f);
  }
  // Rounds to whole frames, as 4.9 s gives 294 and 0.2 s gives 12. Plain truncation could lose a
  // frame when the product lands just under a whole number.
  void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60))); }
  // Returns whether the click went through and drops the error text, so a button that cannot be
  // pressed yet simply gives false.
  bool Click(const std::string& name) {
    std::string error;
    return engine::UI::ClickByName(name, &error);
  }
  engine::GameObject* Find(const std::string& name) { return world_->Find(name); }
  // A missing object and an object without text both give "<missing>", so the comparison fails
  // readably instead of following a null pointer.
  std::string TextOf(const std::string& object) {
    engine::GameObject* o = Find(object);
    auto* t = o ? o->GetComponent<engine::Text>() : nullptr;
    return t ? t->text() : "<missing>";
  }

  fs::path dir_;
  std::unique_ptr<engine::World> world_;
};

// --- Names of the command-line choices ---------------------------------------------------

TEST(AdStandInNames, ParseWhatTheyPrintAndNothingElse) {
  // Parsing is checked as the inverse of printing: a value turned into its name and parsed again
  // must come back as itself.
  for (AdFill f : {AdFill::Fill, AdFill::NoFill, AdFill::ShowFails}) EXPECT_EQ(platform::ParseAdFill(platform::AdFillName(f)), f);
  for (ConsentMode m : {ConsentMode::Auto, ConsentMode::NotRequired, ConsentMode::Required, ConsentMode::UpdateFails,
                        ConsentMode::FormFails})
    EXPECT_EQ(platform::ParseConsentMode(platform::ConsentModeName(m)), m);
  EXPECT_EQ(platform::AdFillName(AdFill::NoFill), "no-fill");
  EXPECT_EQ(platform::ConsentModeName(ConsentMode::FormFails), "form-fails");
  // Mostly near misses: a capital letter, a lost hyphen, a trailing space. The names must match
  // exactly, and an empty string is refused too.
  for (const char* bad : {"", "Fill", "nofill", "auto "}) EXPECT_FALSE(platform::ParseAdFill(bad)) << bad;
  for (const char* bad : {"", "Auto", "required2", "none"}) EXPECT_FALSE(platform::ParseConsentMode(bad)) << bad;
}

// --- Consent -------------------------------------------------------------------------------

class ConsentAnswer : public StandInTest, public ::testing::WithParamInterface<bool> {};

// Runs once for consent and once for refusal. Both follow the same path; they differ in the button
// pressed and in what UserDeclined then says.
TEST_P(ConsentAnswer, AutoAsksOnceAndRemembersTheAnswerInItsOwnFile) {
  const bool consent = GetParam();
  auto sdk = platform::MakeConsentStandIn({ConsentMode::Auto, dir_.string()});
  EXPECT_EQ(sdk->GetConsentStatus(), ConsentStatus::Unknown);

  int updates = 0;
  // Adds one only when the callback brings no error, so a failed update would leave the count at 0
  // and stop the test below.
  sdk->RequestConsentInfoUpdate({}, [&](const std::optional<platform::ConsentError>& e) { updates += !e; });
  EXPECT_EQ(updates, 0);  // never inside the call
  Frames(1);
  ASSERT_EQ(updates, 1);
  // With no answer file in the folder, Auto goes from Unknown to Required once the update has
  // arrived.
  EXPECT_EQ(sdk->GetConsentStatus(), ConsentStatus::Required);
  EXPECT_TRUE(sdk->IsConsentFormAvailable());

  std::shared_ptr<platform::ConsentForm> form;
  sdk->LoadConsentForm([&](std::shared_ptr<platform::ConsentForm> f, const std::optional<platform::ConsentError>&) { form = f; });
  Frames(1);
  // The form is shown right after this, so the test has to stop here if none was delivered.
  ASSERT_TRUE(form);
  int dismissals = 0;
  form->Show([&](const std::optional<platform::ConsentError>& e) { dismissals += !e; });
  Frames(1);
  ASSERT_NE(Find("Consent"), nullptr);
  ASSERT_TRUE(Click(consent ? "Consent_OnClick" : "NoConsent_OnClick"));
  Frames(1);
  EXPECT_EQ(dismissals, 1);
  EXPECT_EQ(Find("Consent"), nullptr);
  // Obtained means that the player has answered, not that they agreed: a refusal gives the same
  // status, and only UserDeclined tells the two apart.
  EXPECT_EQ(sdk->GetConsentStatus(), ConsentStatus::Obtained);
  EXPECT_EQ(sdk->UserDeclined(), !consent);
  EXPECT_TRUE(fs::exists(dir_ / std::string(platform::kConsentStandInFile)));

  // The next launch reads the answer back and does not ask again.
  auto next = platform::MakeConsentStandIn({ConsentMode::Auto, dir_.string()});
  next->RequestConsentInfoUpdate({}, [](const auto&) {});
  Frames(1);
  EXPECT_EQ(next->GetConsentStatus(), ConsentStatus::Obtained);
  EXPECT_EQ(next->UserDeclined(), !consent);
}

// Bool() supplies false and true, and the naming function turns them into the test names "Refuses"
// and "Consents".
INSTANTIATE_TEST_SUITE_P(Consent, ConsentAnswer, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Consents" : "Refuses"; });

// One row is a starting state and the outcome expected from it. formLoads is looked at only when
// formAvailable is true, because the test ends early otherwise.
struct ModeCase {
  const char* name;
  ConsentMode mode;
  bool answeredBefore;
  bool updateFails;
  ConsentStatus status;
  bool formAvailable;
  bool formLoads;
};

class ConsentModes : public StandInTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ConsentModes, EachModeForcesItsPath) {
  const ModeCase& c = GetParam();
  if (c.answeredBefore) std::ofstream(dir_ / std::string(platform::kConsentStandInFile)) << R"({"answered":true,"consent":true})";
  auto sdk = platform::MakeConsentStandIn({c.mode, dir_.string()});
  // The outer optional tells whether the callback came at all, the inner one whether it brought an
  // error. A single optional could not separate "not called" from "called without an error".
  std::optional<std::optional<platform::ConsentError>> update;
  sdk->RequestConsentInfoUpdate({}, [&](const std::optional<platform::ConsentError>& e) { update = e; });
  Frames(1);
  ASSERT_TRUE(update.has_value());
  // Asks the inner optional, since the outer one was asserted just above: true here means that the
  // update reported an error.
  EXPECT_EQ(update->has_value(), c.updateFails);
  EXPECT_EQ(sdk->GetConsentStatus(), c.status);
  EXPECT_EQ(sdk->IsConsentFormAvailable(), c.formAvailable);
  if (!c.formAvailable) return;

  // All three start false, so a callback that does not come stops at the assertion below instead
  // of passing for a failed load.
  bool called = false, gotForm = false, gotError = false;
  sdk->LoadConsentForm([&](std::shared_ptr<platform::ConsentForm> f, const std::optional<platform::ConsentError>& e) {
    called = true;
    gotForm = f != nullptr;
    gotError = e.has_value();
  });
  Frames(1);
  ASSERT_TRUE(called);
  // Form and error exclude each other: a load delivers a form and no error, or an error and no
  // form.
  EXPECT_EQ(gotForm, c.formLoads);
  EXPECT_EQ(gotError, !c.formLoads);
}

// The two rows with an earlier answer show the difference between the modes: Required asks
// regardless, while Auto accepts the answer yet still offers the form. A failed update leaves the
// status Unknown with no form, and FormFails offers a form that then does not load.
INSTANTIATE_TEST_SUITE_P(
    Consent, ConsentModes,
    ::testing::Values(ModeCase{"NotRequired", ConsentMode::NotRequired, false, false, ConsentStatus::NotRequired, false, false},
                      ModeCase{"RequiredAsksDespiteAnAnswer", ConsentMode::Required, true, false, ConsentStatus::Required, true, true},
                      ModeCase{"AutoWithAnAnswer", ConsentMode::Auto, true, false, ConsentStatus::Obtained, true, true},
                      ModeCase{"UpdateFails", ConsentMode::UpdateFails, false, true, ConsentStatus::Unknown, false, false},
                      ModeCase{"FormFails", ConsentMode::FormFails, false, false, ConsentStatus::Required, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Callers reload the form on every dismissal, so a dismissal before the player has answered
// would have them ask again every frame while the dialog stays up.
TEST_F(StandInTest, FormShownAgainWhileOnScreenIsDismissedOnlyByTheAnswer) {
  auto sdk = platform::MakeConsentStandIn({ConsentMode::Auto, dir_.string()});
  sdk->RequestConsentInfoUpdate({}, [](const auto&) {});
  Frames(1);
  std::vector<std::shared_ptr<platform::ConsentForm>> forms;
  // Both forms are loaded before either is shown, so the second Show meets a dialog that is
  // already on screen.
  for (int i = 0; i < 2; ++i)
    sdk->LoadConsentForm([&](std::shared_ptr<platform::ConsentForm> f, const auto&) { forms.push_back(f); });
  Frames(1);
  ASSERT_EQ(forms.size(), 2u);

  // Started only now, just before the forms are shown, so that the count below covers the windows
  // they open.
  lunder_test::TraceCapture trace;
  std::vector<std::optional<platform::ConsentError>> dismissals;
  for (auto& form : forms) form->Show([&](const std::optional<platform::ConsentError>& e) { dismissals.push_back(e); });
  // Ten frames leave room for a dismissal that comes a few frames late, not just on the next one.
  Frames(10);
  EXPECT_TRUE(dismissals.empty()) << "dismissed before the player answered";
  EXPECT_EQ(std::ranges::count(Windows(trace), "open:Consent"), 1) << "one dialog on screen";

  // A single click answers both forms: each Show gets its own dismissal, and neither carries an
  // error.
  ASSERT_TRUE(Click("Consent_OnClick"));
  Frames(1);
  ASSERT_EQ(dismissals.size(), 2u);
  for (const auto& e : dismissals) EXPECT_FALSE(e.has_value()) << e->message;
}

TEST_F(StandInTest, UnreadableAnswerFileAsksAgain) {
  // The JSON breaks off inside "true", so it cannot be parsed. The expected result is the same as
  // with no file: the status becomes Required.
  std::ofstream(dir_ / std::string(platform::kConsentStandInFile)) << "{\"answered\":tr";
  auto sdk = platform::MakeConsentStandIn({ConsentMode::Auto, dir_.string()});
  sdk->RequestConsentInfoUpdate({}, [](const auto&) {});
  Frames(1);
  EXPECT_EQ(sdk->GetConsentStatus(), ConsentStatus::Required);
}

// --- Mediation -----------------------------------------------------------------------------

class MediationTest : public StandInTest {
 protected:
  // Brings the mediation to the state most tests need: configured, started and reporting to
  // listener_. The listener is passed as a plain pointer to a fixture member, which outlives the
  // local sdk variable of a test body.
  std::shared_ptr<platform::AdMediation> Started(platform::AdMediationStandInOptions options = {}) {
    auto sdk = platform::MakeAdMediationStandIn(options);
    sdk->Configure("app-key");
    sdk->Start();
    sdk->SetInterstitialListener(&listener_);
    sdk->SetRewardedListener(&listener_);
    return sdk;
  }
  Recorder listener_;
};

// closeAfter counts seconds from the moment the ad is on screen, and must be at least 2 because
// the test has already let two seconds pass by then.
struct RewardedCase {
  const char* name;
  double closeAfter;
  bool rewarded;
};

class RewardedClose : public MediationTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedClose, PaysOnlyWhenWatchedToTheEnd) {
  const RewardedCase& c = GetParam();
  lunder_test::TraceCapture trace;
  auto sdk = Started();
  sdk->RequestRewarded("rv");
  // Availability changes inside the request itself; only the notifications wait for the next
  // frame.
  EXPECT_TRUE(sdk->IsRewardedAvailable("rv"));
  Frames(1);
  EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"request:rv", "available:rv"}));

  sdk->ShowRewarded("rv");
  // Showing uses up the loaded ad at once, before its window has been reported as shown.
  EXPECT_FALSE(sdk->IsRewardedAvailable("rv"));
  Frames(1);
  EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"show:rv"}));
  EXPECT_EQ(TextOf("AdCountdown"), "5");
  Seconds(2);
  EXPECT_EQ(TextOf("AdCountdown"), "3");
  // Waits for the rest: no further frames for 2.0, and 3.2 s or 192 frames for 5.2, which is past
  // the five-second countdown.
  Seconds(c.closeAfter - 2);
  // A rewarded ad can be closed during its countdown, at the cost of the reward.
  ASSERT_TRUE(Click("CloseAd_OnClick"));
  Frames(1);
  const std::string completion = std::string("completion:rv:") + (c.rewarded ? "rewarded" : "unrewarded");
  // The order is part of the check: completion comes before hide, and the request for the next ad
  // follows both.
  EXPECT_EQ(listener_.Take(), (std::vector<std::string>{completion, "hide:rv", "request:rv", "available:rv"}));
  EXPECT_EQ(Find("Advertisement"), nullptr);
  EXPECT_EQ(Windows(trace), (std::vector<std::string>{"open:Advertisement", "close:Advertisement"}));
  // The next one is loaded by itself.
  EXPECT_TRUE(sdk->IsRewardedAvailable("rv"));
}

INSTANTIATE_TEST_SUITE_P(Mediation, RewardedClose,
                         ::testing::Values(RewardedCase{"Early", 2.0, false}, RewardedCase{"AfterTheCountdown", 5.2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediationTest, InterstitialClosesOnlyAfterItsThreeSeconds) {
  auto sdk = Started();
  // Request and show follow each other without a frame between them, so showing relies on the ad
  // being ready at once. The notifications are collected only at the end.
  sdk->RequestInterstitial("is");
  sdk->ShowInterstitial("is");
  Seconds(1);
  // One second in, the close button does not respond. A further 2.1 s bring the total to 3.1, just
  // past the limit.
  EXPECT_FALSE(Click("CloseAd_OnClick"));
  Seconds(2.1);
  ASSERT_TRUE(Click("CloseAd_OnClick"));
  Frames(1);
  // An interstitial has no completion entry; it goes from show to hide and then loads the next
  // one, as a rewarded ad does.
  EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"request:is", "available:is", "show:is", "hide:is",
                                                        "request:is", "available:is"}));
}

TEST_F(MediationTest, AutoCloseEndsEachWindowWhenItsTimeIsUp) {
  auto sdk = Started({.autoClose = true});
  sdk->RequestRewarded("rv");
  sdk->ShowRewarded("rv");
  // The five seconds are approached from both sides: the window is still up at 4.9 and gone after
  // another 0.2. The extra frame lets the closing notifications arrive.
  Seconds(4.9);
  EXPECT_NE(Find("Advertisement"), nullptr);
  Seconds(0.2);
  Frames(1);
  EXPECT_EQ(Find("Advertisement"), nullptr);
  std::vector<std::string> events = listener_.Take();
  // Looks for one entry rather than comparing the whole list. A window that closes by itself at
  // the end counts as watched, so the reward is paid.
  EXPECT_NE(std::find(events.begin(), events.end(), "completion:rv:rewarded"), events.end());

  sdk->RequestInterstitial("is");
  sdk->ShowInterstitial("is");
  Seconds(3.1);
  Frames(1);
  EXPECT_EQ(Find("Advertisement"), nullptr);
  events = listener_.Take();
  EXPECT_NE(std::find(events.begin(), events.end(), "hide:is"), events.end());
}

struct FillCase {
  const char* name;
  AdFill fill;
  bool available;
};

class ForcedFill : public MediationTest, public ::testing::WithParamInterface<FillCase> {};

// The two outcomes end alike, with showFailure and no window, but differ before that: NoFill
// admits that it has no ad, while ShowFails reports one and then cannot show it.
TEST_P(ForcedFill, ShowFailsWithoutAWindow) {
  const FillCase& c = GetParam();
  auto sdk = Started({.fill = c.fill});
  sdk->RequestRewarded("rv");
  EXPECT_EQ(sdk->IsRewardedAvailable("rv"), c.available);
  sdk->ShowRewarded("rv");
  Frames(1);
  EXPECT_EQ(Find("Advertisement"), nullptr);
  // All three arrive in the same frame, in the order they were caused. No new request follows, so
  // a failed show does not load another ad by itself.
  EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"request:rv", c.available ? "available:rv" : "unavailable:rv",
                                                        "showFailure:rv"}));
}

INSTANTIATE_TEST_SUITE_P(Mediation, ForcedFill,
                         ::testing::Values(FillCase{"NoFill", AdFill::NoFill, false},
                                           FillCase{"ShowFails", AdFill::ShowFails, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediationTest, NothingIsReadyBeforeStart) {
  // Made directly rather than through Started, because Configure and Start are the very calls this
  // test leaves out.
  auto sdk = platform::MakeAdMediationStandIn({});
  sdk->SetRewardedListener(&listener_);
  sdk->RequestRewarded("rv");
  EXPECT_FALSE(sdk->IsRewardedAvailable("rv"));
  sdk->ShowRewarded("rv");
  // Before the start a banner request has no visible effect, whereas the rewarded show above is
  // answered with a failure.
  sdk->ShowBanner("b", {});
  Frames(1);
  EXPECT_EQ(Find("Advertisement"), nullptr);
  EXPECT_EQ(Find("Banner"), nullptr);
  EXPECT_EQ(listener_.Take(), (std::vector<std::string>{"request:rv", "unavailable:rv", "showFailure:rv"}));
}

TEST_F(MediationTest, BannerStripSitsAtTheTopOrTheBottom) {
  auto sdk = Started();
  // Gives -1 when there is no banner, a value that neither position uses, so a missing banner
  // fails the comparison with 1 or 0. The anchor is read from the banner's first child, not from
  // the banner object itself.
  auto anchorY = [&] {
    engine::GameObject* banner = Find("Banner");
    if (!banner) return -1.f;
    auto* panel = banner->transform().children().at(0)->gameObject().GetComponent<engine::RectTransform>();
    return panel->anchorMin().y;
  };
  sdk->ShowBanner("b", {platform::BannerPosition::Top});
  // Read without stepping a frame: the banner exists as soon as ShowBanner returns, and hiding it
  // below takes effect just as directly.
  EXPECT_EQ(anchorY(), 1.f);
  sdk->HideBanner("b");
  EXPECT_EQ(Find("Banner"), nullptr);
  sdk->ShowBanner("b", {platform::BannerPosition::Bottom});
  Frames(1);
  EXPECT_EQ(anchorY(), 0.f);
  sdk->DestroyBanner("b");
  Frames(1);
  EXPECT_EQ(Find("Banner"), nullptr);
}

TEST_F(MediationTest, OfferwallReportsShownClosedAndFailedToShow) {
  // This starts the ads only. The offerwall has a start of its own, which is why the first
  // ShowOfferwall below still fails.
  auto sdk = Started();
  std::vector<std::string> events;
  sdk->OfferwallShown.Add([&] { events.push_back("shown"); });
  sdk->OfferwallClosed.Add([&] { events.push_back("closed"); });
  sdk->OfferwallShowFailed.Add([&](const std::string&) { events.push_back("failed"); });
  sdk->ShowOfferwall();  // not started yet
  // This frame delivers the failure before the offerwall is started, so "failed" comes first in
  // the list checked at the end.
  Frames(1);
  sdk->SetOfferwallUserId("player-7");
  sdk->StartOfferwall("ow-app", "ow-token", {});
  sdk->ShowOfferwall();
  Frames(1);
  ASSERT_NE(Find("Offerwall"), nullptr);
  ASSERT_TRUE(Click("CloseOfferwall_OnClick"));
  Frames(1);
  EXPECT_EQ(Find("Offerwall"), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"failed", "shown", "closed"}));
}

TEST_F(MediationTest, TestSuiteListsTheAdUnitsAndWhetherEachIsReady) {
  auto sdk = Started({.fill = AdFill::Fill});
  sdk->RequestInterstitial("is");
  sdk->RequestRewarded("rv");
  sdk->ShowRewarded("rv");  // on screen, so not ready
  // The list opens while the rewarded ad is still up, which is what makes its row read "not ready"
  // next to a ready interstitial.
  sdk->ShowTestSuite();
  Frames(1);
  std::vector<std::string> rows = {TextOf("TestSuiteUnit0"), TextOf("TestSuiteUnit1")};
  EXPECT_EQ(rows, (std::vector<std::string>{"Interstitial is: ready", "Rewarded rv: not ready"}));
  // The key and the started state are the ones set by Started, so this line ties the window to the
  // real configuration.
  EXPECT_EQ(TextOf("TestSuiteApp"), "App key: app-key (started)");
  ASSERT_TRUE(Click("CloseTestSuite_OnClick"));
  Frames(1);
  EXPECT_EQ(Find("TestSuite"), nullptr);
}

}  // namespace
