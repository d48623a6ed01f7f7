// The current user's registry hive: the interface of every hive, and the hive file, one SQLite
// database (Hive::Open). The Windows registry itself is a hive too (os/SystemRegistry.h, Windows
// only), with the registry's own order, letter-case rules and locking; what follows describes
// the hive file.
//
// Keys form a tree addressed by paths with "\" between the names ("Software\Maker\App");
// key names and value names compare without regard to ASCII letter case, and keep the case
// they were created with. Values keep the order in which they were created; replacing a
// value's data keeps its place. Every operation is atomic: a process killed at any moment
// leaves either the old or the new state, never a half-written value. Several processes may
// use one hive at once: a reader never waits for a writer, and a writer waits for another for
// at most the wait limit (RegistryWaitLimit) and then fails. One Hive object is used by one
// thread at a time, and never carried across fork(): a child process opens its own.
//
// Errors (an unreadable file, a disk that is full) throw os::RegistryError. "Not found" is
// never an error: it is an empty optional or a false result.
//
// Reading needs no write access: a hive file that this process may read but not write (the file
// read-only to it, on a read-only file system, or in a folder that it may not write, where SQLite
// cannot make the hive's companion files) is opened read-only. Reads then work as always, and
// every change, Transaction included, throws os::RegistryReadOnlyError saying why.
#pragma once

#include "os/Api.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace os {

class QZ_OS_API RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A change refused, having changed nothing, because the hive (or, in the Windows registry, the
// key) may be read but not written; the text names the file or key and why.
class QZ_OS_API RegistryReadOnlyError : public RegistryError {
 public:
  using RegistryError::RegistryError;
};

// The registry's value types, numbered as the Windows registry numbers them.
enum class RegType : std::uint32_t {
  None = 0,
  Sz = 1,        // REG_SZ: a string
  ExpandSz = 2,  // REG_EXPAND_SZ: a string with %VARIABLES%
  Binary = 3,    // REG_BINARY: raw bytes
  Dword = 4,     // REG_DWORD: a 32-bit little-endian number (4 bytes of data)
};

// The REG_... name of a type as the registry's tools name it ("REG_SZ", "REG_MULTI_SZ"), also of
// the types this layer reads only as raw data, or "type N" for a number without a name.
QZ_OS_API std::string RegTypeName(RegType type);

// The data of a REG_DWORD value: a number as 4 little-endian bytes, and the number in such
// data; nothing when the data is not exactly 4 bytes long.
inline std::string DwordData(std::uint32_t value) {
  return {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff),
          static_cast<char>((value >> 16) & 0xff), static_cast<char>((value >> 24) & 0xff)};
}
inline std::optional<std::uint32_t> DwordFromData(std::string_view data) {
  if (data.size() != 4) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return value;
}

struct RegValue {
  std::string name;
  RegType type = RegType::None;
  std::string data;  // the value's bytes: strings without a terminating NUL
  friend bool operator==(const RegValue&, const RegValue&) = default;
};

// An opened key: its identity within one hive. Stays valid while the key exists.
using RegKeyId = std::int64_t;

class QZ_OS_API Hive {
 public:
  // Opens (creating when missing) the hive file at path, and its parent folders. A hive that
  // exists and may be read but not written is opened read-only (see above).
  static std::unique_ptr<Hive> Open(const std::string& path);

  virtual ~Hive() = default;

  // Opens the key at path below the hive's root ("" is the root itself). With create, the
  // missing keys along the path are made first; a key that exists is found without a write,
  // so that opening it with create works on a hive that may not be written. Empty when the key
  // does not exist (and create is false) or the path is malformed (an empty name between two
  // "\"). Making a key where that may not be done throws RegistryReadOnlyError.
  virtual std::optional<RegKeyId> OpenKey(std::string_view path, bool create) = 0;
  // Deletes the key at path with everything below it; false when it does not exist, when the
  // path is malformed, or for the root itself (which is never deleted).
  virtual bool DeleteKey(std::string_view path) = 0;
  // The names of a key's direct sub-keys, in creation order.
  virtual std::vector<std::string> SubKeyNames(RegKeyId key) = 0;

  virtual std::optional<RegValue> GetValue(RegKeyId key, std::string_view name) = 0;
  // Creates the value or replaces its type and data (its name keeps the case it was created
  // with). Throws RegistryError when the key no longer exists.
  virtual void SetValue(RegKeyId key, std::string_view name, RegType type,
                        std::string_view data) = 0;
  // False when there was no such value.
  virtual bool DeleteValue(RegKeyId key, std::string_view name) = 0;
  // Every value of the key, in creation order.
  virtual std::vector<RegValue> Values(RegKeyId key) = 0;

