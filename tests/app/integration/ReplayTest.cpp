// Replays end to end: a recorded headless run and its replay give the same trace events;
// "Watch" on the leaderboard plays the run again in the arena and keeps nothing; a damaged
// replay file is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "GameRun.h"
#include "support/LoopbackServer.h"
#include "Process.h"
#include "TraceMatch.h"
#include "Xvfb.h"
#include "game/general/CreditWallet.h"
#include "platform/PlayerPrefs.h"
#include "platform/RunStore.h"

namespace apptest {
namespace {

using lunder_test::RefusingPort;

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Offline {
  RefusingPort port;
  std::string settings;
  explicit Offline(const std::string& dir) : settings(WriteSettingsForPort(dir, port.port(), "integration-replay")) {}
};

// The bot's taps also dismiss the two tutorial messages; it stops jumping a few seconds
// after the second.
#define LUNDER_TUTORIAL_THEN_STOP \
  "until text tutorialMessaage 120\n"  \
  "until text tutorialMessaage 120\n"  \
  "until text tutorialMessaage 120\n"  \
  "wait 6\n"                            \
  "bot off\n"

// From the menu into a run the bot jumps through the tutorial of, up to its first crash.
#define LUNDER_RUN_TO_FIRST_CRASH \
  "until window MainMenu 60\n"   \
  "wait 1.5\n"                   \
  "click Start_OnClick\n"        \
  "bot on\n"                     \
  LUNDER_TUTORIAL_THEN_STOP      \
  "until window Continue 120\n"

// A run that jumps with the bot for a while, crashes, continues after a rewarded
// advertisement (which closes itself with its reward), jumps again, crashes and lets the
// offer run out.
constexpr const char* kRecordedRun =
    LUNDER_RUN_TO_FIRST_CRASH
    "wait 1\n"
    "click ShowAd\n"
    "wait 6\n"
    "click Continue_OnClick\n"
    "bot on\n"
    "wait 5\n"
    // A pause in the middle of the run: the replay must hold it just as long.
    "pause\n"
    "wait 1\n"
    "resume\n"
    "wait 10\n"
    "bot off\n"
    "until window Continue 120\n"
    "until window GameOver 10\n"
    "wait 0.5\n"
    "quit\n";

// Each run of a trace, from its start mark to its end mark: every event but the log, the
// script's own lines and the replay badge, with frames counted from the run's start and
// the clock fields dropped (a run may start at another moment of the program).
std::vector<std::vector<json>> Runs(const std::vector<json>& trace, bool withScreens) {
  std::vector<std::vector<json>> runs;
  std::vector<json>* current = nullptr;
  long start = 0;
  for (const json& e : trace) {
    const std::string ev = e.value("ev", "");
    if (ev == "run" && e.value("op", "") == "start") {
      runs.emplace_back();
      current = &runs.back();
      start = e["f"].get<long>();
    }
    if (!current) continue;
    const bool screens = ev == "window" || ev == "text";
    if (ev != "log" && ev != "script" && (withScreens || !screens) && e.value("object", "") != "ReplayLoops") {
      json copy = e;
      copy["f"] = e["f"].get<long>() - start;
      copy.erase("t");
      copy.erase("gt");
      copy.erase("replay");
      current->push_back(copy);
    }
    if (ev == "run" && e.value("op", "") == "end") current = nullptr;
  }
  return runs;
}

void ExpectSameRun(const std::vector<json>& recorded, const std::vector<json>& replayed) {
  ASSERT_GT(recorded.size(), 50u);
  for (std::size_t i = 0; i < std::min(recorded.size(), replayed.size()); ++i)
    ASSERT_EQ(recorded[i], replayed[i]) << "event " << i << " of the run";
  ASSERT_EQ(recorded.size(), replayed.size());
}

std::size_t Count(const std::vector<json>& run, const json& fields) {
  std::size_t n = 0;
  for (const json& e : run) n += FieldsMatch(fields, e);
  return n;
}

TEST(Replay, ARecordedHeadlessRunAndItsReplayGiveIdenticalTraceEvents) {
  const std::string dir = FreshDir("replay-headless");
  Offline offline(dir);
  const std::string file = dir + "/run.lunder-replay";
  const GameRun recorded = RunGame(dir, dir + "/data", kRecordedRun,
                                   {"--lang", "en", "--consent", "not-required", "--settings", offline.settings,
                                    "--ads-autoclose", "--record", file});
  ASSERT_EQ(recorded.process.exitCode, 0) << recorded.Describe();
  ASSERT_TRUE(fs::exists(file));

  const std::string replayData = dir + "/replay-data";
  const std::string traceFile = dir + "/replay.jsonl";
  const ProcessResult replayed = RunProcess({LunderExe(), "--headless", "--replay", file, "--trace", traceFile,
                                             "--data-dir", replayData, "--settings", offline.settings, "--lang", "en",
                                             "--ads-autoclose"});
  ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
  EXPECT_NE(replayed.out.find("replay finished"), std::string::npos) << replayed.out;

  const auto a = Runs(recorded.trace, true);
  const auto b = Runs(ReadTrace(ReadText(traceFile)), true);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // The run did what it is meant to show: loops, blocks dropped, two crashes, a continue.
  EXPECT_GE(Count(a[0], {{"ev", "cue"}, {"name", "1up"}}), 3u);
  EXPECT_GE(Count(a[0], {{"ev", "cue"}, {"name", "impact"}}) + Count(a[0], {{"ev", "cue"}, {"name", "lightning"}}), 2u);
  EXPECT_EQ(Count(a[0], {{"ev", "cue"}, {"name", "crash"}}), 2u);
  EXPECT_EQ(Count(a[0], {{"ev", "run"}, {"op", "end"}, {"continues", 1}}), 1u);
  ExpectSameRun(a[0], b[0]);

  // Watching kept nothing: no store was even created in the replay's data folder.
  for (const char* store : {"preferences.sqlite", "wallet.sqlite", "runs.sqlite"})
    EXPECT_FALSE(fs::exists(replayData + "/" + store)) << store;
}

TEST(Replay, ARunTheBotStartsAndContinuesFromInsideFramesReplaysTheSame) {
  // The bot presses from its update, inside frames: the start, the tutorial's messages and
  // the continues it buys.
  const std::string dir = FreshDir("replay-autoplay");
  Offline offline(dir);
  const std::string file = dir + "/auto.lunder-replay", trace = dir + "/auto.jsonl";
  const ProcessResult played =
      RunProcess({LunderExe(), "--headless", "--autoplay", "1", "--trace", trace, "--data-dir", dir + "/data", "--seed",
                  "2", "--lang", "en", "--consent", "not-required", "--settings", offline.settings, "--record", file});
  ASSERT_EQ(played.exitCode, 0) << played.err;
  const std::string replayTrace = dir + "/replay.jsonl";
  const ProcessResult replayed = RunProcess({LunderExe(), "--headless", "--replay", file, "--trace", replayTrace,
                                             "--data-dir", dir + "/replay-data", "--settings", offline.settings});
  ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
  const auto a = Runs(ReadTrace(ReadText(trace)), false);
  const auto b = Runs(ReadTrace(ReadText(replayTrace)), false);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_GE(a[0].back()["continues"].get<int>(), 1) << "the bot bought no continue";
  ExpectSameRun(a[0], b[0]);
}

// The frame of every event of one kind (and name) in a run.
std::vector<long> FramesOf(const std::vector<json>& run, const json& fields) {
  std::vector<long> frames;
  for (const json& e : run)
    if (FieldsMatch(fields, e)) frames.push_back(e["f"].get<long>());
  return frames;
}

TEST(Replay, AWindowedRunRecordedUnderXvfbReplaysHeadlessWithTheSameLoopsAndCrashFrames) {
  harness::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.error;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string dir = FreshDir("replay-window");
  Offline offline(dir);
  const std::string data = dir + "/data";
  {
    // The tutorial played away, so the run is short in real time.
    platform::PlayerPrefs::OpenIn(data);
    platform::PlayerPrefs::SetInt("Tutorial", 3);
    platform::PlayerPrefs::Save();
    platform::PlayerPrefs::SetStore(nullptr);
  }
  const std::string script = dir + "/window.script", windowTrace = dir + "/window.jsonl", file = dir + "/window.lunder-replay";
  std::ofstream(script) << "until window MainMenu 60\n"
                           "wait 1.5\n"
                           "click Start_OnClick\n"
                           "bot on\n"
                           "wait 42\n"
                           "bot off\n"
                           "until window Continue 120\n"
                           "until window GameOver 10\n"
                           "wait 0.5\n"
                           "quit\n";
  // No --headless: a window on the private display, frames timed by the clock.
  const ProcessResult windowed =
      RunProcess({LunderExe(), "--script", script, "--trace", windowTrace, "--data-dir", data, "--seed", "1", "--lang",
                  "en", "--consent", "not-required", "--settings", offline.settings, "--size", "432x768", "--record",
                  file},
                 240);
  ASSERT_EQ(windowed.exitCode, 0) << windowed.err;
  ASSERT_EQ(windowed.err.find("running headless"), std::string::npos) << windowed.err;
  EXPECT_LT(fs::file_size(file), 64u * 1024);

  const std::string replayTrace = dir + "/replay.jsonl";
  const ProcessResult replayed = RunProcess({LunderExe(), "--headless", "--replay", file, "--trace", replayTrace,
                                             "--data-dir", dir + "/replay-data", "--settings", offline.settings});
  ASSERT_EQ(replayed.exitCode, 0) << replayed.err;

  const std::vector<json> windowLines = ReadTrace(ReadText(windowTrace));
  const auto a = Runs(windowLines, false);
  const auto b = Runs(ReadTrace(ReadText(replayTrace)), false);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  {
    // The window's frames followed the clock, not the headless 1/60 s.
    const json start = windowLines[static_cast<std::size_t>(
        std::find_if(windowLines.begin(), windowLines.end(),
                     [](const json& e) { return FieldsMatch({{"ev", "run"}, {"op", "start"}}, e); }) -
        windowLines.begin())];
    const json end = *std::find_if(windowLines.begin(), windowLines.end(),
                                   [](const json& e) { return FieldsMatch({{"ev", "run"}, {"op", "end"}}, e); });
    const double frames = static_cast<double>(end["f"].get<long>() - start["f"].get<long>());
    EXPECT_GT(std::abs(end["t"].get<double>() - start["t"].get<double>() - frames / 60), 0.05);
  }
  EXPECT_GT(a[0].back()["jumps"].get<int>(), 0);
  const auto loops = FramesOf(a[0], {{"ev", "cue"}, {"name", "1up"}});
  ASSERT_GE(loops.size(), 2u);
  EXPECT_EQ(FramesOf(b[0], {{"ev", "cue"}, {"name", "1up"}}), loops);
  const auto crashes = FramesOf(a[0], {{"ev", "cue"}, {"name", "crash"}});
  ASSERT_EQ(crashes.size(), 1u);
  EXPECT_EQ(FramesOf(b[0], {{"ev", "cue"}, {"name", "crash"}}), crashes);
  EXPECT_EQ(a[0].back(), b[0].back());  // the end mark: loops, continues, jumps
}

TEST(Replay, WatchOnTheLeaderboardPlaysTheRunAgainAndKeepsNothing) {
  const std::string dir = FreshDir("replay-watch");
  Offline offline(dir);
  const std::string data = dir + "/data";
  const GameRun run = RunGame(dir, data,
                              LUNDER_RUN_TO_FIRST_CRASH
                              "click Quit_OnClick\n"
                              "until window GameOver 10\n"
                              "wait 1\n"
                              "click Leaderboard\n"
                              "wait 1\n"
                              "click Watch1\n"
                              "until run 10\n"
                              "until run 200\n"
                              "until window Leaderboard 10\n"
                              "wait 1\n"
                              "quit\n",
                              {"--lang", "en", "--consent", "not-required", "--settings", offline.settings});
  ASSERT_EQ(run.process.exitCode, 0) << run.Describe();
  const auto runs = Runs(run.trace, false);
  ASSERT_EQ(runs.size(), 2u);
  ExpectSameRun(runs[0], runs[1]);
  EXPECT_EQ(run.Count({{"ev", "run"}, {"op", "start"}, {"replay", true}}), 1u);
  EXPECT_EQ(run.Count({{"ev", "text"}, {"object", "RunRank"}, {"value", "YOUR BEST RUN"}}), 2u);

  // Nothing the replay did was kept: the wallet holds the credits of the one run played
  // (one a loop), the high score is that run's, and only that run is in the run store.
  const json end = run.First({{"ev", "run"}, {"op", "end"}, {"replay", false}});
  const int loops = end["loops"].get<int>();
  ASSERT_GT(loops, 0);
  VantorGames::CreditWallet::Open(data + "/wallet.sqlite", std::string(LUNDER_ASSET_DIR) + "/products.json");
  EXPECT_EQ(VantorGames::CreditWallet::GetCurrency("credits"), loops);
  VantorGames::CreditWallet::Close();
  platform::PlayerPrefs::OpenIn(data);
  EXPECT_EQ(platform::PlayerPrefs::GetInt("Highscore", 0), loops);
  platform::PlayerPrefs::SetStore(nullptr);
  auto store = platform::RunStore::Open(data + "/runs.sqlite");
  EXPECT_EQ(store->Count(), 1);
  for (const json& e : run.Errors())  // the web services are refused on purpose
    EXPECT_EQ(e["message"].get<std::string>().rfind("[Initialiser] ", 0), 0u) << e.dump();
}

TEST(Replay, ADamagedOrForeignReplayFileIsRefused) {
  const std::string dir = FreshDir("replay-refused");
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"text.lunder-replay", "no replay here", "not a Lunder replay"},
      {"cut.lunder-replay", std::string("LUNDRPLY\x01\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x78\x9c", 22),
       "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    const ProcessResult r = RunProcess({LunderExe(), "--headless", "--replay", path, "--data-dir", dir + "/data"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("cannot play " + path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace apptest
