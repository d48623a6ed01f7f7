#include "qzhost/registry/RegFileHive.h"

#include <string>

namespace qzhost::regfile {

namespace {

void CollectInto(os::Hive& hive, os::RegKeyId id, const std::string& path, Document& document) {
  Key& key = document.keys.emplace_back();
  key.path = path;
  for (os::RegValue& stored : hive.Values(id))
    key.values.push_back(Value{std::move(stored.name), false, stored.type, std::move(stored.data)});
  for (const std::string& name : hive.SubKeyNames(id)) {
    const std::string childPath = path.empty() ? name : path + "\\" + name;
    // A sub-key deleted by another process since it was listed is left out.
    if (const std::optional<os::RegKeyId> child = hive.OpenKey(childPath, false))
      CollectInto(hive, *child, childPath, document);
  }
}

// The registry's own limits: a key's name holds at most 255 characters, and keys nest at most
// 512 deep.
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxKeyDepth = 512;

// Why the registry would refuse a key path, or empty.
std::string KeyPathProblem(const std::string& path) {
  std::size_t depth = 0;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    ++depth;
    if (end - start > kMaxKeyNameLength)
      return "the key name '" + path.substr(start, 20) + "...' is " + std::to_string(end - start) +
             " characters long; the registry takes at most " + std::to_string(kMaxKeyNameLength);
    start = end + 1;
  }
  if (depth > kMaxKeyDepth)
    return "the key is " + std::to_string(depth) + " levels deep; the registry takes at most " +
           std::to_string(kMaxKeyDepth);
  return {};
}

// Runs step, giving a failure of the hive the number of the file's line it was for.
template <class Step>
void AtLine(int line, Step&& step) {
  try {
    step();
  } catch (const os::RegistryError& error) {
    if (line <= 0) throw;
    throw os::RegistryError("line " + std::to_string(line) + ": " + error.what());
  }
}

}  // namespace

std::optional<Document> CollectKey(os::Hive& hive, std::string_view path, Form form, bool clean) {
  // One read unit, not a transaction (which would take the hive's write lock and make an export
  // wait for a writer): the export is one state of the hive, never part of another program's
  // save, and is read again when a save came between.
  return os::ReadAsOne(hive, [&]() -> std::optional<Document> {
    const std::optional<os::RegKeyId> id = hive.OpenKey(path, false);
    if (!id) return std::nullopt;
    Document document;
    document.form = form;
    if (clean && !path.empty()) document.keys.push_back(Key{std::string(path), true, {}, 0});
    CollectInto(hive, *id, std::string(path), document);
    return document;
  });
}

ImportCounts Apply(os::Hive& hive, const Document& document) {
  ImportCounts counts;
  os::Hive::Transaction transaction(hive);
  for (const Key& key : document.keys) {
    if (const std::string problem = KeyPathProblem(key.path); !problem.empty())
      AtLine(key.line, [&] { throw os::RegistryError(problem); });
    if (key.remove) {
      AtLine(key.line, [&] {
        if (hive.DeleteKey(key.path)) ++counts.keysDeleted;
      });
      continue;
    }
    std::optional<os::RegKeyId> id;
    AtLine(key.line, [&] {
      id = hive.OpenKey(key.path, true);
      if (!id) throw os::RegistryError("cannot create the key HKEY_CURRENT_USER\\" + key.path);
    });
    ++counts.keys;
    for (const Value& value : key.values) {
      AtLine(value.line, [&] {
        if (value.remove) {
          if (hive.DeleteValue(*id, value.name)) ++counts.valuesDeleted;
        } else {
          hive.SetValue(*id, value.name, value.type, value.data);
          ++counts.values;
        }
      });
    }
  }
  transaction.Commit();
  return counts;
}

}  // namespace qzhost::regfile
