// SQLite opening with the move-aside rule for unreadable files, and small statement helpers
// shared by the preference store and the wallet.
#include "SqliteFile.h"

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

enum class Attempt { Ok, Unreadable, Busy };

// Busy and locked mean another process holds the file: moving it would lose its data.
bool IsBusy(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

Attempt TryOpen(const std::string& path, std::string_view schema, const std::function<bool(sqlite3*)>& load,
                std::unique_ptr<Connection>& out, std::string& why) {
  auto c = std::make_unique<Connection>();
  int rc = sqlite3_open_v2(path.c_str(), &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    why = sqlite3_errstr(rc);
    return IsBusy(rc) ? Attempt::Busy : Attempt::Unreadable;
  }
  sqlite3_busy_timeout(c->db, 2000);
  sqlite3_extended_result_codes(c->db, 1);

  // quick_check reads every page header, so garbage and truncation show here, not later.
  {
    Statement check(c->db, "PRAGMA quick_check");
    const int step = check.ok() ? check.Step() : sqlite3_errcode(c->db);
    if (step != SQLITE_ROW) {
      why = sqlite3_errmsg(c->db);
      return IsBusy(sqlite3_errcode(c->db)) ? Attempt::Busy : Attempt::Unreadable;
    }
    if (check.Text(0) != "ok") {
      why = "integrity check: " + check.Text(0);
      return Attempt::Unreadable;
    }
  }
  std::string error;
  if (!Exec(c->db, "PRAGMA journal_mode=WAL", &error) || !Exec(c->db, "PRAGMA synchronous=FULL", &error) ||
      !Exec(c->db, schema, &error)) {
    why = error;
    return IsBusy(sqlite3_errcode(c->db)) ? Attempt::Busy : Attempt::Unreadable;
  }
  if (!load(c->db)) {
    why = sqlite3_errcode(c->db) != SQLITE_OK ? sqlite3_errmsg(c->db) : "unexpected contents";
    return IsBusy(sqlite3_errcode(c->db)) ? Attempt::Busy : Attempt::Unreadable;
  }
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

OpenResult Open(const std::string& path, std::string_view schema, const std::function<bool(sqlite3*)>& load,
                std::string_view what) {
  OpenResult result;
  std::string why;
  switch (TryOpen(path, schema, load, result.connection, why)) {
    case Attempt::Ok:
      result.outcome = OpenOutcome::Opened;
      return result;
    case Attempt::Busy:
      engine::Debug::LogWarning("The " + std::string(what) + " at " + path + " is in use (" + why +
                                "); running without it this time");
      return result;
    case Attempt::Unreadable:
      break;
  }
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    // Nothing to move: the folder itself is unusable.
    engine::Debug::LogWarning("The " + std::string(what) + " cannot be created at " + path + " (" + why +
                              "); running without it this time");
    return result;
  }
  result.movedTo = MoveAside(path);
  if (result.movedTo.empty()) {
    engine::Debug::LogWarning("The " + std::string(what) + " at " + path + " is unreadable (" + why +
                              ") and cannot be moved aside; running without it this time");
    return result;
  }
  engine::Debug::LogWarning("The " + std::string(what) + " at " + path + " was unreadable (" + why +
                            "); moved it to " + result.movedTo + " and started afresh");
  if (TryOpen(path, schema, load, result.connection, why) != Attempt::Ok) {
    engine::Debug::LogWarning("The " + std::string(what) + " cannot be created at " + path + " (" + why +
                              "); running without it this time");
    result.connection.reset();
    return result;
  }
  result.outcome = OpenOutcome::MovedAsideAndOpened;
  return result;
}

}  // namespace platform::sqlite
