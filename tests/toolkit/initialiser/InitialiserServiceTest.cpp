// Tests of the start-up configuration fetch against a loopback server: the form, the reply
// rules, what is stored, the version announcement, the advertising interval, and failures.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "engine/Component.h"
#include "engine/Debug.h"
#include "engine/Device.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "ostrel/initialiser/InitialiserService.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "platform/Http.h"
#include "platform/PlayerPrefs.h"

namespace {

using namespace Ostrel::ToolkitLibrary;
using lunder_test::LogCapture;
using lunder_test::LoopbackServer;
using Clock = std::chrono::steady_clock;

// A fetch runs as a coroutine on a stepped world while a loopback server answers it. Tests set the
// settings with Configure and the reply with Answer, call Fetch, then inspect the request body,
// the record saved under this key, the advertising interval and the log. The saved record feeds
// the next request: its config_version is sent as last_version. Settings, preference store,
// application version and event are shared by the process, so SetUp and TearDown set most of them
// afresh around a test.
constexpr const char* kPref = "ConfigurationSettingsPref";

// An application's own configuration record.
struct AppConfig {
  bool ShowPromoVideo = false;
  std::optional<std::string> version;
  static constexpr auto Fields() {
    // The order given here is the order in the saved text. The record has no ad_time or
    // config_version, which lets a test tell what the toolkit reads for itself from what the
    // application stores.
    return std::tuple{Field("ShowPromoVideo", &AppConfig::ShowPromoVideo), Field("version", &AppConfig::version)};
  }
};

// Waits for a fetch the way the game's start-up does: as a nested routine.
struct FetchRunner : engine::Component {
  bool done = false;
  engine::Routine Toolkit() {
    co_await InitialiserService::Instance()->InitialiseAsync();
    // Reached only when the awaited fetch has ended, whether it succeeded or not; Fetch polls this
    // flag.
    done = true;
  }
  engine::Routine App() {
    co_await InitialiserService::Instance()->InitialiseAsync<AppConfig>();
    done = true;
  }
};

struct Reply {
  int status = 200;
  std::string body;
};

class InitialiserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetQuiet(true);
    world_ = std::make_unique<engine::World>();
    // An empty store in memory keeps tests from seeing each other's records or the player's own
    // preferences.
    platform::PlayerPrefs::SetStore(std::make_unique<platform::MemoryPreferenceStore>());
    engine::Application::SetVersion("1.2.0");
    Configure(server_.Url("/initialiser/initGame"));
  }
  void TearDown() override {
    // The world goes first, so that no routine is left to use the store or the settings taken away
    // below.
    world_.reset();
    platform::PlayerPrefs::SetStore(nullptr);
    detail::ToolkitSettingsTestAccess::Reset();
    // The event is static, and a test's handler refers to a local variable that no longer exists
    // by now.
    InitialiserService::NewVersionAvailableEvent().Clear();
    engine::Debug::SetQuiet(false);
  }

  // Replaces the settings as a whole, so the interval goes back to adTime as well. The default of
  // 45 differs from the ad_time values the replies carry, which shows whether an interval was
  // copied.
  static void Configure(const std::string& url, bool prompt = true, bool ads = true, float adTime = 45) {
    Json s = {{"_applicationSettings", {{"_apiKey", "init-key"}}},
              {"_advertisingSettings", {{"_isEnabled", ads}, {"_adTime", adTime}}},
              {"_initialiserSettings", {{"_isEnabled", true}, {"_serverURL", url}, {"_gameUpdatePrompt", prompt}}}};
    ToolkitLibrarySettings::SetSettings(ToolkitLibrarySettings::LoadFromJson(s.dump()));
  }
  static float AdTime() { return ToolkitLibrarySettings::Instance()->AdvertisingSettings().AdTime(); }

  // Runs one fetch to its end; false if it did not end within the limit.
  bool Fetch(bool app = false, std::chrono::seconds limit = std::chrono::seconds(15)) {
    // A new runner for each call starts with its flag unset, so a test can fetch several times.
    engine::GameObject* obj = world_->CreateGameObject("runner");
    auto* runner = obj->AddComponent<FetchRunner>();
    runner->StartCoroutine(app ? runner->App() : runner->Toolkit());
    // The limit is in real time, because the server answers in real time however many frames are
    // stepped.
    const auto until = Clock::now() + limit;
    while (!runner->done && Clock::now() < until) {
      world_->Step(1.0f / 60);
      // Gives the transfer time to proceed, so the loop does not just burn through frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Read before the object is destroyed, since the runner goes with it.
    bool done = runner->done;
    world_->Destroy(obj);
    world_->Step(1.0f / 60);
    return done;
  }

  void Answer(Reply r) {
    // The server's handler reads the reply on another thread, so both sides take the same lock.
    std::lock_guard lock(replyMutex_);
    reply_ = std::move(r);
  }

  std::mutex replyMutex_;
  Reply reply_{200, R"({"response":{"version":"1.2.0","download_url":"u","config_version":7,"ad_time":30}})"};
  // Declared after the mutex and the reply, so it is destroyed before them; its handler uses both
  // until the server has stopped.
  LoopbackServer server_{[this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(replyMutex_);
    res.status = reply_.status;
    res.set_content(reply_.body, "application/json");
  }};
  std::unique_ptr<engine::World> world_;
};

