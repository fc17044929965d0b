// The kill harness: a writer process changes preferences and the wallet and keeps runs in
// the run store in a loop and is killed with SIGKILL at random moments, hundreds of times.
// Each restart must find stores that open, every acknowledged save, no wallet change lost
// or half-applied, and every acknowledged run kept whole. Beside it, the launches that must
// not cost a player's progress either: one on a full disk, and a second game started on a
// folder another game is using.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Child.h"
#include "programs/StoreWriterRules.h"

namespace {

using namespace lunder_stress;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kKills = 220;                 // the bar is 200; a few spare for slow starts
constexpr auto kHarnessLimit = std::chrono::seconds(240);

struct StartState {
  int counter = 0;
  bool consistent = false;
  WalletState wallet;
};

bool ParseStart(const std::string& line, StartState& s) {
  std::istringstream in(line);
  std::string tag;
  int consistent = 0;
  if (!(in >> tag >> s.counter >> consistent >> s.wallet.balance >> s.wallet.owned) || tag != "S") return false;
  s.consistent = consistent == 1;
  return true;
}

std::string WriteCatalogue(const std::string& dir) {
  const std::string path = dir + "/products.json";
  std::ofstream out(path);
  out << "{\"products\": [";
  for (int i = 0; i < kProducts; ++i)
    out << (i ? "," : "") << "{\"ID\":\"" << ProductId(i) << "\",\"folder\":\"Arms\",\"price\":" << kPrice << "}";
  out << "]}";
  return path;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> CorruptLeftovers(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(e.path().string());
  return found;
}

}  // namespace

// What the harness knows: the last acknowledged state of each store. Every line the writer
// prints is checked against it in order.
class Ledger {
 public:
  // The state a restart found: each store is at its last acknowledged state, or one change
  // further (a change that committed but died before its acknowledgement).
  void Start(const StartState& s, int run) {
    ASSERT_TRUE(s.consistent) << "run " << run << ": the preference save of " << s.counter << " is half there";
    ASSERT_TRUE(s.counter == lastPref_ || s.counter == lastPref_ + 1)
        << "run " << run << ": preference counter " << s.counter << " after acknowledged " << lastPref_;
    const WalletState next = NextWalletState(lastWallet_);
    ASSERT_TRUE(s.wallet == lastWallet_ || s.wallet == next)
        << "run " << run << ": wallet (" << s.wallet.balance << ", " << s.wallet.owned << ") after acknowledged ("
        << lastWallet_.balance << ", " << lastWallet_.owned << ")";
    unacknowledgedCommits += (s.counter != lastPref_) + !(s.wallet == lastWallet_);
    lastPref_ = s.counter;
    lastWallet_ = s.wallet;
  }
  void Line(const std::string& line, int run) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    if (tag == "P") {
      int n = 0;
      in >> n;
      ASSERT_EQ(n, lastPref_ + 1) << "run " << run << ": " << line;
      lastPref_ = n;
      ++prefAcks;
    } else if (tag == "W") {
      WalletState w;
      in >> w.balance >> w.owned;
      const WalletState next = NextWalletState(lastWallet_);
      ASSERT_TRUE(w == next) << "run " << run << ": " << line;
      lastWallet_ = w;
      ++walletAcks;
    } else if (tag == "K") {
      int n = 0;
      in >> n;
      ASSERT_EQ(n, lastRuns_ + 1) << "run " << run << ": " << line;
      lastRuns_ = n;
      ++runAcks;
    } else if (tag == "R") {
      int n = 0, consistent = 0;
      in >> n >> consistent;
      ASSERT_TRUE(n == lastRuns_ || n == lastRuns_ + 1) << "run " << run << ": " << n << " runs kept after acknowledged "
                                                        << lastRuns_;
      ASSERT_EQ(consistent, 1) << "run " << run << ": a kept run is not whole";
      unacknowledgedCommits += n != lastRuns_;
      lastRuns_ = n;
    } else if (tag == "S") {
      StartState s;
      ASSERT_TRUE(ParseStart(line, s)) << line;
      Start(s, run);
    } else {
      FAIL() << "run " << run << ": unexpected line '" << line << "'";
    }
  }
  long long prefAcks = 0, walletAcks = 0, runAcks = 0;
  int unacknowledgedCommits = 0;