  // Groups several changes into one atomic step: either all of them reach the hive or none
  // does (an exception, or a process killed before Commit, leaves the hive as it was).
  // Transactions nest; only the outermost commit writes. On a hive file that may not be written
  // the constructor throws RegistryReadOnlyError.
  class QZ_OS_API Transaction {
   public:
    explicit Transaction(Hive& hive);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();  // rolls back unless committed
    void Commit();

   private:
    Hive& hive_;
    bool done_ = false;
  };

  // Groups several reads into one unit that sees one state of the hive: a list read inside one
  // is the whole list as one save left it, never part of one save and part of the next. Nothing
  // in it waits for a writer or takes the write lock. On a hive file the reads share one read
  // transaction (one snapshot of the WAL); on the Windows registry, which has no snapshots, the
  // unit notices when another program changed the registry while it read, and End says so: the
  // caller then reads again (ReadAsOne does). Units nest (only the outermost counts); one begun
  // inside a Transaction reads what the transaction sees, which is one state already. A change,
  // or a Transaction, inside a unit that is not inside a Transaction throws RegistryError.
  class QZ_OS_API ReadSnapshot {
   public:
    explicit ReadSnapshot(Hive& hive);
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;
    ~ReadSnapshot();  // ends the unit unless End did
    // Ends the unit: true when every read in it saw one state, false when the hive changed
    // while it read (the reads may mix two states).
    bool End();

   private:
    Hive& hive_;
    bool done_ = false;
  };

 protected:
  virtual void Begin() = 0;
  virtual void CommitChanges() = 0;
  virtual void Rollback() = 0;
  virtual void BeginRead() = 0;
  virtual bool EndRead() = 0;
};

// How many times ReadAsOne reads before it gives up on a hive that changes under every attempt.
inline constexpr int kReadAttempts = 20;

// Runs read (which reads only, and may run several times) inside a ReadSnapshot until one run
// saw one state of the hive, and gives its result. Throws RegistryError when kReadAttempts
// runs in a row were changed under by other programs.
template <class Read>
auto ReadAsOne(Hive& hive, Read&& read) -> decltype(read()) {
  for (int attempt = 1;; ++attempt) {
    Hive::ReadSnapshot unit(hive);
    auto result = read();
    if (unit.End()) return result;
    if (attempt == kReadAttempts) {
      throw RegistryError("the registry was changed by another program during each of " +
                          std::to_string(kReadAttempts) + " reads in a row; try again later");
    }
  }
}

// The hive of the current user that the process works with: a hive file, or "" for the
// platform's default hive (the default). The host sets it once at start. The default is the
// hive file DefaultHivePath() on POSIX and the Windows registry itself on Windows
// (os/SystemRegistry.h). Changing the path closes the hive object that CurrentUserHive() gave
// out before, so no reference to it, key id from it or Transaction on it may still be in use.
QZ_OS_API void SetCurrentUserHivePath(const std::string& path);
// The file, or for the default hive its name: DefaultHivePath() on POSIX, "HKEY_CURRENT_USER"
// on Windows.
QZ_OS_API std::string CurrentUserHivePath();
// The process's shared hive object for the current user (opened on first use).
QZ_OS_API Hive& CurrentUserHive();
// The file qzhost/registry.db in the user's configuration folder (ConfigDir()): the default hive
// on POSIX.
QZ_OS_API std::string DefaultHivePath();

// How long an operation that changes a hive waits while another process holds the hive's write
// lock, before it fails with RegistryError ("another program kept the hive locked ..."). Reads
// never wait. The limit is the whole wait: nothing is tried again after it. Hives opened after
// the call use the new limit; a negative one counts as zero (fail at once).
inline constexpr std::chrono::milliseconds kDefaultRegistryWaitLimit{5000};
QZ_OS_API void SetRegistryWaitLimit(std::chrono::milliseconds limit);
QZ_OS_API std::chrono::milliseconds RegistryWaitLimit();

namespace testing {

// Failure injection for tests of error paths that real disks rarely show. After this call the
// next afterNWrites data writes (each statement that inserts, updates or deletes rows, in any
// hive of this process) succeed and the one after them fails with RegistryError, once, as a
// full disk would; then writes succeed again. A negative count (the default) switches it off.
// Reads, and the commit itself, are never failed.
QZ_OS_API void SetRegistryWriteFailure(int afterNWrites);

}  // namespace testing
}  // namespace os