TEST_F(InitialiserTest, FirstFetchSendsVersionZeroStoresTheRecordAndTheNextSendsItsVersion) {
  ASSERT_TRUE(Fetch());
  auto got = server_.Requests();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].path, "/initialiser/initGame");
  // With nothing stored the last version is sent as 0.
  EXPECT_EQ(got[0].body, "api_key=init-key&platform=Google&last_version=0");

  // Only the inner record is saved, without the "response" wrapper around it.
  EXPECT_EQ(platform::PlayerPrefs::GetString(kPref),
            R"({"version":"1.2.0","download_url":"u","config_version":7,"ad_time":30})");
  EXPECT_FALSE(platform::PlayerPrefs::Store().HasUnsavedChanges()) << "saved at once";
  EXPECT_FLOAT_EQ(AdTime(), 30.0f);
  auto cfg = InitialiserService::Instance()->GetConfiguration<InitialiserResponseDetails>();
  EXPECT_EQ(cfg.config_version, 7);
  EXPECT_EQ(cfg.download_url, "u");

  ASSERT_TRUE(Fetch());
  got = server_.Requests();
  ASSERT_EQ(got.size(), 2u);
  // The 7 comes from the record that the first fetch stored.
  EXPECT_EQ(got[1].body, "api_key=init-key&platform=Google&last_version=7");
}