 private:
  int lastPref_ = 0;
  WalletState lastWallet_;
  int lastRuns_ = 0;
};

TEST(StoreKillHarness, EveryAcknowledgedChangeSurvivesSigkillAtRandomMoments) {
  const std::string dir = FreshDir("store-kill");
  const std::string data = dir + "/data";
  std::filesystem::create_directories(data);
  const std::string catalogue = WriteCatalogue(dir);
  const std::string writerErr = dir + "/writer-stderr.txt";

  // A fixed seed keeps a failing run repeatable.
  const unsigned seed = 20261222;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 99);

  Ledger ledger;
  int kills = 0, killedWhileOpening = 0;
  const auto harnessStart = Clock::now();
  for (int run = 0; run < kKills; ++run) {
    ASSERT_LT(Clock::now() - harnessStart, kHarnessLimit) << "harness too slow: " << kills << " kills so far";
    Child writer({LUNDER_STORE_WRITER_EXE, data, catalogue}, writerErr);
    const auto spawned = Clock::now();
    bool started = false;
    auto consumeUntil = [&](Clock::time_point until) {
      while (auto line = writer.ReadLine(until)) {
        started = started || line->rfind("S ", 0) == 0;
        ledger.Line(*line, run);
        if (::testing::Test::HasFatalFailure()) return;
      }
    };
    // Most kills land while the writer works; some while it is still opening its stores.
    if (percent(random) < 15) {
      consumeUntil(spawned + milliseconds(std::uniform_int_distribution<int>(0, 15)(random)));
    } else {
      const auto line = writer.ReadLine(spawned + std::chrono::seconds(30));
      ASSERT_TRUE(line) << "run " << run << ": no start state from the writer; " << ReadFile(writerErr);
      started = true;
      ledger.Line(*line, run);
      if (::testing::Test::HasFatalFailure()) return;
      consumeUntil(Clock::now() + milliseconds(std::uniform_int_distribution<int>(0, 30)(random)));
    }
    if (::testing::Test::HasFatalFailure()) return;
    writer.Kill(SIGKILL);
    // What was written before the kill is still in the pipe: those changes were acknowledged.
    consumeUntil(Clock::now() + std::chrono::seconds(10));
    if (::testing::Test::HasFatalFailure()) return;
    const Child::Status status = writer.Wait(Clock::now() + std::chrono::seconds(10));
    ASSERT_FALSE(status.exited) << "run " << run << ": the writer ended by itself with " << status.code << "; "
                                << ReadFile(writerErr);
    ASSERT_EQ(status.signal, SIGKILL) << "run " << run << ": the writer died of another signal";
    ++kills;
    killedWhileOpening += !started;
  }

  // A last, unhurried start: both stores open, state as acknowledged, owned items a prefix.
  Child check({LUNDER_STORE_WRITER_EXE, data, catalogue, "--check"}, writerErr);
  const auto lines = check.ReadRest(Clock::now() + std::chrono::seconds(60));
  const Child::Status status = check.Wait(Clock::now() + std::chrono::seconds(10));
  ASSERT_TRUE(status.exited && status.code == 0) << ReadFile(writerErr);
  ASSERT_EQ(lines.size(), 3u);
  ledger.Line(lines[0], kKills);
  ledger.Line(lines[1], kKills);
  EXPECT_EQ(lines[2], "C 1") << "owned items are not exactly the ones bought";
  EXPECT_EQ(CorruptLeftovers(data), std::vector<std::string>{}) << "a store was found unreadable and moved aside";

  EXPECT_GE(kills, 200);
  EXPECT_GT(ledger.prefAcks, kills) << "too few saves between kills to prove anything";
  EXPECT_GT(ledger.walletAcks, kills);
  EXPECT_GT(ledger.runAcks, kills / 2) << "too few runs kept between kills to prove anything";
  std::printf("[ figures ] kill harness: seed %u, %d SIGKILLs (%d while opening), %lld preference saves, %lld "
              "wallet changes and %lld runs acknowledged, %d restarts found an unacknowledged change committed\n",
              seed, kills, killedWhileOpening, ledger.prefAcks, ledger.walletAcks, ledger.runAcks,
              ledger.unacknowledgedCommits);
}

