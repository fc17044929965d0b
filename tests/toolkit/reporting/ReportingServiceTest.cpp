// Tests of the reporting service end to end: log entries and exceptions go through the
// screening steps and arrive as form posts at a real loopback server (or do not).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DevServer.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/TraceCapture.h"
#include "ReportShape.h"
#include "engine/Debug.h"
#include "engine/Trace.h"
#include "engine/World.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/reporting/ReportingService.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "platform/Http.h"

// Reports built on many threads at once read the local time zone; glibc's tzset guards its
// state with an internal lock that the thread sanitizer cannot see, so it would report a
// race inside glibc itself. Only that frame is silenced.
extern "C" const char* __tsan_default_suppressions() { return "race:tzset_internal\n"; }

// A place that logs an error once per test run: its frames have never been looked up
// before, so the report waits for them on the stack thread.
namespace ReportingFixtures {
struct FirstTime {
  [[gnu::noinline]] static void Fail() { engine::Debug::LogError("first time here"); }
};
}  // namespace ReportingFixtures

namespace {

using namespace Ostrel::ToolkitLibrary;
using lunder_test::LogCapture;
using lunder_test::LoopbackServer;
using std::chrono::seconds;

constexpr const char* kKey = "test-key-5f3a";

void UseSettings(const std::string& reportUrl, const std::string& apiKey) {
  Json s = {{"_applicationSettings", {{"_apiKey", apiKey}}},
            {"_reportingSettings", {{"_isEnabled", true}, {"_serverURL", reportUrl}}}};
  ToolkitLibrarySettings::SetSettings(ToolkitLibrarySettings::LoadFromJson(s.dump()));
}

class ReportingServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Debug::SetQuiet(true);
    world_ = std::make_unique<engine::World>();
    UseSettings(server_.Url("/reporter/reportError"), kKey);
    ReportingService::Instance()->Initialise();
  }
  void TearDown() override {
    platform::Http::WaitIdle(std::chrono::seconds(10));
    ReportingService::SendingMessage().Clear();
    world_.reset();
    detail::ToolkitSettingsTestAccess::Reset();
    engine::Debug::SetQuiet(false);
  }
  // Entries as the platform delivers them, with a trace of `lines` lines.
  static void Raise(const std::string& message, int lines, engine::LogType type = engine::LogType::Error,
                    const std::string& salt = "") {
    std::string trace;
    for (int i = 0; i < lines; ++i) trace += "Game.C" + salt + std::to_string(i) + ":M (int) (at f.cpp:" + std::to_string(i + 1) + ")\n";
    engine::Debug::logMessageReceived().Raise(message, trace, type);
  }
  // Everything started has reached the server.
  std::vector<LoopbackServer::Received> Delivered() {
    EXPECT_TRUE(platform::Http::WaitIdle(seconds(10)));
    return server_.Requests();
  }
  static Json ReportOf(const LoopbackServer::Received& r) {
    auto it = r.fields.find("report");
    return it == r.fields.end() ? Json() : Json::parse(it->second);
  }

  LoopbackServer server_;
  std::unique_ptr<engine::World> world_;
};

TEST_F(ReportingServiceTest, DuplicateKeyIsTheMessageAndTheNumberOfStackLines) {
  Raise("same text", 2);
  Raise("same text", 2, engine::LogType::Error, "other-frames");  // other lines, same count
  ASSERT_EQ(Delivered().size(), 1u);
  Raise("same text", 3);
  ASSERT_EQ(Delivered().size(), 2u);
  Raise("same text", 3, engine::LogType::Exception);  // the type is not part of the key
  EXPECT_EQ(Delivered().size(), 2u);
}

