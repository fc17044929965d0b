// Advertising through the real game, end to end: every consent path and ad-filling mode of
// the desktop stand-ins lets the start-up reach its menu, and a rewarded advertisement
// watched to the end pays for its continue or its credits exactly once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "GameRun.h"
#include "support/LoopbackServer.h"
#include "TraceMatch.h"

namespace apptest {
namespace {

using lunder_test::RefusingPort;
using nlohmann::json;

// The web services are pointed at a port that refuses connections, so these runs never
// depend on what else listens on this machine.
struct Offline {
  RefusingPort port;
  std::string settings;
  explicit Offline(const std::string& dir) : settings(WriteSettingsForPort(dir, port.port(), "integration-ads-key")) {}
};

bool IsInitialiserError(const json& e) { return e["message"].get<std::string>().rfind("[Initialiser] ", 0) == 0; }

// The last consent settlement before the menu opened.
json SettledConsent(const GameRun& run) {
  json last;
  const long menu = run.IndexOf({{"ev", "window"}, {"op", "open"}, {"name", "MainMenu"}});
  for (long i = 0; i < static_cast<long>(run.trace.size()) && (menu < 0 || i < menu); ++i)
    if (FieldsMatch({{"ev", "ad"}, {"op", "consent"}}, run.trace[static_cast<std::size_t>(i)]))
      last = run.trace[static_cast<std::size_t>(i)];
  return last;
}

// ---------------------------------------------------------------------------------------
// Start-up with every consent path and every filling mode
// ---------------------------------------------------------------------------------------

struct ConsentPath {
  const char* mode;
  const char* answer;      // the dialog's button the player presses; null: no dialog
  bool optIn;              // how consent is settled before the menu
  const char* failedStep;  // the failure the path reports; null: none
  std::size_t failures;    // how many times
  int afterMenu;           // seconds the run goes on past the menu, for failures still to come
};

const ConsentPath kConsentPaths[] = {
    {"auto", "Consent_OnClick", true, nullptr, 0, 0},
    {"not-required", nullptr, true, nullptr, 0, 0},
    {"required", "NoConsent_OnClick", false, nullptr, 0, 0},
    {"update-fails", nullptr, false, "consent-update", 1, 0},
    // Settled at the first failure; five loads in 15 s, then it gives up.
    {"form-fails", nullptr, false, "consent-form", 5, 11},
};

// Test names and messages show the mode, not the bytes.
void PrintTo(const ConsentPath& p, std::ostream* os) { *os << p.mode; }

class StartUpWithAdvertising : public testing::TestWithParam<std::tuple<ConsentPath, std::string>> {};

TEST_P(StartUpWithAdvertising, ReachesTheMenu) {
  const auto& [path, ads] = GetParam();
  const std::string dir = FreshDir(std::string("ads-startup-") + path.mode + "-" + ads);
  Offline offline(dir);
  std::string script;
  if (path.answer) script += std::string("until window Consent 10\nclick ") + path.answer + "\n";
  script += "until window MainMenu 60\n";
  if (path.afterMenu > 0) script += "wait " + std::to_string(path.afterMenu) + "\n";
  script += "quit\n";

  const GameRun run = RunGame(dir, dir + "/data", script,
                              {"--settings", offline.settings, "--consent", path.mode, "--ads", ads}, 60);
  ASSERT_EQ(run.process.exitCode, 0) << run.Describe();
  ASSERT_GT(run.MenuAt(), 0) << run.Describe();
  // Whatever the consent step does, the menu opens when the 5 s intro ends.
  EXPECT_LT(run.MenuAt(), 5.6) << run.Describe();

  const json shown{{"ev", "window"}, {"op", "open"}, {"name", "Consent"}};
  EXPECT_EQ(run.Count(shown), path.answer ? 1u : 0u) << run.Describe();
  if (path.answer) {
    const bool consented = std::string(path.answer) == "Consent_OnClick";
    EXPECT_EQ(run.Count({{"ev", "ad"}, {"op", "answered"}, {"consent", consented}}), 1u) << run.Describe();
    EXPECT_EQ(run.Count({{"ev", "window"}, {"op", "close"}, {"name", "Consent"}}), 1u);
  }
  const json settled = SettledConsent(run);
  ASSERT_TRUE(settled.is_object()) << "consent never settled before the menu\n" << run.Describe();
  EXPECT_EQ(settled["optIn"], path.optIn) << settled.dump();

  if (path.failedStep) {
    EXPECT_EQ(run.Count({{"ev", "ad"}, {"op", "failed"}, {"step", path.failedStep}}), path.failures) << run.Describe();
  }
  EXPECT_EQ(run.Count({{"ev", "ad"}, {"op", "failed"}}), path.failures) << run.Describe();
  // A failed consent path says why in the log, once; nothing else goes wrong.
  std::size_t otherErrors = 0;
  for (const json& e : run.Errors()) otherErrors += IsInitialiserError(e) ? 0 : 1;
  EXPECT_EQ(otherErrors, path.failedStep ? 1u : 0u) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(ConsentAndAds, StartUpWithAdvertising,
                         testing::Combine(testing::ValuesIn(kConsentPaths),
                                          testing::Values<std::string>("fill", "no-fill", "show-fails")),
                         [](const auto& info) {
                           std::string id = std::string(std::get<0>(info.param).mode) + "_" + std::get<1>(info.param);
                           for (char& c : id)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return id;
                         });

TEST(ConsentAtStartUp, AnAnswerGivenOnceIsNotAskedForAgain) {
  const std::string dir = FreshDir("ads-consent-kept");
  Offline offline(dir);
  const std::string data = dir + "/data";
  const std::vector<std::string> flags{"--settings", offline.settings, "--consent", "auto"};

  const GameRun first = RunGame(FreshDir("ads-consent-kept-1"), data,
                                "until window Consent 10\nclick NoConsent_OnClick\nuntil window MainMenu 60\nquit\n", flags);
  ASSERT_EQ(first.process.exitCode, 0) << first.Describe();

  const GameRun second = RunGame(FreshDir("ads-consent-kept-2"), data, "until window MainMenu 60\nquit\n", flags);
  ASSERT_EQ(second.process.exitCode, 0) << second.Describe();
  ASSERT_GT(second.MenuAt(), 0) << second.Describe();
  EXPECT_EQ(second.Count({{"ev", "window"}, {"op", "open"}, {"name", "Consent"}}), 0u) << second.Describe();
  // The refusal stands: answered, so no question, and still no personalisation.
  const json settled = SettledConsent(second);
  ASSERT_TRUE(settled.is_object()) << second.Describe();
  EXPECT_EQ(settled["optIn"], false) << settled.dump();
}

// ---------------------------------------------------------------------------------------
// Rewarded advertisements
// ---------------------------------------------------------------------------------------

// A first run that never jumps crashes in its second lap; the offer follows.
const char* const kToTheOffer = "until window MainMenu 30\nclick Start_OnClick\nuntil window Continue 120\n";

TEST(RewardedAdvertisement, WatchedToTheEndPaysTheContinueOnce) {
  const std::string dir = FreshDir("ads-rewarded-continue");
  Offline offline(dir);
  const std::string script = std::string(kToTheOffer) +
                             "click ShowAd\n"
                             "until window Advertisement 3\n"
                             "wait 5.5\n"            // past the advertisement's countdown
                             "click CloseAd_OnClick\n"
                             "until window Advertisement 3\n"
                             "wait 0.2\n"
                             "click Continue_OnClick\n"
                             "until window Continue 2\n"    // the offer closes
                             "until window Continue 120\n"  // the resumed run crashes again
                             "click Quit_OnClick\n"
                             "until window GameOver 5\n"
                             "wait 0.5\n"
                             "quit\n";
  const GameRun run = RunGame(dir, dir + "/data", script,
                              {"--settings", offline.settings, "--consent", "not-required", "--ads", "fill", "--lang", "en"});
  ASSERT_EQ(run.process.exitCode, 0) << run.Describe();

  // One advertisement, shown for its whole countdown, completed once with the reward.
  EXPECT_EQ(run.Count({{"ev", "window"}, {"op", "open"}, {"name", "Advertisement"}}), 1u);
  const std::vector<json> completions = run.All({{"ev", "ad"}, {"op", "completed"}});
  ASSERT_EQ(completions.size(), 1u) << run.Describe();
  EXPECT_EQ(completions[0]["rewarded"], true);
  const json shown = run.First({{"ev", "ad"}, {"op", "shown"}});
  ASSERT_TRUE(shown.is_object());
  EXPECT_GE(completions[0]["t"].get<double>() - shown["t"].get<double>(), 5.0);

  // The reward pays one continue: the run resumes after one 3-2-1, nothing is spent.
  const long completed = run.IndexOf({{"ev", "ad"}, {"op", "completed"}});
  const long resumed = run.IndexOf({{"ev", "cue"}, {"name", "continue"}}, completed);
  ASSERT_GT(resumed, completed) << run.Describe();
  long at = resumed;
  for (const char* n : {"3", "2", "1"}) {
    at = run.IndexOf({{"ev", "text"}, {"object", "continueCount"}, {"value", n}}, at);
    ASSERT_GT(at, 0) << "no resume countdown " << n << "\n" << run.Describe();
  }
  EXPECT_GT(run.IndexOf({{"ev", "music"}, {"name", "FutureWorld_PressOn_Loop"}}, at), at) << "the run did not go on";
  EXPECT_EQ(run.Count({{"ev", "cue"}, {"name", "continue"}}), 1u);
  EXPECT_EQ(run.Count({{"ev", "text"}, {"object", "continueCount"}, {"value", "3"}}), 1u);
  EXPECT_EQ(run.Count({{"ev", "wallet"}, {"op", "spend"}}), 0u) << "an advertised continue costs no credits";

  // The second offer of the run costs 5 and its advertisement is spent; the game over
  // counts both tries.
  const std::vector<json> offers = run.All({{"ev", "window"}, {"op", "open"}, {"name", "Continue"}});
  ASSERT_EQ(offers.size(), 2u) << run.Describe();
  const std::vector<json> costs = run.All({{"ev", "text"}, {"object", "ContinueCostText"}});
  ASSERT_EQ(costs.size(), 2u);
  EXPECT_EQ(costs[1]["value"], "5 credits");
  EXPECT_GE(run.Count({{"ev", "text"}, {"object", "ContinuesStat"}, {"value", "2"}}), 1u) << run.Describe();
}

TEST(RewardedAdvertisement, ShopVideoPaysTenCreditsOnlyWhenWatchedToTheEnd) {
  const std::string dir = FreshDir("ads-rewarded-shop");
  Offline offline(dir);
  const std::string script =
      "until window MainMenu 30\n"
      "click Shop_OnClick\n"
      "until window Shop 3\n"
      "wait 1\n"
      // Closed early: no reward.
      "click ViewAd\n"
      "until window Advertisement 3\n"
      "wait 2\n"
      "click CloseAd_OnClick\n"
      "until window Advertisement 3\n"
      "wait 0.5\n"
      // Watched to the end: ten credits, once.
      "click ViewAd\n"
      "until window Advertisement 3\n"
      "wait 5.5\n"
      "click CloseAd_OnClick\n"
      "until window Advertisement 3\n"
      "wait 3\n"  // the counter counts up to the new balance
      "quit\n";
  const GameRun run = RunGame(dir, dir + "/data", script,
                              {"--settings", offline.settings, "--consent", "not-required", "--ads", "fill", "--lang", "en"});
  ASSERT_EQ(run.process.exitCode, 0) << run.Describe();

  const std::vector<json> completions = run.All({{"ev", "ad"}, {"op", "completed"}});
  ASSERT_EQ(completions.size(), 2u) << run.Describe();
  EXPECT_EQ(completions[0]["rewarded"], false);
  EXPECT_EQ(completions[1]["rewarded"], true);
  const std::vector<json> adds = run.All({{"ev", "wallet"}, {"op", "add"}, {"id", "credits"}});
  ASSERT_EQ(adds.size(), 1u) << run.Describe();
  EXPECT_EQ(adds[0]["amount"], 10);
  EXPECT_EQ(adds[0]["result"], 10);
  EXPECT_GT(run.IndexOf({{"ev", "wallet"}, {"op", "add"}}), run.IndexOf({{"ev", "ad"}, {"op", "completed"}, {"rewarded", true}}));
  const std::vector<json> counter = run.All({{"ev", "text"}, {"object", "creditText"}});
  ASSERT_FALSE(counter.empty());
  EXPECT_EQ(counter.back()["value"], "10") << run.Describe();
}

// Without an advertisement to watch the offer grants nothing: a failed show lets the
// countdown go on, an unfilled one leaves the offer as it was until the player quits.
struct Unfilled {
  const char* ads;
  bool countdownGoesOn;
};

void PrintTo(const Unfilled& u, std::ostream* os) { *os << u.ads; }

class RewardedWithoutAdvertisement : public testing::TestWithParam<Unfilled> {};

TEST_P(RewardedWithoutAdvertisement, PaysNothing) {
  const Unfilled& c = GetParam();
  const std::string dir = FreshDir(std::string("ads-rewarded-") + c.ads);
  Offline offline(dir);
  const std::string script = std::string(kToTheOffer) + "click ShowAd\n" +
                             (c.countdownGoesOn ? "until window GameOver 10\n" : "wait 5\nclick Quit_OnClick\nuntil window GameOver 5\n") +
                             "quit\n";
  const GameRun run = RunGame(dir, dir + "/data", script,
                              {"--settings", offline.settings, "--consent", "not-required", "--ads", c.ads, "--lang", "en"});
  ASSERT_EQ(run.process.exitCode, 0) << run.Describe();

  EXPECT_EQ(run.Count({{"ev", "window"}, {"op", "open"}, {"name", "Advertisement"}}), 0u) << run.Describe();
  EXPECT_EQ(run.Count({{"ev", "ad"}, {"op", "completed"}}), 0u);
  EXPECT_EQ(run.Count({{"ev", "cue"}, {"name", "continue"}}), 0u);
  const long click = run.IndexOf({{"ev", "script"}, {"command", "click ShowAd"}});
  ASSERT_GT(click, 0);
  const long nextNumber = run.IndexOf({{"ev", "text"}, {"object", "CountdownText"}}, click);
  if (c.countdownGoesOn) {
    EXPECT_EQ(run.Count({{"ev", "ad"}, {"op", "failed"}, {"placement", "Rewarded_Android"}}), 1u) << run.Describe();
    ASSERT_GT(nextNumber, click) << run.Describe();
    EXPECT_EQ(run.trace[static_cast<std::size_t>(nextNumber)]["value"], "2");
  } else {
    EXPECT_EQ(nextNumber, -1) << "the countdown went on: " << run.trace[static_cast<std::size_t>(nextNumber)].dump();
    const long quit = run.IndexOf({{"ev", "script"}, {"command", "click Quit_OnClick"}});
    EXPECT_GT(run.IndexOf({{"ev", "window"}, {"op", "close"}, {"name", "Continue"}}), quit) << "the offer closed by itself";
  }
  EXPECT_GT(run.IndexOf({{"ev", "window"}, {"op", "open"}, {"name", "GameOver"}}), click) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(Modes, RewardedWithoutAdvertisement,
                         testing::Values(Unfilled{"show-fails", true}, Unfilled{"no-fill", false}),
                         [](const auto& info) {
                           std::string id = info.param.ads;
                           for (char& c : id)
                             if (c == '-') c = '_';
                           return id;
                         });

}  // namespace
}  // namespace apptest
