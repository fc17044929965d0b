// Opening the platform's SQLite files safely: a file that is really corrupt (not a database,
// failing its integrity check, or without the tables and columns its store needs) is moved
// aside, never overwritten; a file that cannot be used for any other reason (a full disk,
// an I/O error, a lock held elsewhere, no permission) is left exactly as it is.
#pragma once
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sqlite {

// How long one statement waits for a lock held by another connection during play: a save
// that finds the file busy gives up within a frame's slack and tries again later.
inline constexpr std::chrono::milliseconds kFrameBusyTimeout{4};
// The same at open and at quit, where no frame is waiting.
inline constexpr std::chrono::milliseconds kPatientBusyTimeout{2000};

struct Connection {
  sqlite3* db = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();
};

// A table the store needs, with the columns it reads and writes; the first is its key and
// must be the table's primary key (the stores write rows with INSERT OR REPLACE).
struct TableShape {
  std::string_view name;
  std::vector<std::string_view> columns;
};

enum class OpenOutcome { Opened, MovedAsideAndOpened, Unavailable };

struct OpenResult {
  std::unique_ptr<Connection> connection;  // null when Unavailable
  OpenOutcome outcome = OpenOutcome::Unavailable;
  std::string movedTo;                     // where the corrupt file went
};

// Opens (creating) the file in WAL mode with synchronous=FULL, runs `schema`, checks that
// every table in `shape` has its columns, then runs `load`, which reads what the caller
// needs and returns false when the contents are unusable. The connection returned waits
// kFrameBusyTimeout for locks. `what` names the file in log lines ("preference store",
// "wallet"); every outcome but Opened logs exactly one warning.
OpenResult Open(const std::string& path, std::string_view schema, const std::vector<TableShape>& shape,
                const std::function<bool(sqlite3*)>& load, std::string_view what);

// Runs SQL without results; false (with the message in `error`) on failure.
bool Exec(sqlite3* db, std::string_view sql, std::string* error = nullptr);

// Runs `work` inside BEGIN IMMEDIATE ... COMMIT, waiting up to `patience` for the write
// lock. `work` returns false to fail the transaction (the connection's error message is
// taken at that moment). Everything is rolled back on failure. Returns "" on success,
// otherwise why it failed, read from the statement that failed.
std::string WriteTransaction(sqlite3* db, std::chrono::milliseconds patience, const std::function<bool()>& work);

// A prepared statement that finalises itself.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, std::int64_t value);
  Statement& BindNull(int index);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  void Reset();
  bool IsNull(int column) const;
  std::int64_t Int(int column) const;
  std::string Text(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// "YYYYMMDDTHHMMSSZ" of now (UTC), for moved-aside file names.
std::string TimestampSuffix();

}  // namespace platform::sqlite
