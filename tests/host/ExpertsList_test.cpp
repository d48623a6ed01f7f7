// Which add-ins the host loads at start-up: the default one, then those the IDE's list of
// experts in the registry names, each file once however it is named; --expert instead of both.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "os/FileSystem.h"
#include "os/Registry.h"
#include "qzhost/ide/ExpertsList.h"
#include "qzhost/registry/RegistryCommands.h"

namespace qzhost {
namespace {

using testing::IdeRun;
using testing::OfType;
using testing::SetAddInBehaviour;
using testing::TempDir;

// Keeps the order of the events, which is the order of loading, and does not merge duplicates. A
// file loaded twice would therefore appear twice and break the comparisons below.
std::vector<std::string> LoadedPaths(const std::vector<Json>& lines) {
  std::vector<std::string> paths;
  for (const Json& loaded : OfType(lines, "expert-loaded")) paths.push_back(loaded["path"]);
  return paths;
}

// Another name of the same file: a symbolic link on POSIX; on Windows the path in capitals
// with forward slashes.
std::string OtherNameOf(const TempDir& dir, const std::string& path) {
#ifdef _WIN32
  (void)dir;
  std::string other = path;
  // The result differs from the original as text but names the same file, so a host that compared
  // only the spelling would load it twice.
  for (char& c : other) c = c == '\\' ? '/' : static_cast<char>(std::toupper(c));
  return other;
#else
  // The link lies in the test's own folder and is removed together with it.
  const std::filesystem::path link = dir.path() / "link-to-addin.so";
  std::filesystem::create_symlink(path, link);
  return link.string();
#endif
}

class ExpertsListTest : public ::testing::Test {
 protected:
  // Both variables belong to the process and outlive a test, so values from an earlier test are
  // cleared before this one loads anything.
  void SetUp() override {
    SetAddInBehaviour("");
    testsupport::SetEnv("QZ_TEST_ADDIN_FILE", std::nullopt);
  }
  // Writes a value of the IDE's list of experts into the test's hive.
  void List(const std::string& name, const std::string& data, const std::string& type = "sz") {
    // This is the same hive.db that IdeRun passes with --registry, which is how the host comes to
    // see the entry. List must therefore be called before the IDE starts.
    os::SetCurrentUserHivePath((dir.path() / "hive.db").string());
    const std::vector<std::string> args = {"set", kExpertsListKey, name, data, "--type", type};
    RunRegistryCommand(args);
  }
  TempDir dir;
};

TEST_F(ExpertsListTest, TheDefaultThenEachListedFileOnceAndBadEntriesNamed) {
  // Four entries cover the four outcomes: a new file, a file loaded already, a missing file and a
  // value that is not a string.
  List("Hello", QZ_HELLO_ADDIN_PATH);
  List("Itself", QZ_TEST_ADDIN_PATH);  // the default add-in again: loaded once, quietly
  const std::string missing = (dir.path() / "missing.so").string();
  List("Missing", missing);
  List("Number", "5", "dword");
  IdeRun run(dir, "");
  ASSERT_TRUE(run.Start());

  // The comparison includes the order: the default add-in comes first, then the listed one.
  EXPECT_EQ(LoadedPaths(run.lines()),
            (std::vector<std::string>{QZ_TEST_ADDIN_PATH, QZ_HELLO_ADDIN_PATH}));
  EXPECT_EQ(run.ide().experts().AddInCount(), 2u);
  EXPECT_TRUE(OfType(run.lines(), "load-note").empty()) << "the list naming the default is quiet";
  const std::vector<Json> errors = OfType(run.lines(), "load-error");
  ASSERT_EQ(errors.size(), 2u);
  std::vector<std::string> where = {errors[0]["path"], errors[1]["path"]};
  // The dword entry names no file, so its error gives the registry key and value name in place of
  // a path.
  std::vector<std::string> expected = {std::string(kExpertsListKey) + "\\Number", missing};
  // Both lists are sorted because the order in which the two bad entries are reported is not part
  // of the test.
  std::sort(where.begin(), where.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(where, expected);
  for (const Json& error : errors) {
    const std::string message = error["message"];
    EXPECT_TRUE(message == "no such file" ||
                message == "is not a string value, so it names no library")
        << message;
  }
  EXPECT_EQ(run.Run(), 0) << "the IDE starts without them";
}

TEST_F(ExpertsListTest, ARelativePathIsTakenFromTheExecutablesFolder) {
  // The example add-in is built beside the test program.
  const std::string relative = std::filesystem::path(QZ_HELLO_ADDIN_PATH).filename().string();
  List("Hello", relative);
  IdeRun run(dir, "");
  ASSERT_TRUE(run.Start());
  const std::vector<std::string> loaded = LoadedPaths(run.lines());
  ASSERT_EQ(loaded.size(), 2u) << run.out();
  // The reported path is the full one, made from the executable's folder, and not the bare file
  // name in the list.
  EXPECT_EQ(loaded[1], FromFolder(ExecutableDir(), relative));
  // The two paths may be spelled differently, so the files are compared by identity.
  EXPECT_EQ(os::IdentityOf(loaded[1]), os::IdentityOf(QZ_HELLO_ADDIN_PATH));
}

TEST_F(ExpertsListTest, ExpertReplacesTheListAndASecondNamingIsANoteNotASecondLoad) {
  // This entry must have no effect: if the list were still read, the example add-in would show up
  // among the loaded paths.
  List("Hello", QZ_HELLO_ADDIN_PATH);
  const std::string other = OtherNameOf(dir, QZ_TEST_ADDIN_PATH);
  {
    IdeRun run(dir, "", {"--expert", QZ_TEST_ADDIN_PATH, "--expert", other});
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(LoadedPaths(run.lines()), std::vector<std::string>{QZ_TEST_ADDIN_PATH})
        << "neither the list nor the second name loads anything";
    EXPECT_EQ(run.ide().experts().AddInCount(), 1u);
    const std::vector<Json> notes = OfType(run.lines(), "load-note");
    ASSERT_EQ(notes.size(), 1u);
    // The note gives the second name as it was typed and, in loaded, the name under which the file
    // was loaded first.
    EXPECT_EQ(notes[0]["path"], other);
    EXPECT_EQ(notes[0]["loaded"], QZ_TEST_ADDIN_PATH);
  }

  IdeRun text(dir, "", {"--expert", QZ_TEST_ADDIN_PATH, "--expert", other}, false);
  ASSERT_TRUE(text.Start());
  EXPECT_EQ(text.err(), "qzhost: note: expert " + other + " is the file loaded already from " +
                            QZ_TEST_ADDIN_PATH + "; it is not loaded again\n");
}

}  // namespace
}  // namespace qzhost
