// advapi32 for the system-registry hive: handles, reads and the counted writes.
#include "RegKey.h"

#include <algorithm>
#include <atomic>

#include "../common/RegistrySeam.h"
#include "os/Error.h"
#include "os/SystemRegistry.h"

namespace os::winreg {
namespace {

// Negative means no exit is armed, and 0 ends the process before the next write. A positive n lets
// n more writes succeed and ends the process right after the last of them.
std::atomic<int> g_writesBeforeExit{-1};

// The ANSI functions store REG_SZ and REG_EXPAND_SZ data with a terminating NUL, which the
// hive's values do not carry.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

std::string FromStored(DWORD type, std::string data) {
  // Takes off one NUL at most, the one WriteValueAt adds: stored "abc\0" reads as "abc", text
  // stored without a terminator stays whole, and the data of other types keeps its trailing zeros.
  if (IsText(type) && !data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Before and after each write: the failure seam may fail it, the exit seam may end the process.
void BeforeWrite(std::string_view path, const std::string& what) {
  if (g_writesBeforeExit.load() == 0) TerminateProcess(GetCurrentProcess(), 99);
  // Thrown before the advapi32 call, so an injected failure leaves the registry as it was and does
  // not move the exit countdown.
  if (detail::TakeInjectedWriteFailure()) {
    throw RegistryError(Describe(path) + ": " + what +
                        ": injected write failure (os::testing seam)");
  }
}

void AfterWrite() {
  int remaining = g_writesBeforeExit.load();
  // A failed exchange reloads remaining, so concurrent writers each take their own count. After
  // the loop remaining holds the value before this decrement: armed with 2, the first write turns
  // 2 into 1 and goes on, the second turns 1 into 0, sees remaining == 1 and ends the process.
  while (remaining > 0 && !g_writesBeforeExit.compare_exchange_weak(remaining, remaining - 1)) {
  }
  if (remaining == 1) TerminateProcess(GetCurrentProcess(), 99);
}

// The key at path opened with the given access; empty when it does not exist.
KeyHandle Open(std::string_view path, REGSAM access, const std::string& what) {
  // The API needs a terminated string, which a string_view does not promise.
  const std::string subKey(path);
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, access, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return {};
  if (rc != ERROR_SUCCESS) Fail(path, what, rc);
  return KeyHandle(key);
}

}  // namespace

std::string Describe(std::string_view path) {
  return path.empty() ? std::string("HKEY_CURRENT_USER")
                      : "HKEY_CURRENT_USER\\" + std::string(path);
}

void Fail(std::string_view path, const std::string& what, LONG error) {
  throw RegistryError(Describe(path) + ": " + what + ": " +
                      ErrorFromNative(static_cast<int>(error)).message);
}

void CheckValueName(std::string_view path, std::string_view name) {
  if (name.find('\0') != std::string_view::npos) {
    // The message quotes only the part before the NUL: a name "a\0b" is shown as "a" followed by
    // the dots.
    throw RegistryError(
        Describe(path) + ": the value name " + Quoted(name.substr(0, name.find('\0'))) +
        "... holds a NUL character, which the registry's ANSI functions cannot carry");
  }
}

KeyHandle OpenForRead(std::string_view path) { return Open(path, KEY_READ, "cannot open the key"); }

LONG AccessDenied(std::string_view path, REGSAM access) {
  const std::string subKey(path);
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, access, &key);
  // The handle was opened only to probe the access; the owner closes it on return.
  const KeyHandle opened(rc == ERROR_SUCCESS ? key : nullptr);
  return rc == ERROR_ACCESS_DENIED ? rc : ERROR_SUCCESS;
}

bool Alive(HKEY key) {
  // Asks for none of the key's details, only the result code. Any other error still counts as
  // alive.
  return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr) != ERROR_KEY_DELETED;
}

std::optional<RegValue> ReadValue(HKEY key, std::string_view path, std::string_view name) {
  CheckValueName(path, name);
  const std::string valueName(name);
  std::string data(256, '\0');
  for (;;) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(data.size());
    const LONG rc = RegQueryValueExA(key, valueName.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE*>(data.data()), &size);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_KEY_DELETED) return std::nullopt;
    if (rc == ERROR_MORE_DATA) {
      // size now holds the length the value needs, but the value may grow again before the next
      // call, so the buffer at least doubles: a 300-byte value turns 256 into 512, and the second
      // read fits.
      data.resize(std::max<std::size_t>(size, data.size() * 2));
      continue;
    }
    if (rc != ERROR_SUCCESS) Fail(path, "cannot read the value " + Quoted(name), rc);
    // Cut to the bytes actually read first, so that FromStored sees the value's own last byte and
    // not the buffer's padding.
    data.resize(size);
    return RegValue{valueName, static_cast<RegType>(type), FromStored(type, std::move(data))};
  }
}

