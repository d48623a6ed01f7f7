/*
 * Makes real entries under a test's temporary root, each named relative to it, and throws where
 * the platform has no such entry or attribute, so a test asking for one stops there.
 */
#include "TempTree.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testtree {

namespace fs = std::filesystem;

void TempTree::Dir(const std::string& relative) const { fs::create_directories(Path(relative)); }

void TempTree::File(const std::string& relative) const {
  const fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  // The temporary stream closes with this statement, so the text is written before the method
  // returns.
  std::ofstream(path) << "unit\n";
}

void TempTree::Fifo(const std::string& relative) const {
  const fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
#ifdef _WIN32
  throw std::runtime_error("no fifos on Windows: " + path.string());
#else
  if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
#endif
}

void TempTree::Symlink(const std::string& relative, const std::string& target) const {
  const fs::path path = Path(relative);
  fs::create_directories(path.parent_path());
  // Stored as given, not through Path: a relative target resolves from the link's own folder and
  // need not exist.
  fs::create_symlink(target, path);
}

void TempTree::Mark(const std::string& relative, Attribute attribute) const {
  const std::string path = Path(relative);
#ifdef _WIN32
  const DWORD bit = attribute == Attribute::kHidden   ? FILE_ATTRIBUTE_HIDDEN
                    : attribute == Attribute::kSystem ? FILE_ATTRIBUTE_SYSTEM
                                                      : FILE_ATTRIBUTE_READONLY;
  const DWORD now = GetFileAttributesA(path.c_str());
  // Adding to the current bits keeps a hidden file hidden when it is then marked read-only.
  if (now == INVALID_FILE_ATTRIBUTES || !SetFileAttributesA(path.c_str(), now | bit)) {
    throw std::runtime_error("cannot set the attributes of " + path);
  }
#else
  (void)attribute;
  throw std::runtime_error("no Windows file attributes on POSIX: " + path);
#endif
}

}  // namespace testtree
