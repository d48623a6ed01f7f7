// The write lock of the system-registry hive: a named mutex that every process of the user
// opens by the same name. Owns the mutex handle; the lock belongs to the thread that takes it.
// Internal to the OS layer.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

namespace os::winreg {

class RegistryLock {
 public:
  // The lock for one journal key (a path below HKEY_CURRENT_USER). Throws RegistryError.
  explicit RegistryLock(const std::string& journalKey);
  RegistryLock(const RegistryLock&) = delete;
  RegistryLock& operator=(const RegistryLock&) = delete;
  ~RegistryLock();

  // Takes the lock, waiting for at most limit; false when another thread kept it that long. A
  // lock whose holder ended without releasing it is taken at once.
  bool Acquire(std::chrono::milliseconds limit);
  void Release();

 private:
  HANDLE mutex_ = nullptr;
};

// Releases a lock taken before when it ends.
class LockHeld {
 public:
  explicit LockHeld(RegistryLock& lock) : lock_(lock) {}
  LockHeld(const LockHeld&) = delete;
  LockHeld& operator=(const LockHeld&) = delete;
  ~LockHeld() { lock_.Release(); }

 private:
  RegistryLock& lock_;
};

}  // namespace os::winreg
