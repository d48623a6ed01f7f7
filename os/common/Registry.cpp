// os::Hive on SQLite: the hive is one database file with a table of keys and a table of values.
// Key paths are split, and names folded for lookup, by the rules every hive shares (KeyPath.h).
//
// Atomicity: the file runs in WAL mode with synchronous=FULL, and every operation runs in a
// transaction of its own (or in a savepoint inside a caller's Hive::Transaction), so a process
// killed at any moment leaves the last committed state. Several processes: readers never take
// the write lock (WAL lets them read while another process writes), so only an operation that
// changes something can wait. Write transactions start with BEGIN IMMEDIATE, which takes the
// write lock up front and waits for it once, for at most the wait limit (the busy timeout); a
// deferred transaction that upgraded later could fail with SQLITE_BUSY however long the
// timeout. Nothing is retried after that wait: the bound is the whole wait.
//
// Reading without write access: the hive is opened read-write first; SQLite itself falls back to
// reading a main file that this process may not write. In WAL mode a reader also needs the -wal
// and -shm files, and where they are missing and cannot be made (a folder that may not be
// written, a read-only file system) the first read fails. Then the hive is opened read-only
// (SQLITE_OPEN_READONLY, SQLite's "mode=ro"), which reads through a -wal and -shm that exist
// (another program has the hive open, and its changes are seen as they are committed); and when
// that fails too and there is no -wal holding changes, immutable ("immutable=1"): the main file
// alone, without locks, which then holds every committed change. An immutable reader does not see
// changes that a program that may write the folder makes after it opened; a -wal that holds
// changes is never read past (the main file may be part-way through a checkpoint), so such a hive
// is refused. A hive opened read-only refuses every change before it begins.
//
// A Hive object is used by one thread at a time.
#include "os/Registry.h"

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "KeyPath.h"
#include "RegistrySeam.h"
#include "RegistryWaitText.h"
#include "os/PrivateFile.h"

namespace os {
namespace {

using detail::FoldCase;
using detail::SplitKeyPath;
using detail::WaitLimitText;

constexpr int kSchemaVersion = 1;
constexpr RegKeyId kRootKey = 1;

constexpr const char* kSchema = R"sql(
CREATE TABLE reg_keys (
  id INTEGER PRIMARY KEY AUTOINCREMENT,  -- never reused, so a stale key id finds nothing
  parent INTEGER REFERENCES reg_keys(id),
  name TEXT NOT NULL,                    -- as created, for display
  folded TEXT NOT NULL,                  -- ASCII lower case, for lookup
  UNIQUE (parent, folded)
);
CREATE TABLE reg_values (
  id INTEGER PRIMARY KEY,                -- creation order
  key INTEGER NOT NULL REFERENCES reg_keys(id),
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE (key, folded)
);
INSERT INTO reg_keys (id, parent, name, folded) VALUES (1, NULL, '', '');
PRAGMA user_version = 1;
)sql";

std::atomic<int> g_writesBeforeFailure{-1};
std::atomic<std::int64_t> g_waitLimitMs{kDefaultRegistryWaitLimit.count()};

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

class SqliteHive;

// One run of a cached prepared statement; the destructor resets it, so that no statement stays
// active across a COMMIT or ROLLBACK.
class Query {
 public:
  Query(SqliteHive& hive, sqlite3_stmt* stmt) : hive_(hive), stmt_(stmt) {}
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

  Query& Bind(int index, std::int64_t value);
  Query& BindText(int index, std::string_view text);
  Query& BindBlob(int index, std::string_view data);
  // Steps once: true while a row is available.
  bool Step();

  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Bytes(int column) const {
    const void* bytes = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
                 : std::string();
  }

 private:
  void Check(int rc, const char* what);
  SqliteHive& hive_;
  sqlite3_stmt* stmt_;
};

class SqliteHive final : public Hive {
 public:
  explicit SqliteHive(std::string path) : path_(std::move(path)) {}
  void Connect();

  std::optional<RegKeyId> OpenKey(std::string_view path, bool create) override;
  bool DeleteKey(std::string_view path) override;
  std::vector<std::string> SubKeyNames(RegKeyId key) override;
  std::optional<RegValue> GetValue(RegKeyId key, std::string_view name) override;
  void SetValue(RegKeyId key, std::string_view name, RegType type, std::string_view data) override;
  bool DeleteValue(RegKeyId key, std::string_view name) override;
  std::vector<RegValue> Values(RegKeyId key) override;

