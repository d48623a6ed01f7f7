// A temporary folder for tests: made fresh under the system's temporary folder (with a random
// name that no other folder has, so test programs running side by side never share one) and removed
// with everything in it when the object ends. Files and folders inside that a test made read-only
// are made writable first, so that nothing is left behind. The object owns the folder; paths it
// gives out borrow it.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

class TempDir {
 public:
  // The folder's name is prefix and six random characters. Throws std::runtime_error when it
  // cannot be made.
  explicit TempDir(const std::string& prefix = "qz-test") {
    namespace fs = std::filesystem;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    const fs::path temp = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = prefix + "-";
      for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
      std::error_code error;
      // create_directory is false, without an error, for a folder that exists already.
      if (fs::create_directory(temp / name, error)) {
        root_ = (temp / name).string();
        return;
      }
      if (error) break;
    }
    throw std::runtime_error("cannot make a temporary folder in " + temp.string());
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(root_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      // Files too: Windows deletes no read-only file.
      if (!it->is_symlink(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(root_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a trailing delimiter.
  const std::string& Root() const { return root_; }
  // Root(), the platform's delimiter, and relative, with "/" in it written as that delimiter.
  std::string Path(const std::string& relative) const {
    return (std::filesystem::path(root_) / std::filesystem::path(relative).make_preferred())
        .string();
  }

 private:
  std::string root_;
};

}  // namespace testsupport