TEST_F(InitialiserTest, ReplyRules) {
  struct Case {
    const char* body;
    bool stored;              // a record was taken from the reply
    const char* error;        // an error entry expected (nullptr: none)
    bool exception;           // an exception entry expected
    int configVersion;        // of the stored record when stored
  };
  // The record may stand under "response" or "configurations", in any letter case, and unknown
  // fields are ignored. Both names together, or neither, give an error entry. Text that is not
  // JSON, or a field of the wrong type, gives an exception entry instead.
  const Case cases[] = {
      {R"({"configurations":{"config_version":3,"ad_time":12}})", true, nullptr, false, 3},
      {R"({"Response":{"CONFIG_VERSION":4,"Ad_Time":12,"unknown":[1,2]},"other":true})", true, nullptr, false, 4},
      {R"({"response":{"config_version":5},"configurations":{"config_version":6}})", false,
       "[Initialiser] No configuration details", false, 0},
      {R"({"something":"else"})", false, "[Initialiser] No configuration details", false, 0},
      {"this is not JSON", false, nullptr, true, 0},
      {R"({"response":{"config_version":"seven"}})", false, nullptr, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    platform::PlayerPrefs::DeleteAll();
    // Settings are renewed for each row; otherwise the 12 copied by an earlier row would hide that
    // a refused reply leaves the interval alone.
    Configure(server_.Url("/initialiser/initGame"));
    Answer({200, c.body});
    LogCapture log;
    // The fetch has to end for refused replies too, as start-up waits for it.
    ASSERT_TRUE(Fetch());
    EXPECT_EQ(platform::PlayerPrefs::HasKey(kPref), c.stored);
    if (c.stored) {
      auto stored = ToolkitJson::FromJson<InitialiserResponseDetails>(platform::PlayerPrefs::GetString(kPref));
      EXPECT_EQ(stored.config_version, c.configVersion);
      EXPECT_FLOAT_EQ(AdTime(), 12.0f);
    } else {
      EXPECT_FLOAT_EQ(AdTime(), 45.0f);
    }
    auto errors = log.Messages(engine::LogType::Error);
    if (c.error) EXPECT_EQ(errors, std::vector<std::string>{c.error});
    else EXPECT_TRUE(errors.empty());
    EXPECT_EQ(log.Of(engine::LogType::Exception).size(), c.exception ? 1u : 0u);
  }
}

TEST_F(InitialiserTest, TransportErrorsKeepTheStoredConfigurationAndTheInterval) {
  const std::string earlier = R"({"version":"1.0","download_url":null,"config_version":2,"ad_time":99})";
  // The 99 differs from the configured 45, so using the stored interval after a failure would be
  // noticed.
  platform::PlayerPrefs::SetString(kPref, earlier);

  Answer({403, R"({"code":403,"message":"Invalid API key"})"});
  LogCapture log;
  ASSERT_TRUE(Fetch());
  // Refused by a closed port.
  LoopbackServer* closed = new LoopbackServer();
  // The address is taken while the server lives; deleting it then frees the port, so that the
  // connection is refused.
  std::string closedUrl = closed->Url("/initialiser/initGame");
  delete closed;
  Configure(closedUrl);
  ASSERT_TRUE(Fetch());
  // Not an address at all.
  Configure("initialiser/initGame");
  ASSERT_TRUE(Fetch());

  auto errors = log.Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 3u);
  // The entry carries the status line, not the message from the reply's body.
  EXPECT_EQ(errors[0], "[Initialiser] HTTP/1.1 403 Forbidden");
  for (const auto& e : errors) EXPECT_EQ(e.rfind("[Initialiser] ", 0), 0u) << e;
  EXPECT_EQ(server_.Requests()[0].body, "api_key=init-key&platform=Google&last_version=2");
  EXPECT_EQ(platform::PlayerPrefs::GetString(kPref), earlier);
  EXPECT_FLOAT_EQ(AdTime(), 45.0f) << "the stored ad_time is not re-applied";
}

TEST_F(InitialiserTest, NewVersionAnnouncement) {
  struct Case { const char* app; const char* server; bool prompt; const char* lastChecked; int raised; };
  // The event needs the prompt switched on, a server version above the application's and a
  // different value in LastVersionChecked. Parts compare as numbers, so 1.10 is above 1.9, and a
  // missing part ranks below 0, so 1.2.0 is above 1.2. An empty server version raises nothing.
  const Case cases[] = {
      {"1.2.0", "1.3.0", true, nullptr, 1},  {"1.2.0", "1.2.0", true, nullptr, 0},
      {"1.2.0", "1.1.9", true, nullptr, 0},  {"1.9", "1.10", true, nullptr, 1},
      {"1.2", "1.2.0", true, nullptr, 1},    {"1.2.0", "1.3.0", false, nullptr, 0},
      {"1.2.0", "1.3.0", true, "1.3.0", 0},  {"1.2.0", "1.3.0", true, "1.2.5", 1},
      {"1.2.0", "", true, nullptr, 0},
  };
  int raised = 0;
  // Added once for all rows; the counter is set back for each row instead, as a second handler
  // would double the count.
  InitialiserService::NewVersionAvailableEvent().Add([&raised] { ++raised; });
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.app) + " vs " + c.server);
    raised = 0;
    engine::Application::SetVersion(c.app);
    platform::PlayerPrefs::DeleteAll();
    // Has to follow DeleteAll, which would erase it.
    if (c.lastChecked) platform::PlayerPrefs::SetString("LastVersionChecked", c.lastChecked);
    Configure(server_.Url("/initialiser/initGame"), c.prompt);
    Answer({200, Json{{"response", {{"version", c.server}, {"config_version", 1}, {"ad_time", 5}}}}.dump()});
    ASSERT_TRUE(Fetch());
    EXPECT_EQ(raised, c.raised);
  }
}