  [[noreturn]] void Fail(const std::string& what, int rc) {
    failedRc_ = rc;
    if ((rc & 0xff) == SQLITE_NOTADB) {
      throw RegistryError(path_ + ": not a registry hive (not an SQLite database)");
    }
    throw RegistryError(Message(what, rc, sqlite3_errmsg(db_.get())));
  }
  // "<file>: <what>: <SQLite's message>", with the result code's text when that says more.
  // A busy hive says how long it was waited for.
  std::string Message(const std::string& what, int rc, const std::string& detail) const {
    std::string message = path_ + ": " + what + ": ";
    if ((rc & 0xff) == SQLITE_BUSY) {
      message += waitLimitMs_ == 0 ? "another program holds the hive's write lock"
                                   : "another program kept the hive locked for longer than " +
                                         WaitLimitText(waitLimitMs_);
      return message + " (" + detail + ")";
    }
    message += detail;
    if (detail != sqlite3_errstr(rc)) message += std::string(" (") + sqlite3_errstr(rc) + ")";
    return message;
  }

 protected:
  void Begin() override { PushLevel(true); }
  void CommitChanges() override { PopCommit(); }
  void Rollback() override { PopRollback(); }
  void BeginRead() override;
  bool EndRead() override;

 private:
  enum class Access { kRead, kWrite };
  // How the file is opened (Connect tries them in this order).
  enum class OpenMode { kReadWrite, kReadOnly, kImmutable };

  Query Prepare(const char* sql);
  void Exec(const char* sql, const char* what);
  // Opens the file in one mode and reads its schema; throws RegistryError.
  void OpenAs(OpenMode mode);
  // Throws unless the file is a hive this program reads, or an empty database (then notes
  // that the tables are missing).
  void CheckSchema();
  void InitSchema(OpenMode mode);
  // The -wal file beside the hive holds changes (is not missing or empty).
  bool WalHoldsChanges() const;
  // Why a hive opened read-only may not be changed, from what the file system says.
  std::string ReadOnlyReason() const;

  // Transaction levels: the outermost is BEGIN (IMMEDIATE for writes), the inner ones are
  // savepoints. After SQLite rolled back the whole transaction on its own (as it may on a full
  // disk), the levels above the outermost are "broken": nothing more runs until it ends.
  void PushLevel(bool write);
  void PopCommit();
  void PopRollback() noexcept;
  bool InTransaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

  // Runs body as one atomic operation: in a transaction of its own, or at a nested level of the
  // caller's transaction.
  template <class Body>
  auto Run(Access access, Body&& body) -> decltype(body());

  bool KeyExists(RegKeyId key);
  std::optional<RegKeyId> ChildKey(RegKeyId parent, std::string_view name);
  std::optional<RegKeyId> FindKey(std::string_view path, bool create);

  std::string path_;
  DbHandle db_;
  std::unordered_map<const char*, StmtHandle> statements_;
  std::int64_t waitLimitMs_ = kDefaultRegistryWaitLimit.count();
  int depth_ = 0;
  bool broken_ = false;
  // Read units (Hive::ReadSnapshot) open; readLevel_ when the outermost one began the read
  // transaction that is the outermost level.
  int readUnits_ = 0;
  bool readLevel_ = false;
  // An empty database: on a hive that may be written the tables are made at once, on one that
  // may not, every key but the root reads as missing.
  bool schemaMissing_ = false;
  bool readOnly_ = false;
  std::string readOnlyReason_;  // for the errors of changes refused
  int failedRc_ = SQLITE_OK;    // the result code of the last failure
};

Query& Query::Bind(int index, std::int64_t value) {
  Check(sqlite3_bind_int64(stmt_, index, value), "bind");
  return *this;
}

Query& Query::BindText(int index, std::string_view text) {
  Check(sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(), text.size(),
                            SQLITE_TRANSIENT, SQLITE_UTF8),
        "bind");
  return *this;
}

Query& Query::BindBlob(int index, std::string_view data) {
  // A null pointer would bind NULL, not an empty blob.
  Check(data.empty()
            ? sqlite3_bind_zeroblob(stmt_, index, 0)
            : sqlite3_bind_blob64(stmt_, index, data.data(), data.size(), SQLITE_TRANSIENT),
        "bind");
  return *this;
}

