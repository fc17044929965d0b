// What a save costs the frame that makes it while another process holds the store file's
// write lock (a backup tool, a second program): a preference save and a wallet change, each
// timed on the calling thread. Neither may stall a frame for more than a few milliseconds.
// Besides the mean, each run reports the slowest single call.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/platform/ForeignWriteLock.h"
#include "engine/Debug.h"
#include "engine/StackTrace.h"
#include "game/general/CreditWallet.h"
#include "platform/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;

// The first error logged on a thread sets up its symbol tables for stack traces (tens of
// milliseconds, whatever logged it); a game's main thread has long paid that.
void Warm() {
  engine::Debug::SetQuiet(true);
  engine::CaptureLogStackTrace();
}

// Times each call of `body`, for the slowest one beside the benchmark's mean.
template <class Body>
void TimeEach(benchmark::State& state, Body body) {
  double slowest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    slowest = std::max(slowest, took.count());
  }
  state.counters["max_ms"] = slowest;
}

fs::path Folder(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("lunder-bench-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void BM_PreferenceSaveWhileLockedElsewhere(benchmark::State& state) {
  Warm();
  const fs::path dir = Folder("prefs");
  const std::string path = (dir / "p.sqlite").string();
  auto store = platform::SqlitePreferenceStore::Open(path);
  store->SetInt("Highscore", 0);
  store->Save();
  {
    platform_test::ForeignWriteLock lock(path);
    int n = 0;
    TimeEach(state, [&] {
      store->SetInt("Highscore", ++n);
      benchmark::DoNotOptimize(store->Save());
    });
  }
  store.reset();
  fs::remove_all(dir);
}
BENCHMARK(BM_PreferenceSaveWhileLockedElsewhere)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_WalletChangeWhileLockedElsewhere(benchmark::State& state) {
  Warm();
  const fs::path dir = Folder("wallet");
  const std::string path = (dir / "wallet.sqlite").string();
  { std::ofstream(dir / "products.json") << R"({"products": []})"; }
  VantorGames::CreditWallet::Open(path, (dir / "products.json").string());
  VantorGames::CreditWallet::AddCurrency("credits", 1);
  {
    platform_test::ForeignWriteLock lock(path);
    TimeEach(state, [] { benchmark::DoNotOptimize(VantorGames::CreditWallet::AddCurrency("credits", 1)); });
  }
  VantorGames::CreditWallet::Close();
  fs::remove_all(dir);
}
BENCHMARK(BM_WalletChangeWhileLockedElsewhere)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
