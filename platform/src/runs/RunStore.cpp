// The run store over SQLite. Ranking is one ORDER BY shared by the listing, the rank and the
// replay trimming, so the three always agree.
#include "platform/RunStore.h"

#include <filesystem>
#include <mutex>

#include "../storage/SqliteFile.h"
#include "engine/Debug.h"
#include "engine/Device.h"

namespace platform {

namespace {

// Keeps finished runs in one SQLite table and answers questions about their ranking, their number
// and their replays. Add writes a run and trims older replays in a single transaction, so either
// both take effect or neither does. A RunStore owns one connection, and its mutex makes the
// queries take turns; without a connection they return zero or nothing. Runs holds the store the
// program currently uses and opens it on first request.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS runs(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  finished_at INTEGER NOT NULL,
  loops INTEGER NOT NULL CHECK (loops >= 0),
  continues INTEGER NOT NULL CHECK (continues >= 0),
  jumps INTEGER NOT NULL,
  top_speed REAL NOT NULL,
  loop_streak INTEGER NOT NULL,
  arms TEXT NOT NULL,
  hands TEXT NOT NULL,
  seed TEXT NOT NULL,
  replay BLOB);
CREATE INDEX IF NOT EXISTS runs_by_rank ON runs(loops DESC, continues ASC, finished_at ASC, id ASC);
)sql";

// Every column the store reads and writes; a file with other columns is moved aside.
const std::vector<sqlite::TableShape> kShape = {
    {"runs", {"id", "finished_at", "loops", "continues", "jumps", "top_speed", "loop_streak", "arms", "hands",
              "seed", "replay"}}};

// A macro, so that it can be joined to string literals. The id as last term leaves no ties. The
// index in kSchema and the comparison in RankOf spell out the same order by hand and must change
// along with it.
#define LUNDER_RANK_ORDER "loops DESC, continues ASC, finished_at ASC, id ASC"

// ReadRow reads these by position, so both must keep the same order. The last term yields 0 or 1,
// which tells whether a replay exists without fetching the blob.
constexpr const char* kColumns =
    "id, finished_at, loops, continues, jumps, top_speed, loop_streak, arms, hands, seed, replay IS NOT NULL";

RunRecord ReadRow(sqlite3_stmt* s) {
  RunRecord r;
  r.id = sqlite3_column_int64(s, 0);
  r.finishedAtMs = sqlite3_column_int64(s, 1);
  r.loops = sqlite3_column_int(s, 2);
  r.continues = sqlite3_column_int(s, 3);
  r.jumps = sqlite3_column_int(s, 4);
  r.topSpeed = sqlite3_column_double(s, 5);
  r.loopStreak = sqlite3_column_int(s, 6);
  // A NULL column gives a null pointer, which must not reach std::string; it reads as empty text.
  auto text = [s](int c) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, c))) : std::string();
  };
  r.arms = text(7);
  r.hands = text(8);
  r.seed = text(9);
  r.hasReplay = sqlite3_column_int(s, 10) != 0;
  return r;
}

// A prepared statement for the queries that read blobs and doubles, which the shared helper
// does not cover.
struct Stmt {
  // Stays null when the SQL could not be prepared, so callers test it before binding or stepping.
  sqlite3_stmt* s = nullptr;
  Stmt(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) s = nullptr;
  }
  ~Stmt() {
    if (s) sqlite3_finalize(s);
  }
  // A copy would finalize the same statement twice.
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
};

}  // namespace

struct RunStore::Db {
  mutable std::mutex mutex;
  std::unique_ptr<sqlite::Connection> connection;
  std::string location;
};

RunStore::RunStore(std::unique_ptr<Db> db) : db_(std::move(db)) {}
// Defined here, where Db is a complete type, as the unique_ptr needs to delete it.
RunStore::~RunStore() = default;

std::unique_ptr<RunStore> RunStore::Open(const std::string& path) {
  auto db = std::make_unique<Db>();
  auto opened = sqlite::Open(
      path, kSchema, kShape, [](sqlite3* c) { return sqlite::Exec(c, "SELECT count(*) FROM runs"); }, "run store");
  // A file that cannot be opened still gives a working store, but its runs last only as long as
  // the object.
  if (!opened.connection) return InMemory();
  db->connection = std::move(opened.connection);
  db->location = path;
  return std::unique_ptr<RunStore>(new RunStore(std::move(db)));
}

std::unique_ptr<RunStore> RunStore::InMemory() {
  auto db = std::make_unique<Db>();
  auto opened = sqlite::Open(":memory:", kSchema, kShape, [](sqlite3*) { return true; }, "run store");
  db->connection = std::move(opened.connection);
  db->location = "memory";
  return std::unique_ptr<RunStore>(new RunStore(std::move(db)));
}

