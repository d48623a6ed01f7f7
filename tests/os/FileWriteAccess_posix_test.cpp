// Private files on POSIX: an owner-only write gives mode 0600 whatever the umask and whatever
// the file it replaces allowed; a usual write keeps a replaced file's permissions.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <fstream>

#include "ReadFile.h"
#include "TempDir.h"
#include "os/FileWrite.h"

namespace os {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets the umask for the life of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(FileWriteAccessTest, OwnerOnlyIsMode0600WhateverTheUmaskAndTheReplacedFile) {
  testsupport::TempDir dir("qz-filewrite");
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    const ScopedUmask umask(mask);
    const std::string fresh = dir.Root() + "/new" + std::to_string(mask);
    ASSERT_EQ(WriteFileAtomically(fresh, "secret", FileAccess::kOwnerOnly), std::nullopt);
    EXPECT_EQ(ModeOf(fresh), 0600u) << "umask " << mask;
    EXPECT_EQ(testsupport::ReadFile(fresh), "secret");
  }
  const std::string old = dir.Root() + "/old";
  std::ofstream(old) << "old";
  ::chmod(old.c_str(), 0644);
  ASSERT_EQ(WriteFileAtomically(old, "usual"), std::nullopt);
  EXPECT_EQ(ModeOf(old), 0644u) << "a usual write keeps the replaced file's permissions";
  ASSERT_EQ(WriteFileAtomically(old, "private", FileAccess::kOwnerOnly), std::nullopt);
  EXPECT_EQ(ModeOf(old), 0600u);
  EXPECT_EQ(testsupport::ReadFile(old), "private");
}

}  // namespace
}  // namespace os
