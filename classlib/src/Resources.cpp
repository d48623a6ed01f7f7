// The process-wide table of module resources, keyed by module, type and name.
//
// Modules register from their static initialisers, which run while the loader holds its own
// lock and possibly on any thread that calls dlopen; one mutex guards the table.
#include "classlib/Resources.h"

#include <map>
#include <mutex>
#include <tuple>

#include "classlib/SysUtils.h"
#include "os/DynamicLibrary.h"

namespace classlib {

namespace {

struct Key {
  HINSTANCE module;
  std::string type;  // upper case
  std::string name;  // upper case
  friend bool operator<(const Key& a, const Key& b) {
    return std::tie(a.module, a.type, a.name) < std::tie(b.module, b.type, b.name);
  }
};

struct Table {
  std::mutex mutex;
  std::map<Key, std::span<const std::uint8_t>> resources;
};

// Never destroyed: modules still loaded at exit may withdraw their resources after the class
// library's own static objects are gone.
Table& TheTable() {
  static Table* table = new Table;
  return *table;
}

}  // namespace

HINSTANCE HInstanceOf(const void* address) { return os::ModuleHandleOf(address); }

void RegisterResource(HINSTANCE module, std::string_view type, std::string_view name,
                      std::span<const std::uint8_t> data) {
  Key key{module, UpperCase(type), UpperCase(name)};
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  table.resources.insert_or_assign(std::move(key), data);
}

void UnregisterResources(HINSTANCE module) {
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  auto first = table.resources.lower_bound(Key{module, "", ""});
  auto last = first;
  while (last != table.resources.end() && last->first.module == module) ++last;
  table.resources.erase(first, last);
}

std::optional<std::span<const std::uint8_t>> FindResourceData(HINSTANCE module,
                                                              std::string_view type,
                                                              std::string_view name) {
  const Key key{module, UpperCase(type), UpperCase(name)};
  Table& table = TheTable();
  const std::lock_guard lock(table.mutex);
  const auto found = table.resources.find(key);
  if (found == table.resources.end()) return std::nullopt;
  return found->second;
}

ResourceRegistrar::ResourceRegistrar(HINSTANCE module, std::span<const Entry> entries)
    : module_(module) {
  for (const Entry& entry : entries) RegisterResource(module, entry.type, entry.name, entry.data);
}

ResourceRegistrar::~ResourceRegistrar() { UnregisterResources(module_); }

}  // namespace classlib