std::vector<RegValue> ReadValues(HKEY key, std::string_view path) {
  DWORD maxName = 0;
  DWORD maxData = 0;
  LONG rc = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             &maxName, &maxData, nullptr, nullptr);
  if (rc == ERROR_KEY_DELETED) return {};
  if (rc != ERROR_SUCCESS) Fail(path, "cannot list the values", rc);
  // Sizes in characters: an ANSI name may take two bytes for one.
  std::string name(2 * static_cast<std::size_t>(maxName) + 2, '\0');
  std::string data(static_cast<std::size_t>(maxData) + 2, '\0');
  std::vector<RegValue> values;
  for (DWORD index = 0;;) {
    // Both sizes are in-out: the call overwrites them with the lengths found, so each round must
    // set them back to the full buffers.
    DWORD nameSize = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = 0;
    rc = RegEnumValueA(key, index, name.data(), &nameSize, nullptr, &type,
                       reinterpret_cast<BYTE*>(data.data()), &dataSize);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // A key deleted midway gives an empty list, not the values gathered so far.
    if (rc == ERROR_KEY_DELETED) return {};
    if (rc == ERROR_MORE_DATA) {  // a value grew since the sizes were asked for
      // The index is left alone, so the larger buffers are tried on the same value and none is
      // skipped or listed twice.
      name.resize(std::max<std::size_t>(name.size(), 32768));
      data.resize(std::max<std::size_t>(dataSize, data.size() * 2));
      continue;
    }
    if (rc != ERROR_SUCCESS) Fail(path, "cannot list the values", rc);
    values.push_back({name.substr(0, nameSize), static_cast<RegType>(type),
                      FromStored(type, data.substr(0, dataSize))});
    ++index;
  }
  return values;
}

std::vector<std::string> ReadSubKeys(HKEY key, std::string_view path) {
  std::vector<std::string> names;
  char name[256];  // the registry's limit for a key name, and its NUL
  for (DWORD index = 0;; ++index) {
    DWORD size = sizeof name;
    const LONG rc = RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_KEY_DELETED) return {};
    if (rc != ERROR_SUCCESS) Fail(path, "cannot list the sub-keys", rc);
    // On success size is the name's length without its NUL.
    names.emplace_back(name, size);
  }
  return names;
}

void WriteValue(std::string_view path, std::string_view name, RegType type, std::string_view data) {
  const KeyHandle key = OpenForValues(path);
  // Unlike RemoveValue, a missing key is an error here. It is raised before BeforeWrite, so
  // neither test seam sees the attempt.
  if (!key) Fail(path, "cannot write the value " + Quoted(name), ERROR_FILE_NOT_FOUND);
  WriteValueAt(key.Get(), path, name, type, data);
}

KeyHandle OpenForValues(std::string_view path) {
  return Open(path, KEY_SET_VALUE, "cannot open the key to change its values");
}

void WriteValueAt(HKEY key, std::string_view path, std::string_view name, RegType type,
                  std::string_view data) {
  // Checked before anything is written: c_str() would end at the NUL, and the call would change a
  // value of a shorter name.
  CheckValueName(path, name);
  const std::string what = "cannot write the value " + Quoted(name);
  std::string bytes(data);
  // The counterpart of FromStored: "abc" is stored as 4 bytes and an empty text as 1. Other types
  // go out byte for byte.
  if (IsText(static_cast<DWORD>(type))) bytes.push_back('\0');
  const std::string valueName(name);
  BeforeWrite(path, what);
  const LONG rc =
      RegSetValueExA(key, valueName.c_str(), 0, static_cast<DWORD>(type),
                     reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  // A failed write throws here, before AfterWrite, so only writes that succeeded are counted.
  if (rc != ERROR_SUCCESS) Fail(path, what, rc);
  AfterWrite();
}

void RemoveValue(std::string_view path, std::string_view name) {
  CheckValueName(path, name);
  const KeyHandle key = Open(path, KEY_SET_VALUE, "cannot delete the value " + Quoted(name));
  if (key) RemoveValueAt(key.Get(), path, name);
}

void RemoveValueAt(HKEY key, std::string_view path, std::string_view name) {
  CheckValueName(path, name);
  const std::string what = "cannot delete the value " + Quoted(name);
  const std::string valueName(name);
  BeforeWrite(path, what);
  const LONG rc = RegDeleteValueA(key, valueName.c_str());
  // A value already gone is the result asked for, so it passes and still counts as a write.
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) Fail(path, what, rc);
  AfterWrite();
}

void MakeKey(std::string_view path) {
  const std::string what = "cannot make the key";
  const std::string subKey(path);
  BeforeWrite(path, what);
  HKEY key = nullptr;
  // An existing key is simply opened, so making a key twice does no harm.
  const LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key, nullptr);
  // Only the key's existence matters, so the handle is closed on return; key is still null if the
  // call failed.
  const KeyHandle made(key);
  if (rc != ERROR_SUCCESS) Fail(path, what, rc);
  AfterWrite();
}

void RemoveKey(std::string_view path) {
  const std::string what = "cannot delete the key";
  const std::string subKey(path);
  BeforeWrite(path, what);
  // The call refuses a key that has sub-keys, so callers must remove the children first.
  const LONG rc = RegDeleteKeyA(HKEY_CURRENT_USER, subKey.c_str());
  if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) Fail(path, what, rc);
  AfterWrite();
}

void Flush(std::string_view path) {
  // The flush is asked of HKEY_CURRENT_USER itself, whatever the path; path only names the key in
  // the error.
  const LONG rc = RegFlushKey(HKEY_CURRENT_USER);
  if (rc != ERROR_SUCCESS) Fail(path, "cannot put the registry's changes on disk", rc);
}

}  // namespace os::winreg

namespace os::testing {

void SetRegistryWriteExit(int afterNWrites) {
  // Replaces any countdown still running; every negative number disarms it.
  winreg::g_writesBeforeExit.store(afterNWrites < 0 ? -1 : afterNWrites);
}

}  // namespace os::testing
