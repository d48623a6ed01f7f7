// Generated directory trees of empty .pas files for the menu-build benchmark.
//
// All trees live in one temporary folder, made on the first request and removed with
// everything in it when the process ends. A tree is generated the first time it is asked
// for and then kept for the rest of the run, so every benchmark of one tree sees the same
// files (and a warm directory cache).
//
// File and directory names look random and are mixed case, so that consecutive entries of a
// directory land all over its sorted submenu; every name differs from every other name of
// the tree, also when letter case is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace qzbench {

struct TreeShape {
  std::string label;    // names the benchmarks of this tree, e.g. "flat_20000"
  int files = 0;        // .pas files in the whole tree
  int directories = 0;  // directories below the root; 0 puts every file into the root
};

struct GeneratedTree {
  std::string root;  // absolute, without a trailing "/"
  std::size_t files = 0;
  std::size_t directories = 0;  // below the root
};

// Directories of a nested tree are numbered 1..n breadth first; directory k sits in
// directory (k - 1) / kFanOut, 0 being the root. 2,000 directories make a tree of depth 4.
inline constexpr int kFanOut = 10;

// A name of 8 scattered characters (letters in both cases and digits) followed by index in
// base 36: distinct indices give distinct names, also without regard to letter case.
std::string ScatteredName(std::uint64_t index, std::uint64_t salt);

// The process's folder of generated trees. Owns the folder; the destructor (at exit)
// removes it, unless the trees are kept (KeepIn).
class TreeFolder {
 public:
  static TreeFolder& Instance();
  // Before the first Instance(): the trees go into dir (made when missing) and stay there
  // after the run; a tree that a run finished there before is used again as it is.
  static void KeepIn(const std::string& dir);

  TreeFolder(const TreeFolder&) = delete;
  TreeFolder& operator=(const TreeFolder&) = delete;

  const std::string& path() const { return path_; }
  // The tree of this shape (by label), generated on the first request. Throws
  // std::runtime_error when the shape is malformed (nested files that do not divide evenly
  // among the directories) or the files cannot be made.
  const GeneratedTree& Tree(const TreeShape& shape);

 private:
  TreeFolder();
  ~TreeFolder();

  std::string path_;
  bool keep_ = false;
  std::map<std::string, GeneratedTree> trees_;
};

}  // namespace qzbench
