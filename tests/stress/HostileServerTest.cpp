// Hostile servers: the real game starts against a configuration and report server that
// hangs, drips, floods, garbles, fails or hangs up, and must still reach its main menu in
// time with one error entry (threads/HostileReportingTest.cpp: the reporting service
// against the same servers).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Child.h"
#include "HostileServer.h"
#include "ostrel/initialiser/InitialiserService.h"

namespace {

using namespace lunder_stress;
using Ostrel::ToolkitLibrary::InitialiserService;
using nlohmann::json;

constexpr const char* kInitPath = "/initialiser/initGame";
constexpr const char* kReportPath = "/reporter/reportError";
constexpr const char* kApiKey = "stress-hostile-key";
const double kDeadline = std::chrono::duration<double>(InitialiserService::kRequestTimeout).count();

// What one start-up against one server produced.
struct StartUp {
  RunResult run;
  std::vector<json> trace;
  double menuAt = -1;  // unscaled seconds of the main menu's opening; -1 when it never opened
  std::vector<json> errors;       // log entries of type Error or Exception
  std::size_t reportsStarted = 0;  // http events to the report address
};

std::string SettingsFor(const HostileServer& server, const std::string& dir) {
  std::ifstream in(std::string(LUNDER_ASSET_DIR) + "/ToolkitLibrarySettings.json");
  json s = json::parse(in);
  s["_applicationSettings"]["_apiKey"] = kApiKey;
  s["_initialiserSettings"]["_serverURL"] = server.Url(kInitPath);
  s["_reportingSettings"]["_serverURL"] = server.Url(kReportPath);
  const std::string path = dir + "/settings.json";
  std::ofstream(path) << s.dump(2);
  return path;
}

StartUp StartGameAgainst(HostileMode mode) {
  HostileServer server(mode);
  const std::string dir = FreshDir(std::string("hostile-") + std::string(HostileModeName(mode)));
  const std::string script = dir + "/menu.script";
  std::ofstream(script) << "until window MainMenu 30\nquit\n";
  StartUp s;
  s.run = RunToEnd({LUNDER_EXE, "--headless", "--script", script, "--trace", dir + "/trace.jsonl", "--settings",
                    SettingsFor(server, dir), "--data-dir", dir + "/data", "--seed", "1"},
                   dir, 60);
  std::ifstream trace(dir + "/trace.jsonl");
  for (std::string line; std::getline(trace, line);) {
    json e = json::parse(line, nullptr, false);
    if (e.is_discarded()) continue;
    if (e["ev"] == "window" && e["op"] == "open" && e["name"] == "MainMenu" && s.menuAt < 0) s.menuAt = e["t"];
    if (e["ev"] == "log" && (e["type"] == "Error" || e["type"] == "Exception")) s.errors.push_back(e);
    if (e["ev"] == "http" && e["url"] == server.Url(kReportPath)) ++s.reportsStarted;
    s.trace.push_back(std::move(e));
  }
  return s;
}

// The healthy start-up, once per process: the yardstick for every hostile one.
const StartUp& Baseline() {
  static const StartUp healthy = StartGameAgainst(HostileMode::Healthy);
  return healthy;
}

struct Expectation {
  HostileMode mode;
  const char* type;     // the one error entry's type
  const char* message;  // and a part of its message
};

class HostileStartUp : public ::testing::TestWithParam<Expectation> {};

}  // namespace

TEST(HostileStartUpBaseline, HealthyServerGivesTheMenuWithoutErrors) {
  const StartUp& s = Baseline();
  ASSERT_TRUE(s.run.status.exited && s.run.status.code == 0) << s.run.err;
  EXPECT_GT(s.menuAt, 0);
  EXPECT_TRUE(s.errors.empty()) << s.errors.front().dump();
  EXPECT_EQ(s.reportsStarted, 0u);
}

TEST_P(HostileStartUp, ReachesTheMenuInTimeWithOneErrorAndNoCrash) {
  const Expectation& x = GetParam();
  const StartUp& healthy = Baseline();
  ASSERT_GT(healthy.menuAt, 0) << "the healthy start-up did not reach the menu; " << healthy.run.err;

  const StartUp s = StartGameAgainst(x.mode);
  ASSERT_FALSE(s.run.status.timedOut);
  ASSERT_TRUE(s.run.status.exited) << "lunder died of signal " << s.run.status.signal << "; " << s.run.err;
  ASSERT_EQ(s.run.status.code, 0) << s.run.out << s.run.err;
  EXPECT_EQ(s.run.err.find("Sanitizer"), std::string::npos) << s.run.err;

  // Start-up waits for the configuration at most its deadline; the menu follows as usual.
  // Measured in the run's own unscaled time, what a player sees; wall time also depends on
  // how fast this machine computes the frames (the sanitizers slow them a lot).
  ASSERT_GT(s.menuAt, 0) << "the main menu never opened";
  EXPECT_LE(s.menuAt, healthy.menuAt + kDeadline + 1.0) << "menu at " << s.menuAt << " s, healthy " << healthy.menuAt;

  ASSERT_EQ(s.errors.size(), 1u) << (s.errors.empty() ? "no error entry" : s.errors[1].dump());
  EXPECT_EQ(s.errors[0]["type"], x.type) << s.errors[0].dump();
  EXPECT_NE(s.errors[0]["message"].get<std::string>().find(x.message), std::string::npos) << s.errors[0].dump();
  // That error is offered to the reporting service, which starts exactly one report.
  EXPECT_EQ(s.reportsStarted, 1u);
  std::printf("[ figures ] hostile %s: menu at %.2f s (healthy %.2f s), wall %.2f s, error: %s\n",
              std::string(HostileModeName(x.mode)).c_str(), s.menuAt, healthy.menuAt, s.run.seconds,
              s.errors[0]["message"].get<std::string>().c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HostileStartUp,
    ::testing::Values(Expectation{HostileMode::Silent, "Error", "[Initialiser] "},
                      Expectation{HostileMode::Drip, "Error", "[Initialiser] "},
                      Expectation{HostileMode::Huge, "Error", "[Initialiser] reply larger than"},
                      Expectation{HostileMode::NotJson, "Exception", "JsonException"},
                      Expectation{HostileMode::WrongKinds, "Exception", "JsonException"},
                      Expectation{HostileMode::ServerError, "Error", "[Initialiser] HTTP/1.1 500"},
                      Expectation{HostileMode::Reset, "Error", "[Initialiser] "},
                      Expectation{HostileMode::CloseMidBody, "Error", "[Initialiser] "}),
    [](const auto& info) { return std::string(HostileModeName(info.param.mode)); });
