// Windows DLLs (LoadLibraryA, GetProcAddress) and module handles (a module's HMODULE, its load
// address).
#include "os/DynamicLibrary.h"

#include <windows.h>

#include <utility>

#include "os/Error.h"

namespace os {

// Finds which loaded module holds an address, gives a module's file name, and wraps a loaded DLL
// in an owning object. Load is the way in: it returns either an object holding the handle or
// nothing with the reason in error. The handle then has one owner at a time, since moves empty the
// source and the destructor frees what is left.
ModuleHandle ModuleHandleOf(const void* address) {
  if (address == nullptr) return 0;
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &module)) {
    return 0;
  }
  return reinterpret_cast<ModuleHandle>(module);
}

std::string ModuleFileName(ModuleHandle module) {
  if (module == 0) return "";
  std::string name(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(module), name.data(),
                                            static_cast<DWORD>(name.size()));
    if (length == 0) return "";
    // A cut name fills the buffer, so the returned length equals its size; only a smaller length
    // proves the name whole. A 300-character path fails at 260 and fits at 520.
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(name.size() * 2);  // cut: try a larger buffer
  }
}

std::optional<DynamicLibrary> DynamicLibrary::Load(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "cannot load a library from an empty path";
    return std::nullopt;
  }
  // No "cannot find the DLL" message box of the system's: the failure is reported here.
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE handle = LoadLibraryA(path.c_str());
  // Read before the error mode is restored, as a later system call may overwrite the thread's
  // code.
  const DWORD code = GetLastError();
  SetErrorMode(old_mode);
  if (handle == nullptr) {
    error = path + ": " + ErrorFromNative(static_cast<int>(code)).message;
    return std::nullopt;
  }
  error.clear();
  return DynamicLibrary(handle, path);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    // The library held so far is released first; without the self-move test this would free the
    // very handle being kept.
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* DynamicLibrary::Symbol(const std::string& name) const {
  // A moved-from object has no handle and finds nothing. Found addresses are valid only while the
  // library stays loaded.
  if (handle_ == nullptr || name.empty()) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name.c_str()));
}

}  // namespace os
