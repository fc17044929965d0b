// Opening the platform's SQLite files safely: a file that cannot be read as what it should
// be is moved aside, never overwritten; a file busy in another process is left alone.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::sqlite {

struct Connection {
  sqlite3* db = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();
};

enum class OpenOutcome { Opened, MovedAsideAndOpened, Unavailable };

struct OpenResult {
  std::unique_ptr<Connection> connection;  // null when Unavailable
  OpenOutcome outcome = OpenOutcome::Unavailable;
  std::string movedTo;                     // where the unreadable file went
};

// Opens (creating) the file in WAL mode with synchronous=FULL, runs `schema`, then `load`,
// which reads what the caller needs and returns false when the contents are unusable.
// `what` names the file in log lines ("preference store", "wallet").
OpenResult Open(const std::string& path, std::string_view schema,
                const std::function<bool(sqlite3*)>& load, std::string_view what);

// Runs SQL without results; false (with the message in `error`) on failure.
bool Exec(sqlite3* db, std::string_view sql, std::string* error = nullptr);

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
