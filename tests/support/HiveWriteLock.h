// Holds the write lock of a hive file, as a second program in the middle of a save would: a
// connection of its own with an open BEGIN IMMEDIATE transaction that has changed a row. The
// change is rolled back when the lock is released (Release, or the end of the object). Test
// programs that use it link SQLite.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace testsupport {

class HiveWriteLock {
 public:
  explicit HiveWriteLock(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, "BEGIN IMMEDIATE; UPDATE reg_keys SET name = name || ' (held)'", nullptr,
                     nullptr, nullptr) != SQLITE_OK) {
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot hold the write lock of " + path + ": " + message);
    }
  }
  HiveWriteLock(const HiveWriteLock&) = delete;
  HiveWriteLock& operator=(const HiveWriteLock&) = delete;
  ~HiveWriteLock() { Release(); }

  void Release() {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace testsupport
