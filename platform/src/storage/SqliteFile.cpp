// SQLite opening with the move-aside rule for corrupt files, write transactions that keep the
// reason of a failure, and small statement helpers shared by the preference store and the wallet.
#include "SqliteFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/Debug.h"
#include "platform/Clock.h"

namespace platform::sqlite {
namespace fs = std::filesystem;

Connection::~Connection() {
  if (db) sqlite3_close_v2(db);
}

bool Exec(sqlite3* db, std::string_view sql, std::string* error) {
  char* message = nullptr;
  const std::string text(sql);
  const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    if (error) *error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return false;
  }
  return true;
}

Statement::Statement(sqlite3* db, std::string_view sql) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
}
Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}
Statement& Statement::Bind(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}
Statement& Statement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}
Statement& Statement::BindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}
int Statement::Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }
void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}
bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
std::string Statement::Text(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::string TimestampSuffix() {
  const CivilTime c = Clock::UtcNow();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return buf;
}

namespace {

enum class Attempt { Ok, Corrupt, Unavailable };

// Only these say the bytes themselves are wrong. Every other failure (I/O, a full disk, a
// lock held elsewhere, no permission, no memory) says nothing about the file, and moving it
// aside would throw away a player's progress that the next launch could read.
bool IsCorrupt(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

Attempt Classify(int rc) { return IsCorrupt(rc) ? Attempt::Corrupt : Attempt::Unavailable; }

void SetBusyTimeout(sqlite3* db, std::chrono::milliseconds wait) {
  sqlite3_busy_timeout(db, static_cast<int>(wait.count()));
}

// What keeps the store from using the tables it needs, or "" when they fit. A table that
// CREATE TABLE IF NOT EXISTS found already there may have other columns: every write to it
// would fail on every run, so such a file is as unusable as a corrupt one.
std::string ShapeProblem(sqlite3* db, const std::vector<TableShape>& shape, int& rc) {
  rc = SQLITE_OK;
  Statement info(db, "SELECT name, pk FROM pragma_table_info(?)");
  if (!info.ok()) {
    rc = sqlite3_errcode(db);
    return sqlite3_errmsg(db);
  }
  for (const TableShape& table : shape) {
    info.Reset();
    info.Bind(1, table.name);
    std::vector<std::pair<std::string, std::int64_t>> found;
    int step;
    while ((step = info.Step()) == SQLITE_ROW) found.emplace_back(info.Text(0), info.Int(1));
    if (step != SQLITE_DONE) {
      rc = sqlite3_errcode(db);
      return sqlite3_errmsg(db);
    }
    int keyColumns = 0;
    for (const auto& column : found) keyColumns += column.second != 0;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      const std::string_view wanted = table.columns[i];
      auto it = std::find_if(found.begin(), found.end(), [&](const auto& c) { return c.first == wanted; });
      if (it == found.end())
        return "table " + std::string(table.name) + " has no column named " + std::string(wanted);
      if (i == 0 && (it->second != 1 || keyColumns != 1))
        return "the key of table " + std::string(table.name) + " is not " + std::string(wanted) + " alone";
    }
  }
  return {};
}

Attempt TryOpen(const std::string& path, std::string_view schema, const std::vector<TableShape>& shape,
                const std::function<bool(sqlite3*)>& load, std::unique_ptr<Connection>& out, std::string& why) {
  auto c = std::make_unique<Connection>();
  int rc = sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    why = sqlite3_errstr(rc);
    return Classify(rc);
  }
  // Opening happens once, at launch: waiting for a lock here costs no frame.
  SetBusyTimeout(c->db, kPatientBusyTimeout);
  sqlite3_extended_result_codes(c->db, 1);

  // quick_check reads every page header, so garbage and truncation show here, not later.
  {
    Statement check(c->db, "PRAGMA quick_check");
    const int step = check.ok() ? check.Step() : sqlite3_errcode(c->db);
    if (step != SQLITE_ROW) {
      why = sqlite3_errmsg(c->db);
      return Classify(sqlite3_errcode(c->db));
    }
    if (check.Text(0) != "ok") {
      why = "integrity check: " + check.Text(0);
      return Attempt::Corrupt;
    }
  }
  std::string error;
  if (!Exec(c->db, "PRAGMA journal_mode=WAL", &error) || !Exec(c->db, "PRAGMA synchronous=FULL", &error) ||
      !Exec(c->db, schema, &error)) {
    why = error;
    return Classify(sqlite3_errcode(c->db));
  }
  why = ShapeProblem(c->db, shape, rc);
  if (!why.empty()) return rc == SQLITE_OK ? Attempt::Corrupt : Classify(rc);
  if (!load(c->db)) {
    rc = sqlite3_errcode(c->db);
    // A refusal after statements that worked is about the contents: the file is not ours.
    const bool contents = rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE;
    why = contents ? "unexpected contents" : sqlite3_errmsg(c->db);
    return contents ? Attempt::Corrupt : Classify(rc);
  }
  SetBusyTimeout(c->db, kFrameBusyTimeout);
  out = std::move(c);
  return Attempt::Ok;
}

// Renames the file and its journal companions; returns the new main path, or "" on failure.
std::string MoveAside(const std::string& path) {
  const std::string base = path + ".corrupt-" + TimestampSuffix();
  std::string target = base;
  std::error_code ec;
  for (int n = 2; fs::exists(target, ec) && n < 100; ++n) target = base + "-" + std::to_string(n);
  if (fs::exists(target, ec)) return "";
  fs::rename(path, target, ec);
  if (ec) return "";
  for (const char* companion : {"-wal", "-shm", "-journal"}) {
    const std::string from = path + companion;
    if (fs::exists(from, ec)) {
      std::error_code ignored;
      fs::rename(from, target + companion, ignored);
    }
  }
  return target;
}

}  // namespace

