// A temporary directory tree for tests, removed when the object ends.
#pragma once

#include <string>

#include "TempDir.h"

namespace testtree {

class TempTree {
 public:
  // The tree's root, without a trailing "/".
  const std::string& Root() const { return dir_.Root(); }
  // Root(), the platform's delimiter and relative ("/" in it written as that delimiter).
  std::string Path(const std::string& relative) const { return dir_.Path(relative); }

  // Each makes the missing parent directories first.
  void Dir(const std::string& relative) const;
  void File(const std::string& relative) const;
  void Fifo(const std::string& relative) const;
  void Symlink(const std::string& relative, const std::string& target) const;
  // Windows: adds an attribute to a file's or folder's own (SetFileAttributesA); throws when the
  // system refuses it.
  enum class Attribute { kHidden, kSystem, kReadOnly };
  void Mark(const std::string& relative, Attribute attribute) const;

 private:
  testsupport::TempDir dir_{"qz-tree"};
};

}  // namespace testtree