TEST_F(InitialiserTest, UnreadableServerVersionStoresTheRecordButSkipsTheInterval) {
  Answer({200, R"({"response":{"version":"one.two","config_version":8,"ad_time":5}})"});
  LogCapture log;
  ASSERT_TRUE(Fetch());
  // Shows the order of the steps: the record is stored, then comparing "one.two" throws, and the
  // interval is not reached. The fetch still ends and the exception goes to the log.
  EXPECT_EQ(log.Of(engine::LogType::Exception).size(), 1u);
  EXPECT_NE(platform::PlayerPrefs::GetString(kPref).find("\"config_version\":8"), std::string::npos);
  EXPECT_FLOAT_EQ(AdTime(), 45.0f);
}

TEST_F(InitialiserTest, IntervalIsCopiedOnlyWhenAdvertisingIsEnabled) {
  // Both fetches get the same reply with ad_time 30; only the advertising switch differs between
  // them.
  Configure(server_.Url("/initialiser/initGame"), true, /*ads=*/false, 45);
  ASSERT_TRUE(Fetch());
  EXPECT_FLOAT_EQ(AdTime(), 45.0f);
  Configure(server_.Url("/initialiser/initGame"), true, /*ads=*/true, 45);
  ASSERT_TRUE(Fetch());
  EXPECT_FLOAT_EQ(AdTime(), 30.0f);
}

TEST_F(InitialiserTest, ApplicationRecordIsStoredWhileTheToolkitReadsItsOwnFields) {
  Answer({200, R"({"response":{"ShowPromoVideo":true,"version":"1.0.0","ad_time":20,"config_version":9}})"});
  ASSERT_TRUE(Fetch(/*app=*/true));
  // Only the fields that AppConfig lists are saved, so ad_time and config_version are missing from
  // the text.
  EXPECT_EQ(platform::PlayerPrefs::GetString(kPref), R"({"ShowPromoVideo":true,"version":"1.0.0"})");
  // The interval is still applied, so the toolkit takes it from the reply and not from the saved
  // record.
  EXPECT_FLOAT_EQ(AdTime(), 20.0f);
  EXPECT_TRUE(InitialiserService::Instance()->GetConfiguration<AppConfig>().ShowPromoVideo);
  // Reading the saved text as another record type leaves absent fields at their defaults, hence 0
  // and not 9.
  EXPECT_EQ(InitialiserService::Instance()->GetConfiguration<InitialiserResponseDetails>().config_version, 0);
}

TEST_F(InitialiserTest, GetConfigurationWithNothingGivesADefaultRecord) {
  // With nothing saved the caller gets a default record and no exception.
  auto cfg = InitialiserService::Instance()->GetConfiguration<InitialiserResponseDetails>();
  EXPECT_EQ(cfg.config_version, 0);
  EXPECT_EQ(cfg.ad_time, 0);
  EXPECT_FALSE(cfg.version);
  EXPECT_FALSE(cfg.download_url);
}