// The key is the digest of the message followed by the lines' text joined by ", ", so a
// message that spells out that text with no lines has the same key as the shorter message
// with them; each length here is told apart from the next and the previous one.
TEST_F(ReportingServiceTest, DuplicateKeyIsTheDigestOfTheMessageAndTheLinesTextJoined) {
  const std::string line = "Ostrel.ToolkitLibrary.ReportErrorStackTraceLineMessage";
  for (int lines : {1, 2, 20}) {
    const std::string message = "spelled " + std::to_string(lines);
    std::string spelled = message;
    for (int i = 0; i < lines; ++i) spelled += (i ? ", " : "") + line;
    const std::size_t before = Delivered().size();
    Raise(message, lines);
    Raise(spelled, 0);
    Raise(message, lines + 1);
    EXPECT_EQ(Delivered().size(), before + 2) << lines;
  }
}

TEST_F(ReportingServiceTest, OnlyErrorAndExceptionEntriesAreReported) {
  Raise("a warning", 1, engine::LogType::Warning);
  Raise("a log line", 1, engine::LogType::Log);
  Raise("an assert", 1, engine::LogType::Assert);
  EXPECT_TRUE(Delivered().empty());
  Raise("an error", 1, engine::LogType::Error);
  Raise("an exception", 1, engine::LogType::Exception);
  auto got = Delivered();
  ASSERT_EQ(got.size(), 2u);
  // Fire-and-forget posts may reach the server in either order.
  std::multiset<std::string> messages;
  for (const auto& r : got) messages.insert(ReportOf(r)["Details"]["Error"]["Message"].get<std::string>());
  EXPECT_EQ(messages, (std::multiset<std::string>{"an error", "an exception"}));
}

TEST_F(ReportingServiceTest, RealLogEntryIsPostedAsFormWithReportBeforeApiKey) {
  engine::Debug::LogError("real entry");
  auto got = Delivered();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].path, "/reporter/reportError");
  const std::string& body = got[0].body;
  EXPECT_EQ(body.rfind("report=", 0), 0u) << body.substr(0, 40);
  EXPECT_NE(body.find("&api_key=" + std::string(kKey)), std::string::npos);
  EXPECT_EQ(got[0].fields.find("api_key")->second, kKey);

  Json r = ReportOf(got[0]);
  lunder_test::ExpectReportShape(r);
  const Json& d = r["Details"];
  EXPECT_EQ(d["Error"]["Message"], "real entry");
  EXPECT_TRUE(d["StackTrace"].is_string()) << "the raw trace of a log entry travels along";
  EXPECT_FALSE(d["Error"]["StackTrace"].empty());
  EXPECT_TRUE(d["User"].is_null());
  EXPECT_TRUE(d["Tags"].is_null());
  EXPECT_TRUE(d["CustomData"].is_null());
  EXPECT_EQ(d["Environment"]["Platform"], "Google");
}

TEST_F(ReportingServiceTest, AnErrorFromAPlaceNeverSeenBeforeIsReportedWithItsFramesAndItsRepeatDropped) {
  ReportingFixtures::FirstTime::Fail();
  ReportingFixtures::FirstTime::Fail();  // another line of this test, as many frames
  auto got = Delivered();
  ASSERT_EQ(got.size(), 1u);
  Json r = ReportOf(got[0]);
  EXPECT_EQ(r["Details"]["Error"]["Message"], "first time here");
  const Json& top = r["Details"]["Error"]["StackTrace"][0];
  EXPECT_EQ(top["ClassName"], "ReportingFixtures.FirstTime") << top;
  EXPECT_EQ(top["FileName"], "tests/toolkit/reporting/ReportingServiceTest.cpp") << top;
  EXPECT_GT(top["LineNumber"].get<int>(), 0);
}

TEST_F(ReportingServiceTest, WithoutApiKeyEachErrorWarnsAndLaterGoesThroughOnceAKeyIsSet) {
  UseSettings(server_.Url("/reporter/reportError"), "");
  LogCapture log;
  Raise("keyless", 1);
  Raise("keyless", 1);
  EXPECT_TRUE(Delivered().empty());
  auto warnings = log.Of(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].message, "ApiKey has not been provided, exception will not be logged");

  UseSettings(server_.Url("/reporter/reportError"), kKey);
  Raise("keyless", 1);
  EXPECT_EQ(Delivered().size(), 1u);
}

