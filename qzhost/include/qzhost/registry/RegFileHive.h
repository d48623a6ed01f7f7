// RegFileHive: registry-file documents (RegFile.h) against a hive: a key's tree collected for
// export, and a document applied to the hive as one transaction. Borrows the hive; owns
// nothing.
#pragma once

#include <optional>
#include <string_view>

#include "os/Registry.h"
#include "qzhost/registry/RegFile.h"

namespace qzhost::regfile {

// The key at path (below the hive's root, "" for the root) with its values and, after it,
// every key below it, depth first, each in the hive's order: the document an export writes.
// With clean, a deletion of the key comes first, so that importing the document gives back
// the key exactly as it is now, whatever was added to it in the meantime (the root, which no
// file may delete, gets no deletion). Empty when the key does not exist. Throws os::RegistryError
// when the hive fails.
std::optional<Document> CollectKey(os::Hive& hive, std::string_view path, Form form,
                                   bool clean = false);

struct ImportCounts {
  int keys = 0;         // key lines that wrote (each opens or creates its key)
  int keysDeleted = 0;  // [-KEY] lines whose key existed
  int values = 0;
  int valuesDeleted = 0;  // "NAME"=- lines whose value existed
};

// Applies the document in order, in one transaction of the hive: [-KEY] deletes the key with
// everything below it (a missing one is no error), [KEY] opens the key, creating it and the
// keys on the way, values are written or deleted. Either every change reaches the hive or,
// when the hive fails part-way (os::RegistryError, passed on), none does.
ImportCounts Apply(os::Hive& hive, const Document& document);

}  // namespace qzhost::regfile
