// The player's record of finished runs: every run's summary, and the replays of the best
// runs and of the latest ones. A SQLite file in the data folder ("runs.sqlite"), written the
// way the other stores are: WAL journal, synchronous=FULL, each run added in one
// transaction, so a run is either wholly kept or not at all, whenever the process dies.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct RunRecord {
  std::int64_t id = 0;             // set by the store
  std::int64_t finishedAtMs = 0;   // Unix time (UTC) of the run's end, milliseconds
  int loops = 0;
  int continues = 0;               // continues used (0: a clean run)
  int jumps = 0;
  int loopStreak = 0;              // longest stretch of loops between continues
  double topSpeed = 0;             // mph, as the game-over screen shows it
  std::string arms, hands;         // the garments worn
  std::string seed;                // the process seed the run was played under
  bool hasReplay = false;
};

class RunStore {
 public:
  // Replays kept: those of the best runs and those of the latest runs (the two may overlap).
  static constexpr int kReplaysOfBest = 50;
  static constexpr int kReplaysOfLatest = 20;

  // A file that cannot be read as a run store is moved aside and a fresh one started; a
  // file that cannot be opened at all leaves the store in memory for this launch.
  static std::unique_ptr<RunStore> Open(const std::string& path);
  static std::unique_ptr<RunStore> InMemory();
  ~RunStore();

  // Adds a finished run with its replay (empty: none) and drops the replays that fall out of
  // both kept sets, all in one transaction. Returns the run's id, 0 when it could not be kept.
  std::int64_t Add(const RunRecord& run, const std::vector<std::uint8_t>& replay);
  // The best runs: more loops first, then fewer continues, then the earlier end.
  std::vector<RunRecord> Best(int count) const;
  // 1 for the best run; 0 for an unknown id.
  int RankOf(std::int64_t id) const;
  std::optional<std::vector<std::uint8_t>> ReplayOf(std::int64_t id) const;
  int Count() const;
  std::string Location() const;  // the file, or "memory"

 private:
  struct Db;
  explicit RunStore(std::unique_ptr<Db> db);
  std::unique_ptr<Db> db_;
};

inline constexpr const char* kRunStoreFileName = "runs.sqlite";

// The store the game uses. Until one is set, the first use opens
// <persistentDataPath>/runs.sqlite, or a memory store when no data folder is set.
struct Runs {
  static RunStore& Current();
  static void Set(std::unique_ptr<RunStore> store);
};

}  // namespace platform
