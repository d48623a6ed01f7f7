// The registry's write lock on a named mutex.
#include "RegistryLock.h"

#include "RegKey.h"
#include "os/Error.h"

namespace os::winreg {

RegistryLock::RegistryLock(const std::string& journalKey) {
  // Mutex names may not hold "\" after the namespace; the key's letters fold, as its name does.
  std::string name = "Local\\qzos-registry-";
  for (char c : journalKey) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    name += c;
  }
  mutex_ = CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex_ == nullptr) {
    throw RegistryError(Describe(journalKey) + ": cannot make the registry's lock " + name + ": " +
                        LastError().message);
  }
}

RegistryLock::~RegistryLock() { CloseHandle(mutex_); }

bool RegistryLock::Acquire(std::chrono::milliseconds limit) {
  const DWORD result = WaitForSingleObject(mutex_, static_cast<DWORD>(limit.count()));
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void RegistryLock::Release() { ReleaseMutex(mutex_); }

}  // namespace os::winreg
