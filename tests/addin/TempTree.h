// A temporary directory tree for tests, removed when the object ends.
#pragma once

#include <string>

namespace testtree {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The tree's root, without a trailing "/".
  const std::string& Root() const { return root_; }
  // Root() + "/" + relative.
  std::string Path(const std::string& relative) const;

  // Each makes the missing parent directories first.
  void Dir(const std::string& relative) const;
  void File(const std::string& relative) const;
  void Fifo(const std::string& relative) const;
  void Symlink(const std::string& relative, const std::string& target) const;

 private:
  std::string root_;
};

}  // namespace testtree
