/*
 * Builds trees of empty files on disk and remembers each one by its label. A request goes first to
 * the map in memory, then, in a kept folder, to the tree's stamp, and only then to Generate, which
 * makes directories and files in index order. Names depend on nothing but index and salt, so equal
 * shapes get equal names in every run. The folder is chosen once, when the singleton is
 * constructed, so KeepIn has no effect on it after the first Instance().
 */
#include "GeneratedTrees.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace qzbench {

namespace {

// File and directory numbers overlap, so each kind has its own salt; file 7 and directory 7 then
// start with unrelated characters.
constexpr std::uint64_t kFileSalt = 0x51a7e5f17e5ull;
constexpr std::uint64_t kDirectorySalt = 0xd12ec7012eull;

std::uint64_t Mix(std::uint64_t x) {
  // splitmix64's finaliser: neighbouring inputs give unrelated outputs.
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Reads errno, so call it directly after the failed system call.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

void MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) Fail("cannot make the directory", path);
}

void MakeEmptyFile(const std::string& path) {
  // O_EXCL turns a name that already exists into an error instead of a tree with fewer files than
  // asked.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot make the file", path);
  close(fd);  // nothing was written, so there is nothing close could lose
}

void MakeFiles(const std::string& directory, std::uint64_t firstIndex, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    MakeEmptyFile(directory + "/" + ScatteredName(firstIndex + i, kFileSalt) + ".pas");
  }
}

GeneratedTree Generate(const std::string& root, const TreeShape& shape) {
  // The remainder is taken only when directories is above 0, which avoids dividing by zero. The
  // check comes before MakeDirectory, so a malformed shape leaves nothing on disk.
  if (shape.files <= 0 || shape.directories < 0 ||
      (shape.directories > 0 && shape.files % shape.directories != 0)) {
    throw std::runtime_error("malformed tree shape " + shape.label);
  }
  MakeDirectory(root);
  GeneratedTree tree{root, static_cast<std::size_t>(shape.files),
                     static_cast<std::size_t>(shape.directories)};
  if (shape.directories == 0) {
    MakeFiles(root, 0, tree.files);
    return tree;
  }
  const std::size_t perDirectory = tree.files / tree.directories;
  std::vector<std::string> paths(tree.directories + 1);
  paths[0] = root;
  // Ascending k guarantees that the parent exists already: k = 10 goes into the root, k = 11 into
  // directory 1, k = 25 into directory 2.
  for (std::size_t k = 1; k <= tree.directories; ++k) {
    paths[k] = paths[(k - 1) / kFanOut] + "/" + ScatteredName(k, kDirectorySalt);
    MakeDirectory(paths[k]);
    // With 50 files per directory, directory 3 gets indices 100 to 149, so no file index repeats
    // within the tree.
    MakeFiles(paths[k], (k - 1) * perDirectory, perDirectory);
  }
  return tree;
}

}  // namespace

std::string ScatteredName(std::uint64_t index, std::uint64_t salt) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t bits = Mix(index ^ Mix(salt));
  std::string name;
  // Each round uses up a factor of 72, 36 for the character and 2 for its case; eight rounds need
  // about 7.2e14 values, well within 64 bits.
  for (int i = 0; i < 8; ++i) {
    char c = kLetters[bits % 36];
    bits /= 36;
    if (c >= 'a' && (bits & 1) != 0) c = static_cast<char>(c - 'a' + 'A');
    bits >>= 1;
    name += c;
  }
  std::string suffix;
  // Runs at least once, so index 0 still gives "a"; 35 gives "9" and 36 gives "ba".
  do {
    suffix.insert(suffix.begin(), kLetters[index % 36]);
    index /= 36;
  } while (index != 0);
  return name + suffix;
}

std::string& KeptFolder() {
  static std::string folder;
  return folder;
}

TreeFolder& TreeFolder::Instance() {
  static TreeFolder folder;
  return folder;
}

void TreeFolder::KeepIn(const std::string& dir) { KeptFolder() = dir; }

TreeFolder::TreeFolder() {
  if (!KeptFolder().empty()) {
    std::filesystem::create_directories(KeptFolder());
    path_ = std::filesystem::absolute(KeptFolder()).string();
    keep_ = true;
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "qz-menu-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make the folder", pattern);
  path_ = pattern;
}

TreeFolder::~TreeFolder() {
  if (keep_) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Only the label is compared, so two different shapes must not share one. The reference stays
// valid as trees are added, since map nodes do not move.
const GeneratedTree& TreeFolder::Tree(const TreeShape& shape) {
  auto found = trees_.find(shape.label);
  if (found != trees_.end()) return found->second;
  const std::string root = path_ + "/" + shape.label;
  // A kept tree is whole when its stamp, written after its last file, is there.
  const std::string stamp = root + ".done";
  if (keep_ && std::filesystem::exists(stamp)) {
    GeneratedTree tree{root, static_cast<std::size_t>(shape.files),
                       static_cast<std::size_t>(shape.directories)};
    return trees_.emplace(shape.label, tree).first->second;
  }
  try {
    // Clears what an interrupted run left without a stamp; mkdir would fail on an existing root.
    if (keep_) std::filesystem::remove_all(root);
    const GeneratedTree& tree = trees_.emplace(shape.label, Generate(root, shape)).first->second;
    if (keep_) MakeEmptyFile(stamp);
    return tree;
  } catch (...) {
    // A half-made tree would be taken for a whole one by a later request.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    throw;
  }
}

}  // namespace qzbench
