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

}  // namespace

std::optional<Document> CollectKey(os::Hive& hive, std::string_view path, Form form, bool clean) {
  // No transaction: one would take the hive's write lock and make an export wait for a
  // writer. Each key's values are read at once, so a key is always one state of the hive.
  const std::optional<os::RegKeyId> id = hive.OpenKey(path, false);
  if (!id) return std::nullopt;
  Document document;
  document.form = form;
  if (clean && !path.empty()) document.keys.push_back(Key{std::string(path), true, {}, 0});
  CollectInto(hive, *id, std::string(path), document);
  return document;
}

ImportCounts Apply(os::Hive& hive, const Document& document) {
  ImportCounts counts;
  os::Hive::Transaction transaction(hive);
  for (const Key& key : document.keys) {
    if (key.remove) {
      if (hive.DeleteKey(key.path)) ++counts.keysDeleted;
      continue;
    }
    const std::optional<os::RegKeyId> id = hive.OpenKey(key.path, true);
    if (!id) throw os::RegistryError("cannot create the key HKEY_CURRENT_USER\\" + key.path);
    ++counts.keys;
    for (const Value& value : key.values) {
      if (value.remove) {
        if (hive.DeleteValue(*id, value.name)) ++counts.valuesDeleted;
      } else {
        hive.SetValue(*id, value.name, value.type, value.data);
        ++counts.values;
      }
    }
  }
  transaction.Commit();
  return counts;
}

}  // namespace qzhost::regfile