TEST_F(InitialiserTest, UnreadableStoredRecordIsReplacedByTheNextReply) {
  platform::PlayerPrefs::SetString(kPref, "{broken");
  ASSERT_TRUE(Fetch());
  // Broken saved text counts as no record: the request sends 0 and the fetch goes on to overwrite
  // it.
  EXPECT_EQ(server_.Requests()[0].body, "api_key=init-key&platform=Google&last_version=0");
  EXPECT_EQ(InitialiserService::Instance()->GetConfiguration<InitialiserResponseDetails>().config_version, 7);
}

TEST(InitialiserVersions, Comparison) {
  struct Case { const char* a; const char* b; int sign; };
  // A missing part is lower than a zero, so 1.2 is below 1.2.0 and the two are not equal.
  const Case cases[] = {{"1.2", "1.2.0", -1}, {"1.10", "1.9", 1}, {"1.2.3.4", "1.2.3.4", 0},
                        {"2.0", "1.99.99.99", 1}, {"0.0", "0.0.0.0", -1}, {"1.2.0", "1.2", 1}};
  for (const Case& c : cases) {
    int r = InitialiserService::CompareVersions(c.a, c.b);
    // Reduces the result to -1, 0 or 1, as only its sign matters.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  // A version has two to four parts, each of digits only and small enough for an int; 99999999999
  // is not. Signs, spaces and empty parts are refused.
  for (const char* bad : {"1", "1.2.3.4.5", "a.b", "1..2", "-1.2", "1.2.", "", " 1.2", "1.99999999999"})
    EXPECT_THROW(InitialiserService::CompareVersions(bad, "1.0"), engine::ArgumentException) << bad;
}

// A server that takes the request and never answers: the deadline ends the fetch.
TEST(InitialiserDeadline, ServerThatNeverAnswersEndsTheFetchAsATransportError) {
  engine::Debug::SetQuiet(true);
  // The mutex, condition and flag stand outside the block so that they outlive the server, whose
  // handler waits on them.
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  {
    LoopbackServer silent([&](const httplib::Request&, httplib::Response&) {
      std::unique_lock lock(m);
      // Ends by itself after 30 seconds if it is not released; the condition keeps a spurious
      // wake-up from answering early.
      cv.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
    });
    engine::World world;
    platform::PlayerPrefs::SetStore(std::make_unique<platform::MemoryPreferenceStore>());
    Json s = {{"_applicationSettings", {{"_apiKey", "k"}}},
              {"_initialiserSettings", {{"_serverURL", silent.Url("/initialiser/initGame")}}}};
    ToolkitLibrarySettings::SetSettings(ToolkitLibrarySettings::LoadFromJson(s.dump()));
    LogCapture log;

    engine::GameObject* obj = world.CreateGameObject("runner");
    auto* runner = obj->AddComponent<FetchRunner>();
    const auto start = Clock::now();
    runner->StartCoroutine(runner->Toolkit());
    // The cap lies above the 15 seconds allowed below, so a fetch without a deadline fails the
    // checks and does not hang the test.
    while (!runner->done && Clock::now() - start < std::chrono::seconds(20)) {
      world.Step(1.0f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Measured before the handler is released, so its answer cannot be what ended the fetch.
    const auto took = Clock::now() - start;
    {
      std::lock_guard lock(m);
      // Lets the handler return now, so that its thread is not held for the rest of the 30
      // seconds.
      release = true;
    }
    cv.notify_all();

    EXPECT_TRUE(runner->done);
    // The lower bound shows that the fetch really waited and did not fail at once; the upper one
    // lies well below the handler's own 30 seconds.
    EXPECT_GE(took, std::chrono::seconds(9));
    EXPECT_LT(took, std::chrono::seconds(15));
    auto errors = log.Messages(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("[Initialiser] ", 0), 0u) << errors[0];
    EXPECT_FALSE(platform::PlayerPrefs::HasKey(kPref));
  }
  // There is no fixture here, so the shared state is put back by hand, after the block has
  // destroyed the world and the server.
  platform::PlayerPrefs::SetStore(nullptr);
  detail::ToolkitSettingsTestAccess::Reset();
  engine::Debug::SetQuiet(false);
}

}  // namespace