TEST_F(ReportingServiceTest, CancellingHandlerStopsTheReportForTheRestOfTheRun) {
  auto token = ReportingService::SendingMessage().Add(
      [](ReportingService&, ReportSendingMessageEventArgs& e) { e.Cancel = true; });
  Raise("cancelled", 1);
  EXPECT_TRUE(Delivered().empty());
  ReportingService::SendingMessage().Remove(token);
  Raise("cancelled", 1);
  EXPECT_TRUE(Delivered().empty()) << "its key stays recorded";
  Raise("another", 1);
  EXPECT_EQ(Delivered().size(), 1u);
}

TEST_F(ReportingServiceTest, HandlerChangesAreWhatIsSent) {
  std::atomic<int> calls{0};
  ReportingService* seenSender = nullptr;
  ReportingService::SendingMessage().Add([&](ReportingService& sender, ReportSendingMessageEventArgs& e) {
    ++calls;
    seenSender = &sender;
    e.Message->Details->MachineName = std::string("renamed by handler");
  });
  Raise("changed", 1);
  auto got = Delivered();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(seenSender, ReportingService::Instance());
  EXPECT_EQ(ReportOf(got[0])["Details"]["MachineName"], "renamed by handler");
}

TEST_F(ReportingServiceTest, HandlerThatLogsErrorsAndSendsNeitherDeadlocksNorRecurses) {
  int calls = 0;
  ReportingService::SendingMessage().Add([&](ReportingService& sender, ReportSendingMessageEventArgs&) {
    ++calls;
    engine::Debug::LogError("logged from inside a handler");
    EXPECT_FALSE(sender.Send(engine::Exception("sent from inside a handler")));
  });
  Raise("outer", 1);
  auto got = Delivered();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ReportOf(got[0])["Details"]["Error"]["Message"], "outer");
  // Nothing was swallowed for good: the inner error is reported when logged on its own.
  engine::Debug::LogError("logged from inside a handler");
  EXPECT_EQ(Delivered().size(), 2u);
}

TEST_F(ReportingServiceTest, RelativeServerAddressLogsOneExceptionAndSendsNothingMoreThisRun) {
  UseSettings("reporter/reportError", kKey);
  LogCapture log;
  Raise("first", 1);
  ASSERT_EQ(log.Of(engine::LogType::Exception).size(), 1u);
  EXPECT_EQ(log.Of(engine::LogType::Exception)[0].message.find(kKey), std::string::npos);

  UseSettings(server_.Url("/reporter/reportError"), kKey);  // even a good address now
  Raise("second", 1);
  EXPECT_FALSE(ReportingService::Instance()->Send(engine::Exception("third")));
  EXPECT_TRUE(Delivered().empty());
  EXPECT_EQ(log.Of(engine::LogType::Exception).size(), 1u);
}

// Once sending has ended, a report is turned away before its API key is looked at: no
// warning about a missing key.
TEST_F(ReportingServiceTest, EndedSendingTurnsReportsAwayBeforeTheApiKeyIsLookedAt) {
  UseSettings("reporter/reportError", kKey);
  LogCapture log;
  Raise("ends sending", 1);
  ASSERT_EQ(log.Of(engine::LogType::Exception).size(), 1u);
  UseSettings(server_.Url("/reporter/reportError"), "");
  Raise("no key now", 1);
  EXPECT_FALSE(ReportingService::Instance()->Send(engine::Exception("nor here")));
  EXPECT_TRUE(log.Of(engine::LogType::Warning).empty());
  EXPECT_TRUE(Delivered().empty());
}