bool Query::Step() {
  if (!sqlite3_stmt_readonly(stmt_) && sqlite3_stmt_busy(stmt_) == 0 &&
      detail::TakeInjectedWriteFailure()) {
    throw RegistryError("injected write failure (os::testing seam)");
  }
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  hive_.Fail("cannot read or write the hive", rc);
}

void Query::Check(int rc, const char* what) {
  if (rc != SQLITE_OK) hive_.Fail(what, rc);
}

Query SqliteHive::Prepare(const char* sql) {
  StmtHandle& cached = statements_[sql];
  if (!cached) {
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
      statements_.erase(sql);
      Fail("cannot prepare a query", rc);
    }
    cached.reset(stmt);
  }
  return Query(*this, cached.get());
}

void SqliteHive::Exec(const char* sql, const char* what) {
  const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Fail(what, rc);
}

// SQLite's result codes of an open or a first read that may have failed only for want of write
// access (to the file, its folder or its companions).
bool NeedsWriteAccess(int rc) {
  switch (rc & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return true;
    default:
      return false;
  }
}

// The file as an SQLite URI with the parameter immutable=1. Only "%", "?" and "#" are special in
// a URI's path; an absolute path gets the empty authority.
std::string ImmutableUri(const std::string& path) {
  std::string uri = !path.empty() && path.front() == '/' ? "file://" : "file:";
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      constexpr char kHex[] = "0123456789abcdef";
      uri += '%';
      uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      uri += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

void SqliteHive::Connect() {
  // The hive holds the user's data: a file and folders made for it are the user's alone, and
  // SQLite gives its companion files (-wal, -shm, a journal) the mode of the hive file.
  if (const auto failure = PreparePrivateFile(path_)) {
    throw RegistryError(path_ +
                        (failure->folder.empty()
                             ? ": cannot create the hive file: "
                             : ": cannot make the hive's folder " + failure->folder + ": ") +
                        failure->error.message);
  }
  std::optional<RegistryError> first;
  for (const OpenMode mode : {OpenMode::kReadWrite, OpenMode::kReadOnly, OpenMode::kImmutable}) {
    if (mode == OpenMode::kImmutable && WalHoldsChanges()) {
      throw RegistryError(path_ + ": cannot read the hive: its write-ahead log " + path_ +
                          "-wal holds changes that SQLite reads only with the index " + path_ +
                          "-shm, which cannot be made here (" + first->what() + ")");
    }
    failedRc_ = SQLITE_OK;  // stays so for the refusals that are not SQLite's failures
    try {
      OpenAs(mode);
      return;
    } catch (const RegistryError& e) {
      if (!NeedsWriteAccess(failedRc_)) throw;
      if (!first) first = e;
    }
  }
  throw *first;
}

void SqliteHive::OpenAs(OpenMode mode) {
  statements_.clear();  // of an earlier attempt's connection, which goes next
  db_.reset();
  depth_ = 0;
  broken_ = false;
  schemaMissing_ = false;
  const std::string name = mode == OpenMode::kImmutable ? ImmutableUri(path_) : path_;
  const int flags = mode == OpenMode::kReadWrite  ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                    : mode == OpenMode::kReadOnly ? SQLITE_OPEN_READONLY
                                                  : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  db_.reset(raw);  // a handle comes back even on failure, for its message
  if (rc != SQLITE_OK) {
    if (!raw) throw RegistryError(path_ + ": cannot open the hive: out of memory");
    Fail("cannot open the hive", rc);
  }
  sqlite3_extended_result_codes(db_.get(), 1);
  waitLimitMs_ = g_waitLimitMs.load();
  sqlite3_busy_timeout(db_.get(), static_cast<int>(waitLimitMs_));
  InitSchema(mode);
}

bool SqliteHive::WalHoldsChanges() const {
  std::error_code error;
  const auto size = std::filesystem::file_size(std::filesystem::path(path_ + "-wal"), error);
  return !error && size > 0;
}

std::string SqliteHive::ReadOnlyReason() const {
  const auto failure = WriteAccessFailure(path_);
  if (!failure) return "SQLite can open it for reading only";
  if (failure->folder.empty()) {
    return "the file may not be written (" + failure->error.message + ")";
  }
  const std::string name = path_.substr(failure->folder.size() + 1);
  return "its folder " + failure->folder + " may not be written (" + failure->error.message +
         "), and a change needs SQLite's companion files " + name + "-wal and " + name +
         "-shm there";
}

void SqliteHive::CheckSchema() {
  int version = 0;
  {
    Query query = Prepare("PRAGMA user_version");
    if (query.Step()) version = static_cast<int>(query.Int(0));
  }
  if (version > kSchemaVersion) {
    throw RegistryError(path_ + ": the hive has schema version " + std::to_string(version) +
                        ", newer than this program reads (" + std::to_string(kSchemaVersion) + ")");
  }
  if (version == 0) {
    Query tables = Prepare("SELECT count(*) FROM sqlite_master");
    if (tables.Step() && tables.Int(0) != 0) {
      throw RegistryError(path_ + ": not a registry hive (a database with other tables)");
    }
    schemaMissing_ = true;
  }
}

void SqliteHive::InitSchema(OpenMode mode) {
  // Checked once before anything is written, so that a file that is not ours stays untouched
  // (switching to WAL alone rewrites the file's header), and again under the write lock, in case
  // another process made the tables in between. A hive that is in WAL mode already stays so
  // without a write, so opening it does not wait for another process's writer. A hive that may
  // not be written is read as it is.
  Run(Access::kRead, [&] { CheckSchema(); });
  readOnly_ = mode != OpenMode::kReadWrite || sqlite3_db_readonly(db_.get(), "main") == 1;
  if (readOnly_) {
    readOnlyReason_ = ReadOnlyReason();
    return;
  }
  Exec("PRAGMA journal_mode=WAL", "cannot switch the hive to WAL mode");
  Exec("PRAGMA synchronous=FULL", "cannot set the hive's synchronous mode");
  if (!schemaMissing_) return;
  Run(Access::kWrite, [&] {
    schemaMissing_ = false;
    CheckSchema();
    if (schemaMissing_) Exec(kSchema, "cannot create the hive's tables");
    schemaMissing_ = false;
  });
}

void SqliteHive::PushLevel(bool write) {
  if (write && readOnly_) {
    throw RegistryReadOnlyError(path_ + ": cannot change the hive: " + readOnlyReason_);
  }
  if (write && readLevel_) {
    throw RegistryError(path_ + ": cannot change the hive inside a group of reads");
  }
  if (depth_ == 0) {
    Exec(write ? "BEGIN IMMEDIATE" : "BEGIN", "cannot begin a transaction");
    broken_ = false;
  } else {
    if (!InTransaction()) broken_ = true;
    if (!broken_) Exec("SAVEPOINT qz_level", "cannot begin a nested transaction");
  }
  ++depth_;
}

void SqliteHive::PopCommit() {
  if (!InTransaction()) broken_ = true;
  if (broken_) {
    PopRollback();
    throw RegistryError(path_ + ": the transaction was rolled back after an earlier error");
  }
  const char* sql = depth_ == 1 ? "COMMIT" : "RELEASE qz_level";
  const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // Leave nothing half done: this level's changes go, as a failed commit promises.
    const std::string message = sqlite3_errmsg(db_.get());
    PopRollback();
    throw RegistryError(Message("cannot commit", rc, message));
  }
  --depth_;
}

