// The registry class: one opened key of the registry at a time, under a root key.
//
// Each TRegistry object opens at most one key; the destructor (or CloseKey) closes it. The
// root is the current user's hive unless RootKey says otherwise. Failures of the store throw
// ERegistryException; a missing key or value is a false result, not an error.
#pragma once

#include "classlib/Api.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classlib/Classes.h"
#include "classlib/SysUtils.h"

namespace classlib {

using HKEY = std::uintptr_t;
// The root keys, with the values of the Windows registry's HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE (names that windows.h defines as macros).
inline constexpr HKEY kHkeyClassesRoot = 0x80000000u;
inline constexpr HKEY kHkeyCurrentUser = 0x80000001u;
inline constexpr HKEY kHkeyLocalMachine = 0x80000002u;

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class CLASSLIB_API ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// A value of any type as the store holds it: the registry's type number, its name ("REG_SZ",
// "REG_BINARY", or "type 7" for a number without one) and the bytes.
struct TRegRawValue {
  std::uint32_t Type = 0;
  std::string TypeName;
  std::string Data;
  friend bool operator==(const TRegRawValue&, const TRegRawValue&) = default;
};

class CLASSLIB_API TRegistry : public TObject {
 public:
  TRegistry();
  ~TRegistry() override;

  HKEY RootKey() const { return rootKey_; }
  // Only kHkeyCurrentUser has a store on this platform; the others open no key.
  void SetRootKey(HKEY root);
  // The path of the opened key, or "" when none is open.
  const std::string& CurrentPath() const { return currentPath_; }

  // Opens the key at path (relative to the root; a leading "\" is allowed), making the
  // missing keys when canCreate. A key that exists is opened without a write, canCreate or not.
  // False when it does not exist and is not to be made, or may not be made (a hive or key that
  // may be read but not written), or the path is malformed (an empty name between two "\");
  // the key opened before then stays open.
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens an existing key without creating it; writes to it then throw ERegistryException.
  bool OpenKeyReadOnly(const std::string& key);
  bool KeyExists(const std::string& key);
  bool DeleteKey(const std::string& key);
  void CloseKey();

  // The operations below act on the opened key; with none open they throw
  // ERegistryException.
  bool ValueExists(const std::string& name);
  // The text of a string value (REG_SZ or REG_EXPAND_SZ); "" when the value is missing.
  // Throws ERegistryException for a value of another type.
  std::string ReadString(const std::string& name);
  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  // A REG_DWORD value; throws ERegistryException when it is missing or of another type.
  int ReadInteger(const std::string& name);
  void WriteInteger(const std::string& name, int value);
  bool DeleteValue(const std::string& name);
  // The value names of the opened key, in the registry's order.
  std::vector<std::string> GetValueNames();
  // rdUnknown for a missing value or a type without a TRegDataType.
  TRegDataType GetDataType(const std::string& name);
  // A value of any type, exactly as stored; empty when it is missing.
  std::optional<TRegRawValue> ReadRawValue(const std::string& name);

  // Makes several writes all or nothing: changes made between BeginUpdate and CommitUpdate
  // reach the store together; an exception or a process killed before CommitUpdate leaves
  // the store as it was. The destructor rolls back an update that was not committed. One
  // update at a time per object: BeginUpdate during an update, and CommitUpdate without one,
  // throw ERegistryException; RollbackUpdate without one does nothing.
  void BeginUpdate();
  void CommitUpdate();
  void RollbackUpdate();

  // Makes the reads between BeginRead and EndRead one unit that sees one state of the store
  // (os::Hive::ReadSnapshot): a list read in it is the list as one save left it. It never waits
  // for a writer. EndRead gives false when the store changed while the unit read (on the Windows
  // registry, which has no snapshots; a hive file gives one snapshot, so true): the caller then
  // reads again. Writes inside a unit throw ERegistryException, and so does BeginRead during a
  // read, or EndRead without one; the destructor ends a unit still open.
  void BeginRead();
  bool EndRead();

 private:
  struct Update;
  struct ReadUnit;
  HKEY rootKey_ = kHkeyCurrentUser;
  std::optional<std::int64_t> key_;
  std::string currentPath_;
  bool readOnly_ = false;
  std::unique_ptr<Update> update_;
  std::unique_ptr<ReadUnit> read_;
};

namespace testing {

// How many times TRegistry objects of this process have opened a key (OpenKey and
// OpenKeyReadOnly, whether or not the key was found), for tests of how often a unit opens one.
CLASSLIB_API std::size_t KeyOpenCount();

}  // namespace testing

}  // namespace classlib
