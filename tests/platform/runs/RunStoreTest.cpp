// The run store on a temporary file: the ranking order, the rank of one run, which replays
// are kept, and what survives a reopen or an unreadable file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "TestSupport.h"
#include "platform/RunStore.h"

using platform::RunRecord;
using platform::RunStore;
using platform_test::TempDir;

namespace {

RunRecord MakeRun(int loops, int continues, std::int64_t at) {
  RunRecord r;
  r.loops = loops;
  r.continues = continues;
  r.finishedAtMs = at;
  r.jumps = loops * 3;
  r.loopStreak = loops;
  r.topSpeed = (loops * 0.14 + 1) * 10;
  r.arms = "LeatherArms0";
  r.hands = "HandsGloveFingerless0";
  r.seed = "7";
  return r;
}

std::vector<std::uint8_t> Blob(int n) { return std::vector<std::uint8_t>(static_cast<std::size_t>(n % 50 + 1), static_cast<std::uint8_t>(n)); }

}  // namespace

TEST(RunStore, ListsByLoopsThenFewerContinuesThenEarlierEnd) {
  TempDir dir;
  auto store = RunStore::Open(dir.file("runs.sqlite"));
  struct Case { int loops, continues; std::int64_t at; };
  // Added out of order; the expected place of each is its index in `ranked`.
  const std::vector<Case> ranked = {{12, 0, 500}, {12, 1, 100}, {12, 1, 300}, {9, 0, 50}, {3, 2, 10}, {0, 0, 1}};
  std::map<std::int64_t, std::size_t> placeOf;
  for (std::size_t i : {4u, 1u, 5u, 0u, 3u, 2u}) {
    const std::int64_t id = store->Add(MakeRun(ranked[i].loops, ranked[i].continues, ranked[i].at), Blob(static_cast<int>(i)));
    ASSERT_GT(id, 0);
    placeOf[id] = i;
  }
  const auto best = store->Best(10);
  ASSERT_EQ(best.size(), ranked.size());
  for (std::size_t i = 0; i < best.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(best[i].loops, ranked[i].loops);
    EXPECT_EQ(best[i].continues, ranked[i].continues);
    EXPECT_EQ(best[i].finishedAtMs, ranked[i].at);
    EXPECT_EQ(placeOf[best[i].id], i);
    EXPECT_EQ(store->RankOf(best[i].id), static_cast<int>(i) + 1);
    EXPECT_TRUE(best[i].hasReplay);
  }
  EXPECT_EQ(store->Best(2).size(), 2u);
  EXPECT_EQ(store->RankOf(9999), 0);
  // Two runs equal in every term are told apart by the order they were kept in.
  const std::int64_t first = store->Add(MakeRun(1, 0, 7), {});
  const std::int64_t second = store->Add(MakeRun(1, 0, 7), {});
  EXPECT_EQ(store->RankOf(second), store->RankOf(first) + 1);
  EXPECT_FALSE(store->ReplayOf(first).has_value());
}

TEST(RunStore, KeepsEveryRunButOnlyTheReplaysOfTheBestAndTheLatest) {
  TempDir dir;
  const std::string path = dir.file("runs.sqlite");
  std::map<std::int64_t, int> loopsOf;
  {
    auto store = RunStore::Open(path);
    // 150 runs whose loops rise and fall, so the best and the latest are different runs.
    for (int n = 0; n < 150; ++n) {
      const int loops = (n * 37) % 101;
      const std::int64_t id = store->Add(MakeRun(loops, n % 3, 1000 + n), Blob(n));
      ASSERT_GT(id, 0);
      loopsOf[id] = n;
    }
  }
  auto store = RunStore::Open(path);  // all of it came back from the file
  ASSERT_EQ(store->Count(), 150);
  std::set<std::int64_t> best, latest;
  for (const auto& r : store->Best(RunStore::kReplaysOfBest)) best.insert(r.id);
  for (const auto& [id, n] : loopsOf)
    if (n >= 150 - RunStore::kReplaysOfLatest) latest.insert(id);
  int kept = 0;
  for (const auto& [id, n] : loopsOf) {
    const auto replay = store->ReplayOf(id);
    const bool shouldKeep = best.count(id) || latest.count(id);
    EXPECT_EQ(replay.has_value(), shouldKeep) << "run " << n;
    if (replay) {
      EXPECT_EQ(*replay, Blob(n));
      ++kept;
    }
  }
  EXPECT_LT(kept, RunStore::kReplaysOfBest + RunStore::kReplaysOfLatest + 1);
  EXPECT_GE(kept, RunStore::kReplaysOfBest);
}

TEST(RunStore, AnUnreadableFileIsMovedAsideAndAFreshStoreStarts) {
  TempDir dir;
  const std::string path = dir.file("runs.sqlite");
  { std::ofstream(path, std::ios::binary) << std::string(4096, 'x'); }
  auto store = RunStore::Open(path);
  EXPECT_EQ(store->Location(), path);
  EXPECT_EQ(store->Count(), 0);
  EXPECT_GT(store->Add(MakeRun(4, 0, 1), Blob(1)), 0);
  int movedAside = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    movedAside += e.path().filename().string().find("runs.sqlite.corrupt-") == 0;
  EXPECT_EQ(movedAside, 1);
}