std::string WriteTransaction(sqlite3* db, std::chrono::milliseconds patience, const std::function<bool()>& work) {
  if (!db) return "no store";
  SetBusyTimeout(db, patience);
  struct Restore {
    sqlite3* db;
    ~Restore() { SetBusyTimeout(db, kFrameBusyTimeout); }
  } restore{db};
  std::string error;
  if (!Exec(db, "BEGIN IMMEDIATE", &error)) return error;
  if (!work()) {
    // Read now: the rollback below would replace it with "not an error".
    error = sqlite3_errmsg(db);
    Exec(db, "ROLLBACK");
    return error;
  }
  if (!Exec(db, "COMMIT", &error)) {
    if (!sqlite3_get_autocommit(db)) Exec(db, "ROLLBACK");
    return error;
  }
  return {};
}

OpenResult Open(const std::string& path, std::string_view schema, const std::vector<TableShape>& shape,
                const std::function<bool(sqlite3*)>& load, std::string_view what) {
  OpenResult result;
  std::string why;
  const std::string name(what);
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  switch (TryOpen(path, schema, shape, load, result.connection, why)) {
    case Attempt::Ok:
      result.outcome = OpenOutcome::Opened;
      return result;
    case Attempt::Unavailable:
      result.connection.reset();
      if (existed)
        engine::Debug::LogWarning("The " + name + " at " + path + " cannot be used now (" + why +
                                  "); running without it this time and leaving the file as it is");
      else
        engine::Debug::LogWarning("The " + name + " cannot be created at " + path + " (" + why +
                                  "); running without it this time");
      return result;
    case Attempt::Corrupt:
      break;
  }
  result.connection.reset();
  result.movedTo = MoveAside(path);
  if (result.movedTo.empty()) {
    engine::Debug::LogWarning("The " + name + " at " + path + " is unreadable (" + why +
                              ") and cannot be moved aside; running without it this time");
    return result;
  }
  std::string again;
  if (TryOpen(path, schema, shape, load, result.connection, again) != Attempt::Ok) {
    engine::Debug::LogWarning("The " + name + " at " + path + " was unreadable (" + why + "); moved it to " +
                              result.movedTo + ", but a fresh one cannot be created (" + again +
                              "); running without it this time");
    result.connection.reset();
    return result;
  }
  engine::Debug::LogWarning("The " + name + " at " + path + " was unreadable (" + why + "); moved it to " +
                            result.movedTo + " and started afresh");
  result.outcome = OpenOutcome::MovedAsideAndOpened;
  return result;
}

}  // namespace platform::sqlite