TEST_F(ReportingServiceTest, SendOfAnExceptionNeverThrownCarriesOnlyTheNoneLine) {
  engine::InvalidOperationException e("not thrown");
  (*e.Data())["where"] = "test";
  EXPECT_TRUE(ReportingService::Instance()->Send(e));
  auto got = Delivered();
  ASSERT_EQ(got.size(), 1u);
  Json r = ReportOf(got[0]);
  lunder_test::ExpectReportShape(r);
  const Json& err = r["Details"]["Error"];
  EXPECT_EQ(err["Message"], "InvalidOperationException: not thrown");
  EXPECT_EQ(err["ClassName"], "System.InvalidOperationException");
  EXPECT_EQ(err["Data"], (Json{{"where", "test"}}));
  EXPECT_EQ(err["StackTrace"], Json::parse(R"([{"LineNumber":0,"ClassName":null,"FileName":"none","MethodName":null}])"));
  EXPECT_TRUE(r["Details"]["StackTrace"].is_null());
  EXPECT_FALSE(ReportingService::Instance()->Send(e)) << "a duplicate";
}

TEST_F(ReportingServiceTest, ApiKeyNeverAppearsInLogOrTrace) {
  lunder_test::TraceCapture trace;
  LogCapture log;
  Raise("traced", 1);
  Delivered();
  UseSettings("not absolute", kKey);
  Raise("fails to start", 1);
  trace.Stop();

  bool sawHttp = false;
  for (const auto& l : trace.Lines()) {
    EXPECT_EQ(l.find(kKey), std::string::npos) << l;
    sawHttp |= l.find("\"ev\":\"http\"") != std::string::npos;
  }
  EXPECT_TRUE(sawHttp);
  for (const auto& e : log.Entries()) EXPECT_EQ(e.message.find(kKey), std::string::npos) << e.message;
}

TEST_F(ReportingServiceTest, SixteenThreadsLoggingAtOnceGetEveryDistinctErrorThroughOnce) {
  constexpr int kThreads = 16, kEach = 4;
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ready] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) engine::Debug::LogError("thread " + std::to_string(t) + " error " + std::to_string(i));
      engine::Debug::LogError("shared by every thread");
    });
  }
  for (auto& th : threads) th.join();
  auto got = Delivered();
  EXPECT_EQ(got.size(), static_cast<std::size_t>(kThreads * kEach + 1));
  int shared = 0;
  for (const auto& r : got) {
    Json j = ReportOf(r);
    shared += j["Details"]["Error"]["Message"] == "shared by every thread";
  }
  EXPECT_EQ(shared, 1);
}

TEST_F(ReportingServiceTest, DestroyedServiceStopsListening) {
  world_.reset();  // the service goes with its world
  Raise("after the service is gone", 1);
  EXPECT_TRUE(Delivered().empty());
  world_ = std::make_unique<engine::World>();
}

// The devserver is what a developer runs; what it keeps must read back as a report.
TEST(ReportingToDevServer, ReportsParseBackIntoTheDocumentShape) {
  engine::Debug::SetQuiet(true);
  devserver::Options options;
  options.port = 0;
  options.apiKey = kKey;
  devserver::DevServer server(options, [](const std::string&) {});
  int port = server.Bind();
  std::thread serving([&server] { server.Run(); });
  for (int i = 0; i < 500 && !server.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  {
    engine::World world;
    UseSettings("http://127.0.0.1:" + std::to_string(port) + "/reporter/reportError", kKey);
    ReportingService::Instance()->Initialise();
    engine::Debug::LogError("to the devserver");
    ReportingService::Instance()->Send(engine::ArgumentException("also to the devserver"));
    ASSERT_TRUE(platform::Http::WaitIdle(seconds(10)));
  }
  server.Stop();
  serving.join();
  detail::ToolkitSettingsTestAccess::Reset();
  engine::Debug::SetQuiet(false);

  auto reports = server.Reports();
  ASSERT_EQ(reports.size(), 2u);
  int fromException = 0;
  for (const auto& r : reports) {
    lunder_test::ExpectReportShape(r.report);
    fromException += r.report["Details"]["Error"]["ClassName"] == "System.ArgumentException";
  }
  EXPECT_EQ(fromException, 1);
}

}  // namespace
