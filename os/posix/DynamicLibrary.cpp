// POSIX shared libraries (dlopen) and module handles (a module's load address, from dladdr).
#include "os/DynamicLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <utility>

namespace os {

namespace {

struct ModuleSearch {
  ModuleHandle module = 0;
  std::uintptr_t page_mask = 0;
  std::string name;
  bool found = false;
};

// The lowest mapped address of a loaded object, the start of the page of its first loadable
// segment: what dladdr reports as its dli_fbase.
std::uintptr_t LoadBase(const dl_phdr_info& info, std::uintptr_t page_mask) {
  std::uintptr_t lowest = UINTPTR_MAX;
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const auto& header = info.dlpi_phdr[i];
    if (header.p_type != PT_LOAD) continue;
    const std::uintptr_t start = info.dlpi_addr + (header.p_vaddr & ~page_mask);
    if (start < lowest) lowest = start;
  }
  return lowest;
}

int MatchModule(dl_phdr_info* info, std::size_t, void* data) {
  auto* search = static_cast<ModuleSearch*>(data);
  if (LoadBase(*info, search->page_mask) != search->module) return 0;
  search->found = true;
  search->name = info->dlpi_name != nullptr ? info->dlpi_name : "";
  return 1;  // stop iterating
}

// The running program's own file; the loader lists the main program without a name.
std::string ProgramFileName() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return "";
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace

ModuleHandle ModuleHandleOf(const void* address) {
  if (address == nullptr) return 0;
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fbase == nullptr) return 0;
  return reinterpret_cast<ModuleHandle>(info.dli_fbase);
}

std::string ModuleFileName(ModuleHandle module) {
  if (module == 0) return "";
  ModuleSearch search;
  search.module = module;
  search.page_mask = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) - 1;
  dl_iterate_phdr(MatchModule, &search);
  if (!search.found) return "";
  if (search.name.empty()) return ProgramFileName();
  return search.name;
}

std::optional<DynamicLibrary> DynamicLibrary::Load(const std::string& path, std::string& error) {
  // dlopen of an empty name would hand back the main program instead of failing.
  if (path.empty()) {
    error = "cannot load a library from an empty path";
    return std::nullopt;
  }
  // A name without a slash is a file in the current folder, as every other file name is:
  // dlopen would search the library path for it and could load another file of that name.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();  // clear any earlier error, so that the text below is this call's
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* text = dlerror();
    error = text != nullptr ? text : path + ": cannot load library";
    return std::nullopt;
  }
  error.clear();
  return DynamicLibrary(handle, path);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* DynamicLibrary::Symbol(const std::string& name) const {
  if (handle_ == nullptr || name.empty()) return nullptr;
  return dlsym(handle_, name.c_str());
}

}  // namespace os
