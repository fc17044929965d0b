// Secrets: the game and lunder-devserver run with an API key, an error report travels from
// one to the other, and the key must then appear in no log line, trace line, stored report
// or stored preference of either program (it only travels in the requests themselves).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Child.h"

namespace {

using namespace lunder_stress;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Unusual enough that no other text contains it by chance.
constexpr const char* kKey = "LunderSecret-7f3e9a41c2";

}  // namespace

TEST(Secrets, ApiKeyAppearsInNoLogTraceStoredReportOrPreference) {
  const std::string dir = FreshDir("secrets");
  const std::string data = dir + "/data";
  const std::string reports = dir + "/reports.jsonl";
  // A reply the game cannot read, so start-up logs an exception and reports it.
  const std::string config = dir + "/config.json";
  std::ofstream(config) << R"({"response": {"version": 7, "config_version": 2}})";

  Child server({LUNDER_DEVSERVER_EXE, "--port", "0", "--api-key", kKey, "--reports", reports, "--config", config},
               dir + "/devserver-stderr.txt");
  const auto banner = server.ReadLine(Clock::now() + std::chrono::seconds(20));
  ASSERT_TRUE(banner) << ReadFile(dir + "/devserver-stderr.txt");
  std::smatch port;
  ASSERT_TRUE(std::regex_search(*banner, port, std::regex("127\\.0\\.0\\.1:([0-9]+)/"))) << *banner;
  const std::string base = "http://127.0.0.1:" + port[1].str();

  std::ifstream shipped(std::string(LUNDER_ASSET_DIR) + "/ToolkitLibrarySettings.json");
  json settings = json::parse(shipped);
  settings["_applicationSettings"]["_apiKey"] = kKey;
  settings["_initialiserSettings"]["_serverURL"] = base + "/initialiser/initGame";
  settings["_reportingSettings"]["_serverURL"] = base + "/reporter/reportError";
  const std::string settingsFile = dir + "/settings.json";
  std::ofstream(settingsFile) << settings.dump(2);
  const std::string script = dir + "/menu.script";
  std::ofstream(script) << "until window MainMenu 30\nwait 1\nquit\n";

  // In real time, so the report has long arrived when the game quits.
  const RunResult game = RunToEnd({LUNDER_EXE, "--headless", "--realtime", "--script", script, "--trace",
                                   dir + "/trace.jsonl", "--settings", settingsFile, "--data-dir", data, "--seed", "1"},
                                  dir, 60);
  ASSERT_TRUE(game.status.exited && game.status.code == 0) << game.out << game.err;

  server.Kill(SIGTERM);
  std::string serverOut;
  for (const auto& line : server.ReadRest(Clock::now() + std::chrono::seconds(10))) serverOut += line + "\n";
  const Child::Status stopped = server.Wait(Clock::now() + std::chrono::seconds(10));
  EXPECT_TRUE(stopped.exited && stopped.code == 0);

  // The exchange happened: the server took the key and kept the game's report.
  const std::string stored = ReadFile(reports);
  ASSERT_NE(stored.find("JsonException"), std::string::npos) << "no report was stored; " << serverOut;
  const std::string trace = ReadFile(dir + "/trace.jsonl");
  ASSERT_NE(trace.find("\"api_key\":\"***\""), std::string::npos) << "the trace shows no request";

  std::vector<std::pair<std::string, std::string>> places = {
      {"game standard output", game.out},     {"game standard error", game.err},
      {"game trace", trace},                  {"devserver output", serverOut},
      {"devserver standard error", ReadFile(dir + "/devserver-stderr.txt")},
      {"stored reports", stored}};
  int storedFiles = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(data))
    if (e.is_regular_file()) {
      places.emplace_back("data file " + e.path().filename().string(), ReadFile(e.path().string()));
      ++storedFiles;
    }
  EXPECT_GE(storedFiles, 2) << "the preference and wallet files should be among them";
  int found = 0;
  for (const auto& [where, text] : places) {
    EXPECT_EQ(text.find(kKey), std::string::npos) << "the API key is in the " << where;
    found += text.find(kKey) != std::string::npos;
  }
  std::printf("[ figures ] secrets: key searched in %zu places (%d stored files), found in %d\n", places.size(),
              storedFiles, found);
}
