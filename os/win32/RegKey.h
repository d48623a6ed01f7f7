// The advapi32 calls of the system-registry hive (os/SystemRegistry.h), on keys named by their
// path below HKEY_CURRENT_USER: an owner for key handles, reads on an open key, and the four
// writes. Failures throw os::RegistryError naming the key ("HKEY_CURRENT_USER\Software\X") and
// the system's text. Each write counts for the test seams (os::testing::SetRegistryWriteFailure
// and SetRegistryWriteExit). Internal to the OS layer.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/Registry.h"

namespace os::winreg {

// Owns one open key handle and closes it.
class KeyHandle {
 public:
  KeyHandle() = default;
  explicit KeyHandle(HKEY key) : key_(key) {}
  KeyHandle(KeyHandle&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  KeyHandle& operator=(KeyHandle&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.key_, nullptr));
    return *this;
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  ~KeyHandle() { Reset(); }

  HKEY Get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }
  void Reset(HKEY key = nullptr) {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = key;
  }

 private:
  HKEY key_ = nullptr;
};

// "HKEY_CURRENT_USER\<path>" (or "HKEY_CURRENT_USER" for "").
std::string Describe(std::string_view path);
// "<Describe(path)>: <what>: <the system's text for error>".
[[noreturn]] void Fail(std::string_view path, const std::string& what, LONG error);

// The key at path opened for reading; empty when it does not exist.
KeyHandle OpenForRead(std::string_view path);
// ERROR_ACCESS_DENIED when the key at path may not be opened with access, else ERROR_SUCCESS
// (also when opening fails for another reason, which the write that needs it then reports).
LONG AccessDenied(std::string_view path, REGSAM access);
// False once the key that the handle was opened on has been deleted.
bool Alive(HKEY key);

// Reads on an open key (path only names it in errors). A deleted key has no values or sub-keys.
std::optional<RegValue> ReadValue(HKEY key, std::string_view path, std::string_view name);
// In the registry's own order.
std::vector<RegValue> ReadValues(HKEY key, std::string_view path);
std::vector<std::string> ReadSubKeys(HKEY key, std::string_view path);

// The writes. WriteValue and RemoveValue need the key to exist; removing what is missing does
// nothing; MakeKey makes the missing keys along the path; RemoveKey removes a key without
// sub-keys, with its values.
void WriteValue(std::string_view path, std::string_view name, RegType type, std::string_view data);
void RemoveValue(std::string_view path, std::string_view name);
void MakeKey(std::string_view path);
// The same writes on a key opened by OpenForValues (empty when the key does not exist), for many
// writes to one key; path names the key in errors.
KeyHandle OpenForValues(std::string_view path);
void WriteValueAt(HKEY key, std::string_view path, std::string_view name, RegType type,
                  std::string_view data);
void RemoveValueAt(HKEY key, std::string_view path, std::string_view name);
void RemoveKey(std::string_view path);
// Asks the registry to put the key's changes on disk before it returns.
void Flush(std::string_view path);

// Throws RegistryError for a value name that the ANSI functions cannot carry (a NUL in it).
void CheckValueName(std::string_view path, std::string_view name);

}  // namespace os::winreg
