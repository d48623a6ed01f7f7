// Preparing a private file on Windows: the folders of the user's profile keep what is made in
// them to that user by their inherited access lists, so only the missing folders on the way are
// made; the file is left to whoever first writes it, and a file that exists stays as it is.
#include "os/PrivateFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(PrivateFileTest, MakesTheMissingFoldersOnlyAndNamesTheOneItCannotMake) {
  const testsupport::TempDir dir("qzprivate");
  EXPECT_EQ(os::PreparePrivateFile(dir.Path("made/sub/h.db")), std::nullopt);
  EXPECT_TRUE(fs::is_directory(dir.Path("made/sub")));
  EXPECT_FALSE(fs::exists(dir.Path("made/sub/h.db")));

  std::ofstream(dir.Path("data")) << "kept";
  EXPECT_EQ(os::PreparePrivateFile(dir.Path("data")), std::nullopt);
  EXPECT_EQ(fs::file_size(dir.Path("data")), 4u);

  // A file where a folder should be.
  const auto blocked = os::PreparePrivateFile(dir.Path("data/sub/file"));
  ASSERT_TRUE(blocked.has_value());
  EXPECT_EQ(blocked->folder, dir.Path("data/sub"));
  EXPECT_NE(blocked->error.kind, os::ErrorKind::kNone);
  EXPECT_FALSE(blocked->error.message.empty());
  EXPECT_TRUE(fs::is_regular_file(dir.Path("data")));
}

}  // namespace
