// lunder-store-writer: changes the preference store and the credit wallet in a loop and
// acknowledges each change once it has returned, for the kill harness in tests/stress.
//
//   lunder-store-writer DATA_DIR CATALOGUE [--check] [--full-disk]
//
// Prints, one line each, unbuffered:
//   S <counter> <prefs-consistent 0|1> <balance> <owned>   the state found at start
//   P <counter>                                           a preference save returned
//   W <balance> <owned>                                   a wallet change returned
//   R <runs> <consistent 0|1>                             the kept runs found at start
//   K <runs>                                              a run was kept
//   C <ok 0|1>                                            (--check) owned items form a prefix
//   L <message>                                           (--full-disk) a warning or error logged
// With --check it exits after the state lines; otherwise it loops until killed (bounded).
// --full-disk sets a file size limit of 0 before the stores open, so every write to a file
// fails as on a full disk (SIGXFSZ ignored); log lines come on the pipe, since standard
// error, a file, cannot take them then.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "StoreWriterRules.h"
#include "engine/Debug.h"
#include "game/general/CreditWallet.h"
#include "platform/PlayerPrefs.h"
#include "platform/RunStore.h"

using namespace lunder_stress;
using VantorGames::CreditWallet;
using VantorGames::PurchaseResult;

namespace {

// Straight to the pipe: an acknowledgement must not wait in a buffer that dies with us.
void Say(const std::string& line) {
  std::string text = line + "\n";
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n <= 0) _exit(4);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool Owned(int index) { return CreditWallet::IsOwned(ProductId(index)); }

// Items are bought in catalogue order, so the owned ones are a prefix: find its length.
int OwnedCount() {
  int lo = 0, hi = kProducts;  // Owned(i) for i < lo; answer in [lo, hi]
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (Owned(mid)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Every kept run is whole: its fields and its replay are those of the round that kept it
// (the round is its jump count), and the latest runs all still have their replays.
bool RunsConsistent(const platform::RunStore& runs, int count) {
  const auto all = runs.Best(count + 1);
  if (static_cast<int>(all.size()) != count) return false;
  for (const auto& r : all) {
    if (r.loops != RunLoops(r.jumps) || r.seed != std::to_string(r.jumps)) return false;
    const auto replay = runs.ReplayOf(r.id);
    if (replay && std::string(replay->begin(), replay->end()) != RunReplay(r.jumps)) return false;
    if (!replay && r.jumps > count - platform::RunStore::kReplaysOfLatest) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: lunder-store-writer DATA_DIR CATALOGUE [--check] [--full-disk]\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool check = false, fullDisk = false;
  for (int i = 3; i < argc; ++i) {
    const std::string flag = argv[i];
    check = check || flag == "--check";
    fullDisk = fullDisk || flag == "--full-disk";
  }
  if (fullDisk) {
    engine::Debug::SetQuiet(true);
    engine::Debug::logMessageReceived().Add([](const std::string& message, const std::string&, engine::LogType type) {
      if (type != engine::LogType::Log) Say("L " + message);
    });
    signal(SIGXFSZ, SIG_IGN);
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_FSIZE, &none) != 0) {
      std::perror("setrlimit");
      return 2;
    }
  }

  platform::PlayerPrefs::OpenIn(dir);
  CreditWallet::Open(dir + "/" + VantorGames::kWalletFileName, argv[2]);

  int counter = platform::PlayerPrefs::GetInt(kCounterKey, 0);
  const bool consistent = platform::PlayerPrefs::GetString(kTextKey, "") == PrefText(counter) &&
                          platform::PlayerPrefs::GetInt(kCheckKey, 0) == PrefCheck(counter);
  WalletState wallet{CreditWallet::GetCurrency(CreditWallet::kCredits), OwnedCount()};
  Say("S " + std::to_string(counter) + " " + (consistent ? "1" : "0") + " " + std::to_string(wallet.balance) + " " +
      std::to_string(wallet.owned));
  auto runs = platform::RunStore::Open(dir + "/" + platform::kRunStoreFileName);
  int runCount = runs->Count();
  Say("R " + std::to_string(runCount) + " " + (RunsConsistent(*runs, runCount) ? "1" : "0"));

  if (check) {
    bool prefix = true;
    for (int i = 0; i < kProducts; ++i) prefix = prefix && Owned(i) == (i < wallet.owned);
    Say(std::string("C ") + (prefix ? "1" : "0"));
    return 0;
  }

  for (int round = 0; round < 1000000; ++round) {
    ++counter;
    platform::PlayerPrefs::SetInt(kCounterKey, counter);
    platform::PlayerPrefs::SetString(kTextKey, PrefText(counter));
    platform::PlayerPrefs::SetInt(kCheckKey, PrefCheck(counter));
    platform::PlayerPrefs::Save();
    Say("P " + std::to_string(counter));

    const WalletState next = NextWalletState(wallet);
    if (next.owned > wallet.owned) {
      const PurchaseResult r = CreditWallet::Purchase(ProductId(wallet.owned));
      if (r != PurchaseResult::Bought) {
        std::fprintf(stderr, "purchase of %s: %s\n", ProductId(wallet.owned).c_str(),
                     std::string(VantorGames::PurchaseResultName(r)).c_str());
        return 3;
      }
    } else {
      CreditWallet::AddCurrency(CreditWallet::kCredits, next.balance - wallet.balance);
    }
    wallet = next;
    Say("W " + std::to_string(wallet.balance) + " " + std::to_string(wallet.owned));

    // Runs are numbered by the count kept so far, so a restart can tell each from its fields.
    const int kept = runCount + 1;
    platform::RunRecord run;
    run.finishedAtMs = 1'700'000'000'000 + kept;
    run.loops = RunLoops(kept);
    run.jumps = kept;
    run.seed = std::to_string(kept);
    const std::string replay = RunReplay(kept);
    if (runs->Add(run, std::vector<std::uint8_t>(replay.begin(), replay.end())) == 0) {
      std::fprintf(stderr, "run %d was not kept\n", kept);
      return 3;
    }
    runCount = kept;
    Say("K " + std::to_string(runCount));
  }
  return 0;
}
