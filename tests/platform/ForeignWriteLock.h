// Another process's hold on a store file, as a backup tool or a second program would take
// it: a connection of its own inside BEGIN EXCLUSIVE until this object goes away.
#pragma once
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace platform_test {

class ForeignWriteLock {
 public:
  explicit ForeignWriteLock(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot lock " + path + ": " + sqlite3_errmsg(db_));
  }
  ~ForeignWriteLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  ForeignWriteLock(const ForeignWriteLock&) = delete;
  ForeignWriteLock& operator=(const ForeignWriteLock&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace platform_test