void SqliteHive::PopRollback() noexcept {
  if (depth_ == 0) return;
  sqlite3* db = db_.get();
  if (depth_ == 1) {
    if (InTransaction()) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    broken_ = false;
  } else if (!broken_ && InTransaction()) {
    if (sqlite3_exec(db, "ROLLBACK TO qz_level; RELEASE qz_level", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
      broken_ = true;
    }
  }
  --depth_;
}

void SqliteHive::BeginRead() {
  if (readUnits_ == 0 && depth_ == 0) {
    PushLevel(false);
    readLevel_ = true;
    // A deferred transaction takes its snapshot at its first read: take it now, so that every
    // read of the unit sees the state of this moment. In WAL mode that never waits for a writer.
    try {
      Query query = Prepare("SELECT 1 FROM sqlite_master LIMIT 1");
      query.Step();
    } catch (...) {
      readLevel_ = false;
      PopRollback();
      throw;
    }
  }
  ++readUnits_;
}

bool SqliteHive::EndRead() {
  if (readUnits_ == 0) return true;
  if (--readUnits_ > 0 || !readLevel_) return true;
  readLevel_ = false;
  PopRollback();  // it wrote nothing: ending it so releases the snapshot
  return true;
}

template <class Body>
auto SqliteHive::Run(Access access, Body&& body) -> decltype(body()) {
  const bool outermost = depth_ == 0;
  // Reads inside a caller's transaction need no level of their own.
  const bool ownLevel = outermost || access == Access::kWrite;
  if (!outermost && !InTransaction()) broken_ = true;
  if (broken_) {
    throw RegistryError(path_ + ": the transaction was rolled back after an earlier error");
  }
  bool pushed = false;
  try {
    if (ownLevel) {
      PushLevel(access == Access::kWrite);
      pushed = true;
    }
    auto finish = [&] {
      if (!pushed) return;
      pushed = false;  // PopCommit ends the level whether it succeeds or not
      PopCommit();
    };
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      finish();
      return;
    } else {
      auto result = body();
      finish();
      return result;
    }
  } catch (...) {
    if (pushed) PopRollback();
    throw;
  }
}

