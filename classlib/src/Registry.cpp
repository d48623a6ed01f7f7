// TRegistry over the OS layer's current-user hive. The object keeps only the id of its open key;
// every operation goes to os::CurrentUserHive() afresh, and every os::RegistryError comes out as
// an ERegistryException that says which operation, value and key it was.
#include "classlib/Registry.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "os/Registry.h"

namespace classlib {

// An update is in progress exactly while update_ holds one of these. The transaction belongs to
// the hive and not to the open key, so CloseKey or a change of root does not end it.
struct TRegistry::Update {
  explicit Update(os::Hive& hive) : transaction(hive) {}
  os::Hive::Transaction transaction;
};

struct TRegistry::ReadUnit {
  explicit ReadUnit(os::Hive& hive) : unit(hive) {}
  os::Hive::ReadSnapshot unit;
};

namespace {

// Runs body, turning a store failure into the class library's exception.
template <class Body>
auto Translated(const std::string& what, Body&& body) -> decltype(body()) {
  // The result of body is passed through. Exceptions other than os::RegistryError leave unchanged.
  try {
    return body();
  } catch (const os::RegistryError& e) {
    throw ERegistryException(what + ": " + e.what());
  }
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// "REG_SZ", "REG_MULTI_SZ", or "type 77" for a number without a name.
std::string TypeText(os::RegType type) { return os::RegTypeName(type); }

// The key path without the leading "\" that callers may give.
std::string WithoutLeadingDelimiter(const std::string& path) {
  // Strips one delimiter at most: "\Software\App" becomes "Software\App".
  return !path.empty() && path.front() == '\\' ? path.substr(1) : path;
}

// The open key's id, or an error naming the operation that needed one.
std::int64_t RequireKey(const std::optional<std::int64_t>& key, const std::string& what) {
  if (!key) throw ERegistryException(what + ": no key is open");
  return *key;
}

// Writes one value to the open key, unless it is missing or read-only.
void WriteValue(const std::optional<std::int64_t>& key, bool readOnly, const std::string& name,
                os::RegType type, std::string_view data) {
  // The text is built first because it opens the message of all three failures: no open key, a
  // read-only key and an error from the hive. The first two are found before the hive is touched.
  const std::string what = "Failed to set data for " + Quoted(name);
  const auto id = RequireKey(key, what);
  if (readOnly) throw ERegistryException(what + ": the key is open read-only");
  Translated(what, [&] { os::CurrentUserHive().SetValue(id, name, type, data); });
}

std::size_t g_key_opens = 0;  // the user-interface thread's count of key openings

}  // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() {
  read_.reset();
  update_.reset();  // rolls back an update that was not committed
  CloseKey();
}

// Closes the open key even if the root stays the same. A root other than kHkeyCurrentUser is
// accepted here, but OpenKey, KeyExists and DeleteKey then return false.
void TRegistry::SetRootKey(HKEY root) {
  CloseKey();
  rootKey_ = root;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  ++g_key_opens;
  if (rootKey_ != kHkeyCurrentUser) return false;
  const auto opened = Translated("Failed to open key " + Quoted(key), [&] {
    try {
      return os::CurrentUserHive().OpenKey(key, canCreate);
    } catch (const os::RegistryReadOnlyError&) {
      // A missing key that may not be made is not opened, as where the registry refuses to
      // create it; a key that exists is opened without a write, so this is never the case then.
      return std::optional<os::RegKeyId>();
    }
  });
  if (!opened) return false;
  key_ = *opened;
  currentPath_ = WithoutLeadingDelimiter(key);
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  if (!OpenKey(key, false)) return false;  // counted there
  // Has to follow OpenKey, which resets the flag to false.
  readOnly_ = true;
  return true;
}

// Asks the hive directly with creation off, so neither the open key nor the count of openings
// changes.
bool TRegistry::KeyExists(const std::string& key) {
  if (rootKey_ != kHkeyCurrentUser) return false;
  return Translated("Failed to look up key " + Quoted(key),
                    [&] { return os::CurrentUserHive().OpenKey(key, false).has_value(); });
}

// readOnly_ plays no part here, as it describes the open key while this path is looked up on its
// own.
bool TRegistry::DeleteKey(const std::string& key) {
  if (rootKey_ != kHkeyCurrentUser) return false;
  return Translated("Failed to delete key " + Quoted(key),
                    [&] { return os::CurrentUserHive().DeleteKey(key); });
}

void TRegistry::CloseKey() {
  key_.reset();
  currentPath_.clear();
  readOnly_ = false;
}

bool TRegistry::ValueExists(const std::string& name) {
  const std::string what = "Failed to look up value " + Quoted(name);
  const auto key = RequireKey(key_, what);
  return Translated(what, [&] { return os::CurrentUserHive().GetValue(key, name).has_value(); });
}

std::string TRegistry::ReadString(const std::string& name) {
  const std::string what = "Failed to get data for " + Quoted(name);
  const auto key = RequireKey(key_, what);
  const auto value = Translated(what, [&] { return os::CurrentUserHive().GetValue(key, name); });
  // A missing value reads as an empty string, the same as a stored empty one; ValueExists tells
  // them apart. ReadInteger throws in this case.
  if (!value) return {};
  if (value->type != os::RegType::Sz && value->type != os::RegType::ExpandSz) {
    throw ERegistryException("Invalid data type for " + Quoted(name) + ": a " +
                             TypeText(value->type) + " value is not a string");
  }
  // An ExpandSz text comes back as stored, with its variables not expanded.
  return value->data;
}

int TRegistry::ReadInteger(const std::string& name) {
  const std::string what = "Failed to get data for " + Quoted(name);
  const auto key = RequireKey(key_, what);
  const auto value = Translated(what, [&] { return os::CurrentUserHive().GetValue(key, name); });
  if (!value) throw ERegistryException(what + ": the value does not exist");
  // Another type, or Dword data that cannot be decoded, leaves number empty, and both end in the
  // same error, which reports type and size.
  const std::optional<std::uint32_t> number =
      value->type == os::RegType::Dword ? os::DwordFromData(value->data) : std::nullopt;
  if (!number) {
    throw ERegistryException("Invalid data type for " + Quoted(name) + ": a " +
                             TypeText(value->type) + " value of " +
                             std::to_string(value->data.size()) + " bytes is not an integer");
  }
  // Reverses the cast in WriteInteger: -1 is stored as 0xFFFFFFFF and reads back as -1.
  return static_cast<int>(*number);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  WriteValue(key_, readOnly_, name, os::RegType::Sz, value);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  WriteValue(key_, readOnly_, name, os::RegType::ExpandSz, value);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  WriteValue(key_, readOnly_, name, os::RegType::Dword,
             os::DwordData(static_cast<std::uint32_t>(value)));
}

// Follows the same order of checks as WriteValue: an open key first, then write permission, then
// the hive.
bool TRegistry::DeleteValue(const std::string& name) {
  const std::string what = "Failed to delete value " + Quoted(name);
  const auto key = RequireKey(key_, what);
  if (readOnly_) throw ERegistryException(what + ": the key is open read-only");
  return Translated(what, [&] { return os::CurrentUserHive().DeleteValue(key, name); });
}

std::vector<std::string> TRegistry::GetValueNames() {
  const std::string what = "Failed to list the values of " + Quoted(currentPath_);
  const auto key = RequireKey(key_, what);
  return Translated(what, [&] {
    std::vector<std::string> names;
    // Keeps the hive's order. The names can be moved out because the list returned by Values is
    // not used again.
    for (os::RegValue& value : os::CurrentUserHive().Values(key)) {
      names.push_back(std::move(value.name));
    }
    return names;
  });
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
  const std::string what = "Failed to get the type of " + Quoted(name);
  const auto key = RequireKey(key_, what);
  const auto value = Translated(what, [&] { return os::CurrentUserHive().GetValue(key, name); });
  // A missing value gives rdUnknown, not an error, and so does a type number that matches none of
  // the cases below.
  if (!value) return TRegDataType::rdUnknown;
  switch (value->type) {
    case os::RegType::Sz:
      return TRegDataType::rdString;
    case os::RegType::ExpandSz:
      return TRegDataType::rdExpandString;
    case os::RegType::Dword:
      return TRegDataType::rdInteger;
    case os::RegType::Binary:
      return TRegDataType::rdBinary;
    case os::RegType::None:
      break;
  }
  return TRegDataType::rdUnknown;
}

// Accepts values of whatever type: the number, its readable name and the undecoded bytes are
// handed over together, and nullopt means that the value does not exist.
std::optional<TRegRawValue> TRegistry::ReadRawValue(const std::string& name) {
  const std::string what = "Failed to get data for " + Quoted(name);
  const auto key = RequireKey(key_, what);
  auto value = Translated(what, [&] { return os::CurrentUserHive().GetValue(key, name); });
  if (!value) return std::nullopt;
  return TRegRawValue{static_cast<std::uint32_t>(value->type), TypeText(value->type),
                      std::move(value->data)};
}

void TRegistry::BeginUpdate() {
  // Updates do not nest; a second call must wait for CommitUpdate or RollbackUpdate.
  if (update_) throw ERegistryException("Failed to begin an update: one is already in progress");
  update_ = Translated("Failed to begin an update",
                       [] { return std::make_unique<Update>(os::CurrentUserHive()); });
}

void TRegistry::CommitUpdate() {
  if (!update_) throw ERegistryException("Failed to commit the update: none is in progress");
  // The update ends here either way: a commit that fails has rolled everything back.
  const std::unique_ptr<Update> update = std::move(update_);
  // update_ is already empty at this point, so BeginUpdate can be called again even if the commit
  // throws.
  Translated("Failed to commit the update", [&] { update->transaction.Commit(); });
}

// Does nothing if no update is in progress.
void TRegistry::RollbackUpdate() { update_.reset(); }

void TRegistry::BeginRead() {
  if (read_) throw ERegistryException("Failed to begin a read: one is already in progress");
  read_ = Translated("Failed to begin a read",
                     [] { return std::make_unique<ReadUnit>(os::CurrentUserHive()); });
}

bool TRegistry::EndRead() {
  if (!read_) throw ERegistryException("Failed to end the read: none is in progress");
  const std::unique_ptr<ReadUnit> read = std::move(read_);
  return Translated("Failed to end the read", [&] { return read->unit.End(); });
}

namespace testing {

// The count is not reset, so a caller compares two readings to learn how many openings lie between
// them.
std::size_t KeyOpenCount() { return g_key_opens; }

}  // namespace testing

}  // namespace classlib