TEST(StoreFaults, AFullDiskAtLaunchLeavesHealthyStoresUntouchedForTheNextLaunch) {
  const std::string dir = FreshDir("store-full-disk");
  const std::string data = dir + "/data";
  std::filesystem::create_directories(data);
  const std::string catalogue = WriteCatalogue(dir);
  {
    Child writer({LUNDER_STORE_WRITER_EXE, data, catalogue}, dir + "/writer-stderr.txt");
    for (int walletAcks = 0; walletAcks < 20;) {
      const auto line = writer.ReadLine(Clock::now() + std::chrono::seconds(30));
      ASSERT_TRUE(line) << ReadFile(dir + "/writer-stderr.txt");
      walletAcks += line->rfind("W ", 0) == 0;
    }
    writer.Kill(SIGKILL);
    writer.Wait(Clock::now() + std::chrono::seconds(10));
  }
  const RunResult before = RunToEnd({LUNDER_STORE_WRITER_EXE, data, catalogue, "--check"}, dir, 60);
  ASSERT_TRUE(before.status.exited && before.status.code == 0) << before.err;
  StartState progress;
  ASSERT_TRUE(ParseStart(Lines(before.out).at(0), progress)) << before.out;
  ASSERT_GT(progress.counter, 0);
  ASSERT_GT(progress.wallet.owned, 0);
  const std::string prefsBytes = ReadFile(data + "/preferences.sqlite");
  const std::string walletBytes = ReadFile(data + "/wallet.sqlite");
  const std::string runsBytes = ReadFile(data + "/runs.sqlite");

  const RunResult full = RunToEnd({LUNDER_STORE_WRITER_EXE, data, catalogue, "--check", "--full-disk"}, dir, 60);
  ASSERT_TRUE(full.status.exited && full.status.code == 0) << full.out << full.err;
  std::vector<std::string> logged, state;
  for (const std::string& line : Lines(full.out)) (line.rfind("L ", 0) == 0 ? logged : state).push_back(line);
  // This launch runs on empty stores in memory, and says so once for each.
  EXPECT_EQ(state, (std::vector<std::string>{"S 0 1 0 0", "R 0 1", "C 1"}));
  ASSERT_EQ(logged.size(), 3u) << full.out;
  for (const std::string& line : logged)
    EXPECT_NE(line.find("running without it this time and leaving the file as it is"), std::string::npos) << line;

  EXPECT_EQ(CorruptLeftovers(data), std::vector<std::string>{}) << "a healthy store was moved aside";
  EXPECT_TRUE(ReadFile(data + "/preferences.sqlite") == prefsBytes) << "the preference file was changed";
  EXPECT_TRUE(ReadFile(data + "/wallet.sqlite") == walletBytes) << "the wallet file was changed";
  EXPECT_TRUE(ReadFile(data + "/runs.sqlite") == runsBytes) << "the run store's file was changed";
  const RunResult after = RunToEnd({LUNDER_STORE_WRITER_EXE, data, catalogue, "--check"}, dir, 60);
  EXPECT_EQ(after.out, before.out) << "the launch after the full disk lost progress";

  // The game itself under the same limit, as a player's shell would set it (SIGXFSZ not
  // ignored): it plays on, and the files are still as they were.
  const RunResult game = RunToEnd({"/bin/sh", "-c", "ulimit -f 0; exec \"$0\" \"$@\"", LUNDER_EXE, "--headless",
                                   "--frames", "60", "--seed", "1", "--trace", "-", "--data-dir", data},
                                  dir, 60);
  EXPECT_TRUE(game.status.exited && game.status.code == 0)
      << "exit " << game.status.code << ", signal " << game.status.signal << "\n" << game.out;
  const std::vector<std::string> trace = Lines(game.out);
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                          [](const std::string& l) {
                            return l.find("running without it this time and leaving the file as it is") !=
                                   std::string::npos;
                          }),
            2)
      << game.out;
  EXPECT_EQ(CorruptLeftovers(data), std::vector<std::string>{});
  EXPECT_TRUE(ReadFile(data + "/preferences.sqlite") == prefsBytes);
  EXPECT_TRUE(ReadFile(data + "/wallet.sqlite") == walletBytes);
}