bool SqliteHive::KeyExists(RegKeyId key) {
  Query query = Prepare("SELECT 1 FROM reg_keys WHERE id = ?1");
  return query.Bind(1, key).Step();
}

std::optional<RegKeyId> SqliteHive::ChildKey(RegKeyId parent, std::string_view name) {
  Query query = Prepare("SELECT id FROM reg_keys WHERE parent = ?1 AND folded = ?2");
  const std::string folded = FoldCase(name);
  if (query.Bind(1, parent).BindText(2, folded).Step()) return query.Int(0);
  return std::nullopt;
}

std::optional<RegKeyId> SqliteHive::FindKey(std::string_view path, bool create) {
  const auto names = SplitKeyPath(path);
  if (!names) return std::nullopt;
  if (schemaMissing_ && !names->empty()) return std::nullopt;  // read-only, and empty
  RegKeyId key = kRootKey;
  for (std::string_view name : *names) {
    if (auto child = ChildKey(key, name)) {
      key = *child;
      continue;
    }
    if (!create) return std::nullopt;
    Query insert = Prepare("INSERT INTO reg_keys (parent, name, folded) VALUES (?1, ?2, ?3)");
    insert.Bind(1, key).BindText(2, name).BindText(3, FoldCase(name)).Step();
    key = sqlite3_last_insert_rowid(db_.get());
  }
  return key;
}

std::optional<RegKeyId> SqliteHive::OpenKey(std::string_view path, bool create) {
  if (!SplitKeyPath(path)) return std::nullopt;
  // A key that exists is found by a read, which never waits for another process's writer; only
  // making a missing key takes the write lock (and looks again under it).
  if (auto key = Run(Access::kRead, [&] { return FindKey(path, false); }); key || !create) {
    return key;
  }
  return Run(Access::kWrite, [&] { return FindKey(path, true); });
}

bool SqliteHive::DeleteKey(std::string_view path) {
  const auto names = SplitKeyPath(path);
  if (!names || names->empty()) return false;
  // Deleting nothing is no change, also where changes are refused.
  if (readOnly_ && !Run(Access::kRead, [&] { return FindKey(path, false); })) return false;
  return Run(Access::kWrite, [&] {
    const auto key = FindKey(path, false);
    if (!key) return false;
    {
      Query values = Prepare(
          "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
          "SELECT k.id FROM reg_keys k JOIN sub ON k.parent = sub.id) "
          "DELETE FROM reg_values WHERE key IN sub");
      values.Bind(1, *key).Step();
    }
    Query keys = Prepare(
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
        "SELECT k.id FROM reg_keys k JOIN sub ON k.parent = sub.id) "
        "DELETE FROM reg_keys WHERE id IN sub");
    keys.Bind(1, *key).Step();
    return true;
  });
}

std::vector<std::string> SqliteHive::SubKeyNames(RegKeyId key) {
  if (schemaMissing_) return {};
  return Run(Access::kRead, [&] {
    std::vector<std::string> names;
    Query query = Prepare("SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY id");
    query.Bind(1, key);
    while (query.Step()) names.push_back(query.Bytes(0));
    return names;
  });
}

std::optional<RegValue> SqliteHive::GetValue(RegKeyId key, std::string_view name) {
  if (schemaMissing_) return std::nullopt;
  return Run(Access::kRead, [&]() -> std::optional<RegValue> {
    Query query = Prepare("SELECT name, type, data FROM reg_values WHERE key = ?1 AND folded = ?2");
    const std::string folded = FoldCase(name);
    if (!query.Bind(1, key).BindText(2, folded).Step()) return std::nullopt;
    return RegValue{query.Bytes(0), static_cast<RegType>(query.Int(1)), query.Bytes(2)};
  });
}