// Returns the new row's id, or 0 when nothing was kept; SQLite hands out ids from 1 here, so 0 is
// free to mean failure.
std::int64_t RunStore::Add(const RunRecord& run, const std::vector<std::uint8_t>& replay) {
  std::lock_guard lock(db_->mutex);
  if (!db_->connection) return 0;
  sqlite3* db = db_->connection->db;
  std::string error;
  // IMMEDIATE takes the write lock at once, so a database busy with another writer fails here,
  // before any work is done.
  if (!sqlite::Exec(db, "BEGIN IMMEDIATE", &error)) {
    engine::Debug::LogWarning("The run could not be kept: " + error);
    return 0;
  }
  std::int64_t id = 0;
  {
    Stmt insert(db,
                "INSERT INTO runs(finished_at, loops, continues, jumps, top_speed, loop_streak, arms, hands, seed, "
                "replay) VALUES(?,?,?,?,?,?,?,?,?,?)");
    if (insert.s) {
      sqlite3_bind_int64(insert.s, 1, run.finishedAtMs);
      sqlite3_bind_int(insert.s, 2, run.loops);
      sqlite3_bind_int(insert.s, 3, run.continues);
      sqlite3_bind_int(insert.s, 4, run.jumps);
      sqlite3_bind_double(insert.s, 5, run.topSpeed);
      sqlite3_bind_int(insert.s, 6, run.loopStreak);
      sqlite3_bind_text(insert.s, 7, run.arms.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert.s, 8, run.hands.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert.s, 9, run.seed.c_str(), -1, SQLITE_TRANSIENT);
      // An empty replay becomes NULL, so hasReplay reads false and ReplayOf finds nothing.
      if (replay.empty()) sqlite3_bind_null(insert.s, 10);
      else sqlite3_bind_blob(insert.s, 10, replay.data(), static_cast<int>(replay.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(insert.s) == SQLITE_DONE) id = sqlite3_last_insert_rowid(db);
    }
  }
  // Clears only the blob; the run itself stays in the ranking. A replay survives if its run is
  // among the best or among the latest. With limits of 2 and 1, and runs 1 to 4 ranked 3, 1, 4, 2,
  // runs 3 and 1 keep theirs as best and 4 as latest, while 2 loses its own. Runs without a replay
  // also take up places in both limits.
  const std::string trim = "UPDATE runs SET replay = NULL WHERE replay IS NOT NULL"
                           " AND id NOT IN (SELECT id FROM runs ORDER BY " LUNDER_RANK_ORDER " LIMIT " +
                           std::to_string(kReplaysOfBest) + ") AND id NOT IN (SELECT id FROM runs ORDER BY id DESC LIMIT " +
                           std::to_string(kReplaysOfLatest) + ")";
  if (id == 0 || !sqlite::Exec(db, trim, &error) || !sqlite::Exec(db, "COMMIT", &error)) {
    // With id 0 neither the trim nor the COMMIT ran, so error is still empty. The message is
    // fetched before ROLLBACK can replace it.
    if (id == 0) error = sqlite3_errmsg(db);
    sqlite::Exec(db, "ROLLBACK");
    engine::Debug::LogWarning("The run could not be kept: " + error);
    return 0;
  }
  return id;
}

std::vector<RunRecord> RunStore::Best(int count) const {
  std::vector<RunRecord> out;
  std::lock_guard lock(db_->mutex);
  // SQLite treats a negative LIMIT as no limit, so such counts must stop here.
  if (!db_->connection || count <= 0) return out;
  Stmt q(db_->connection->db,
         std::string("SELECT ") + kColumns + " FROM runs ORDER BY " LUNDER_RANK_ORDER " LIMIT " + std::to_string(count));
  while (q.s && sqlite3_step(q.s) == SQLITE_ROW) out.push_back(ReadRow(q.s));
  return out;
}

// Ranks start at 1, and 0 means that the id is unknown or the query failed. If a run has 3 loops
// and 1 continue, others with 5 loops, or with 3 loops and no continues, are ahead of it, which
// makes it third.
int RunStore::RankOf(std::int64_t id) const {
  std::lock_guard lock(db_->mutex);
  if (!db_->connection) return 0;
  // The runs ranked ahead of this one, plus one; the order's terms compared one by one.
  Stmt q(db_->connection->db,
         "SELECT (SELECT count(*) FROM runs o WHERE o.loops > r.loops OR (o.loops = r.loops AND (o.continues < "
         "r.continues OR (o.continues = r.continues AND (o.finished_at < r.finished_at OR (o.finished_at = "
         "r.finished_at AND o.id < r.id)))))) + 1 FROM runs r WHERE r.id = ?");
  if (!q.s) return 0;
  sqlite3_bind_int64(q.s, 1, id);
  return sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
}

std::optional<std::vector<std::uint8_t>> RunStore::ReplayOf(std::int64_t id) const {
  std::lock_guard lock(db_->mutex);
  if (!db_->connection) return std::nullopt;
  Stmt q(db_->connection->db, "SELECT replay FROM runs WHERE id = ? AND replay IS NOT NULL");
  if (!q.s) return std::nullopt;
  sqlite3_bind_int64(q.s, 1, id);
  if (sqlite3_step(q.s) != SQLITE_ROW) return std::nullopt;
  // The pointer belongs to the statement, so the bytes are copied out before q is finalized on
  // return.
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(q.s, 0));
  return std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(q.s, 0));
}

int RunStore::Count() const {
  std::lock_guard lock(db_->mutex);
  if (!db_->connection) return 0;
  Stmt q(db_->connection->db, "SELECT count(*) FROM runs");
  return q.s && sqlite3_step(q.s) == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 0;
}

// Needs no lock, since the location is set before the store is built and not changed afterwards.
std::string RunStore::Location() const { return db_->location; }

// --- The current store -----------------------------------------------------------------------

namespace {
std::mutex g_currentMutex;
std::unique_ptr<RunStore> g_current;
}  // namespace

// The lock covers the opening, so two threads cannot both create the store. It is released on
// return, however, so the reference holds only until Set replaces the store.
RunStore& Runs::Current() {
  std::lock_guard lock(g_currentMutex);
  if (!g_current) {
    const std::string data = engine::Application::persistentDataPath();
    g_current = data.empty() ? RunStore::InMemory()
                             : RunStore::Open((std::filesystem::path(data) / kRunStoreFileName).string());
  }
  return *g_current;
}

// Destroys the previous store. After a null one, the next Current opens the default again.
void Runs::Set(std::unique_ptr<RunStore> store) {
  std::lock_guard lock(g_currentMutex);
  g_current = std::move(store);
}

}  // namespace platform