TEST(StoreFaults, ASecondGameOnTheSameDataFolderIsRefusedUntilTheFirstIsGone) {
  const std::string dir = FreshDir("store-second-game");
  const std::string data = dir + "/data";
  const std::string script = dir + "/long.script";
  { std::ofstream(script) << "wait 60\nquit\n"; }
  Child first({LUNDER_EXE, "--headless", "--realtime", "--trace", "-", "--seed", "1", "--data-dir", data, "--script",
               script},
              dir + "/first-stderr.txt");
  ASSERT_TRUE(first.ReadLine(Clock::now() + std::chrono::seconds(30)))
      << "the first game did not start: " << ReadFile(dir + "/first-stderr.txt");

  const RunResult second = RunToEnd({LUNDER_EXE, "--headless", "--frames", "3", "--data-dir", data}, dir, 60);
  EXPECT_TRUE(second.status.exited) << second.err;
  EXPECT_EQ(second.status.code, 2) << second.err;
  EXPECT_NE(second.err.find("the data folder " + data + " is in use by another running lunder (process "),
            std::string::npos)
      << second.err;
  EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << "one clear line: " << second.err;

  // The kernel drops the lock with its holder, however it ends: nothing stale blocks the next.
  first.Kill(SIGKILL);
  ASSERT_EQ(first.Wait(Clock::now() + std::chrono::seconds(10)).signal, SIGKILL);
  const RunResult third = RunToEnd({LUNDER_EXE, "--headless", "--frames", "3", "--data-dir", data}, dir, 60);
  EXPECT_TRUE(third.status.exited && third.status.code == 0) << third.err;

  // Two games started together on a new folder: exactly one plays, the other is refused.
  for (int round = 0; round < 4; ++round) {
    const std::string fresh = dir + "/together-" + std::to_string(round);
    std::vector<std::unique_ptr<Child>> pair;
    for (int i = 0; i < 2; ++i)
      pair.push_back(std::make_unique<Child>(
          std::vector<std::string>{LUNDER_EXE, "--headless", "--realtime", "--trace", "-", "--seed", "1",
                                   "--data-dir", fresh, "--script", script},
          dir + "/together-stderr-" + std::to_string(i) + ".txt"));
    // A refused game ends before its trace opens: its output closes with no line. The one
    // playing is killed only once both are known, so it holds the folder throughout.
    std::vector<bool> started;
    for (auto& game : pair) started.push_back(game->ReadLine(Clock::now() + std::chrono::seconds(30)).has_value());
    int playing = 0, refused = 0;
    for (std::size_t i = 0; i < pair.size(); ++i) {
      if (started[i]) {
        ++playing;
        pair[i]->Kill(SIGKILL);
      }
      const Child::Status status = pair[i]->Wait(Clock::now() + std::chrono::seconds(10));
      refused += !started[i] && status.exited && status.code == 2;
    }
    EXPECT_EQ(playing, 1) << "round " << round;
    EXPECT_EQ(refused, 1) << "round " << round;
  }
}