void SqliteHive::SetValue(RegKeyId key, std::string_view name, RegType type,
                          std::string_view data) {
  Run(Access::kWrite, [&] {
    if (!KeyExists(key)) {
      throw RegistryError(path_ + ": cannot set value \"" + std::string(name) +
                          "\": the key no longer exists");
    }
    // An upsert updates the row in place, so a replaced value keeps its rowid and its place.
    Query query = Prepare(
        "INSERT INTO reg_values (key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT (key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    query.Bind(1, key)
        .BindText(2, name)
        .BindText(3, FoldCase(name))
        .Bind(4, static_cast<std::int64_t>(type))
        .BindBlob(5, data)
        .Step();
  });
}

bool SqliteHive::DeleteValue(RegKeyId key, std::string_view name) {
  if (readOnly_ && !GetValue(key, name)) return false;  // no change, as for DeleteKey
  return Run(Access::kWrite, [&] {
    Query query = Prepare("DELETE FROM reg_values WHERE key = ?1 AND folded = ?2");
    query.Bind(1, key).BindText(2, FoldCase(name)).Step();
    return sqlite3_changes(db_.get()) > 0;
  });
}

std::vector<RegValue> SqliteHive::Values(RegKeyId key) {
  if (schemaMissing_) return {};
  return Run(Access::kRead, [&] {
    std::vector<RegValue> values;
    Query query = Prepare("SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY id");
    query.Bind(1, key);
    while (query.Step()) {
      values.push_back({query.Bytes(0), static_cast<RegType>(query.Int(1)), query.Bytes(2)});
    }
    return values;
  });
}

}  // namespace

std::string RegTypeName(RegType type) {
  static constexpr const char* kNames[] = {"REG_NONE",
                                           "REG_SZ",
                                           "REG_EXPAND_SZ",
                                           "REG_BINARY",
                                           "REG_DWORD",
                                           "REG_DWORD_BIG_ENDIAN",
                                           "REG_LINK",
                                           "REG_MULTI_SZ",
                                           "REG_RESOURCE_LIST",
                                           "REG_FULL_RESOURCE_DESCRIPTOR",
                                           "REG_RESOURCE_REQUIREMENTS_LIST",
                                           "REG_QWORD"};
  const auto number = static_cast<std::uint32_t>(type);
  if (number < std::size(kNames)) return kNames[number];
  return "type " + std::to_string(number);
}

std::unique_ptr<Hive> Hive::Open(const std::string& path) {
  if (path.empty()) throw RegistryError("cannot open a hive without a file name");
  auto hive = std::make_unique<SqliteHive>(path);
  hive->Connect();
  return hive;
}

Hive::Transaction::Transaction(Hive& hive) : hive_(hive) { hive_.Begin(); }

Hive::Transaction::~Transaction() {
  if (!done_) hive_.Rollback();
}

Hive::ReadSnapshot::ReadSnapshot(Hive& hive) : hive_(hive) { hive_.BeginRead(); }

Hive::ReadSnapshot::~ReadSnapshot() {
  if (!done_) {
    try {
      hive_.EndRead();
    } catch (const RegistryError&) {
      // Ending a unit only reads; a failure there leaves nothing to undo.
    }
  }
}

bool Hive::ReadSnapshot::End() {
  if (done_) throw RegistryError("the read unit has already ended");
  done_ = true;
  return hive_.EndRead();
}

void Hive::Transaction::Commit() {
  if (done_) throw RegistryError("the transaction has already ended");
  // A commit that fails has rolled its level back already; the destructor has nothing left.
  done_ = true;
  hive_.CommitChanges();
}

void SetRegistryWaitLimit(std::chrono::milliseconds limit) {
  g_waitLimitMs.store(limit.count() < 0 ? 0 : limit.count());
}

std::chrono::milliseconds RegistryWaitLimit() {
  return std::chrono::milliseconds(g_waitLimitMs.load());
}

namespace detail {

std::string WaitLimitText(std::int64_t ms) {
  if (ms % 1000 == 0) {
    const std::int64_t seconds = ms / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }
  return std::to_string(ms) + " ms";
}

bool TakeInjectedWriteFailure() {
  int remaining = g_writesBeforeFailure.load();
  while (remaining >= 0 && !g_writesBeforeFailure.compare_exchange_weak(remaining, remaining - 1)) {
  }
  return remaining == 0;
}

}  // namespace detail

namespace testing {

void SetRegistryWriteFailure(int afterNWrites) {
  g_writesBeforeFailure.store(afterNWrites < 0 ? -1 : afterNWrites);
}

}  // namespace testing
}  // namespace os
