// Shared libraries loaded at run time, and module handles.
#pragma once

#include "os/Api.h"

#include <cstdint>
#include <optional>
#include <string>

namespace os {

// A module's handle: its load address, as a Windows HINSTANCE is. 0 for none.
using ModuleHandle = std::uintptr_t;

// The handle of the module (executable or shared library) that contains address.
QZ_OS_API ModuleHandle ModuleHandleOf(const void* address);
// The file of a module, or "" when unknown.
QZ_OS_API std::string ModuleFileName(ModuleHandle module);

// A loaded shared library; move-only, the destructor unloads it.
class QZ_OS_API DynamicLibrary {
 public:
  // Loads the library at path; on failure returns empty and sets error to the system's text.
  static std::optional<DynamicLibrary> Load(const std::string& path, std::string& error);
  DynamicLibrary(DynamicLibrary&&) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&&) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary();

  // The address of an exported symbol, or null.
  void* Symbol(const std::string& name) const;
  const std::string& path() const { return path_; }

 private:
  DynamicLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_ = nullptr;
  std::string path_;
};

}  // namespace os
