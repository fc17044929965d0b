// The kill harness: a writer process changes preferences and the wallet and keeps runs in
// the run store in a loop and is killed with SIGKILL at random moments, hundreds of times.
// Each restart must find stores that open, every acknowledged save, no wallet change lost
// or half-applied, and every acknowledged run kept whole.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
