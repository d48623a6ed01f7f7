// The loader's refusals (a newer interface read from the file, an older one reported by the
// expert, a refusing entry point and its reason, an ID string taken already) and its reporting
// of exceptions without an application object.
#include "qzhost/ide/ExpertLoader.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "HostTestSupport.h"
#include "ReadFile.h"
#include "classlib/Forms.h"
#include "os/DynamicLibrary.h"

namespace qzhost {
namespace {

using testing::Captions;
using testing::IdeRun;
using testing::JsonLines;
using testing::OfType;
using testing::SetAddInBehaviour;
using testing::TempDir;

// The behaviour words sit in an environment variable of the whole process, so they are cleared
// both before and after a test. A test that stops early at a failed ASSERT then leaves no words
// behind for the next load.
class ExpertLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { SetAddInBehaviour(""); }
  void TearDown() override { SetAddInBehaviour(""); }
  // Google Test builds a new fixture object for each test, so each test has its own folder and its
  // own hive.db.
  TempDir dir;
};

// The tests compare the whole message, so a change of its wording must be made here too. The
// add-in's version is passed relative to kInterfaceVersion, one above or one below, which keeps
// the expectation right when the host's version changes.
std::string VersionMessage(int version) {
  return "was built for interface version " + std::to_string(version) +
         ", but this host implements version " + std::to_string(ide::kInterfaceVersion) +
         "; rebuild it with this SDK";
}

// Captions must match exactly, ampersand included. A count tells an item that was taken out (0)
// from one that is there (1), and also shows one inserted twice.
std::size_t CountCaption(const Json& items, const std::string& caption) {
  const std::vector<std::string> captions = Captions(items);
  return static_cast<std::size_t>(std::count(captions.begin(), captions.end(), caption));
}

// The loader is built by hand here instead of through IdeRun, because an IDE brings an Application
// object with it, and this test needs there to be none.
TEST_F(ExpertLoaderTest, WithoutAnApplicationAnExceptionFromTheAddInIsALoadError) {
  ASSERT_EQ(classlib::Application, nullptr) << "nobody else would report the exception";
  struct Case {
    const char* behaviour;
    const char* exception;
  };
  const Case cases[] = {
      {"throw-entry", "entry point failed"},
      {"throw-ctor", "constructor failed"},
      {"throw-late", "entry point failed late"},  // after it registered its expert
  };
  for (const Case& c : cases) {
    SetAddInBehaviour(c.behaviour);
    // Each case gets its own streams, menu and loader, so the single load-error counted below
    // belongs to this case. The loader is declared last and therefore destroyed before the output
    // and the menu it was given.
    std::ostringstream out, err;
    Output output(true, out, err);
    MenuTree tree;
    ExpertLoader loader(output, tree, nullptr);
    // Load has to turn the exception into a false result; one that got past it would fail the test
    // at this line.
    EXPECT_FALSE(loader.Load(QZ_TEST_ADDIN_PATH)) << c.behaviour;
    const std::vector<Json> errors = OfType(JsonLines(out.str()), "load-error");
    ASSERT_EQ(errors.size(), 1u) << c.behaviour << "\n" << out.str();
    EXPECT_EQ(errors[0]["path"], QZ_TEST_ADDIN_PATH);
    EXPECT_EQ(errors[0]["message"],
              std::string("its entry point raised an exception: ") + c.exception);
    // value() with a default gives null when the field is missing, so that shows up as a plain
    // mismatch. The [] operator must not be used on a const object for a key that may be absent.
    EXPECT_EQ(errors[0].value("exception", Json()), c.exception);
    // This matters most for throw-late, whose expert was registered before the exception and has
    // to be taken back.
    EXPECT_EQ(loader.ExpertCount(), 0u) << c.behaviour << ": released again";
    EXPECT_TRUE(OfType(JsonLines(out.str()), "error").empty()) << "reported once";
  }
}

TEST_F(ExpertLoaderTest, AnAddInOfANewerInterfaceIsRefusedBeforeAnyOfItsCodeRuns) {
  // The add-in's static initialiser writes this file, so the file's existence tells whether any
  // code of the library ran.
  const std::string mark = (dir.path() / "ran.txt").string();
  testsupport::SetEnv("QZ_NEWER_ADDIN_MARK", mark);
  {
    // No default add-in is passed, and --expert names the only one to load.
    IdeRun run(dir, "menu &Tools\n", {"--expert", QZ_NEWER_ADDIN_PATH}, true, false);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Run(), 0);
    const std::vector<Json> errors = OfType(run.lines(), "load-error");
    ASSERT_EQ(errors.size(), 1u) << run.out();
    EXPECT_EQ(errors[0]["path"], QZ_NEWER_ADDIN_PATH);
    EXPECT_EQ(errors[0]["message"], VersionMessage(ide::kInterfaceVersion + 1));
    EXPECT_EQ(run.ide().experts().AddInCount(), 0u);
  }
  // Checked after the IdeRun is destroyed, so the whole session is covered, its teardown included.
  // It must also come before the deliberate load below, which creates the file.
  EXPECT_FALSE(std::filesystem::exists(mark)) << testsupport::ReadFile(mark);

  // The trace works: loading the library by itself runs its static initialiser.
  {
    std::string error;
    const std::optional<os::DynamicLibrary> library =
        os::DynamicLibrary::Load(QZ_NEWER_ADDIN_PATH, error);
    ASSERT_TRUE(library) << error;
  }
  EXPECT_EQ(testsupport::ReadFile(mark), "static initialiser\n");
  testsupport::SetEnv("QZ_NEWER_ADDIN_MARK", std::nullopt);
}

TEST_F(ExpertLoaderTest, AnEntryPointThatRefusesMayGiveItsReason) {
  struct Case {
    const char* behaviour;
    std::string message;
    // A nullptr here becomes JSON null, which equals the default that value() returns when the
    // event has no reason field.
    Json reason;
  };
  // Both cases share this text; a reason, when the add-in gives one, follows it after a colon.
  const std::string refused = "its entry point failed and registered no expert";
  const Case cases[] = {
      {"no-register", refused, nullptr},
      {"refuse", refused + ": needs a licence", "needs a licence"},
  };
  for (const Case& c : cases) {
    SetAddInBehaviour(c.behaviour);
    // Loading happens in Start, so the cases need no script and no Run.
    IdeRun run(dir, "");
    ASSERT_TRUE(run.Start());
    const std::vector<Json> errors = OfType(run.lines(), "load-error");
    ASSERT_EQ(errors.size(), 1u) << c.behaviour << "\n" << run.out();
    EXPECT_EQ(errors[0]["message"], c.message);
    EXPECT_EQ(errors[0].value("reason", Json()), c.reason) << c.behaviour;
    EXPECT_EQ(run.ide().experts().ExpertCount(), 0u);
    // Outside an add-in's entry point the call keeps nothing.
    EXPECT_FALSE(run.ide().toolServices().SetRefusalReason("too late"));
  }
  // In text mode there is no separate reason field, so the reason has to be readable in the
  // message itself.
  SetAddInBehaviour("refuse");
  IdeRun text(dir, "", {}, false);
  ASSERT_TRUE(text.Start());
  EXPECT_EQ(text.err(), "qzhost: cannot load expert " QZ_TEST_ADDIN_PATH ": " + refused +
                            ": needs a licence\n");
}

TEST_F(ExpertLoaderTest, AnExpertWhoseIdStringIsTakenIsRefusedNamingBothFiles) {
  // Another file with the same add-in: its expert has the same ID string.
  const std::string copy =
      (dir.path() / ("copy" + std::filesystem::path(QZ_TEST_ADDIN_PATH).extension().string()))
          .string();
  // A copy is a different file to the host, so it is really loaded and gets as far as the ID
  // check. A second name of the same file would end earlier, as a load-note.
  std::filesystem::copy_file(QZ_TEST_ADDIN_PATH, copy);
  const std::string taken =
      "its expert's ID string 'Test.TestExpert' is taken by the expert "
      "loaded from " QZ_TEST_ADDIN_PATH "; the expert is refused";
  {
    // The order of the two options decides the outcome: the first file keeps the ID string and the
    // copy is refused.
    IdeRun run(dir, "", {"--expert", QZ_TEST_ADDIN_PATH, "--expert", copy}, true, false);
    ASSERT_TRUE(run.Start());
    const std::vector<Json> errors = OfType(run.lines(), "load-error");
    ASSERT_EQ(errors.size(), 1u) << run.out();
    EXPECT_EQ(errors[0]["path"], copy);
    // The path field names the refused file, and the loaded field the one that holds the ID string
    // already.
    EXPECT_EQ(errors[0].value("loaded", Json()), QZ_TEST_ADDIN_PATH);
    EXPECT_EQ(errors[0].value("id", Json()), "Test.TestExpert");
    EXPECT_EQ(errors[0]["message"], taken);
    EXPECT_EQ(run.ide().experts().ExpertNames(), std::vector<std::string>{"TestExpert"});
    EXPECT_EQ(OfType(run.lines(), "expert-loaded").size(), 1u);
    EXPECT_EQ(CountCaption(run.Menu("&Tools"), "Test &Action"), 1u)
        << "the refused expert was released, and took its item out again";
  }
  {
    // Two experts of one file with one ID string: the second is refused, the first stays.
    SetAddInBehaviour("two,same-id");
    IdeRun run(dir, "");
    ASSERT_TRUE(run.Start());
    const std::vector<Json> errors = OfType(run.lines(), "load-error");
    ASSERT_EQ(errors.size(), 1u) << run.out();
    // Both experts come from one file, so the refused path and the path of the holder are the same
    // here.
    EXPECT_EQ(errors[0]["path"], QZ_TEST_ADDIN_PATH);
    EXPECT_EQ(errors[0].value("loaded", Json()), QZ_TEST_ADDIN_PATH);
    EXPECT_EQ(errors[0].value("id", Json()), "Test.Same");
    EXPECT_EQ(run.ide().experts().ExpertNames(), std::vector<std::string>{"TestExpert"});
    // The run below expects the ID string Test.TestExpert in its message, so the same-id behaviour
    // must be switched off first.
    SetAddInBehaviour("");
  }
  IdeRun text(dir, "", {"--expert", QZ_TEST_ADDIN_PATH, "--expert", copy}, false, false);
  ASSERT_TRUE(text.Start());
  EXPECT_EQ(text.err(), "qzhost: cannot load expert " + copy + ": " + taken + "\n");
}

TEST_F(ExpertLoaderTest, AnExpertOfAnotherInterfaceVersionIsRefusedAndReleased) {
  SetAddInBehaviour("old-version");
  IdeRun run(dir, "menu &Tools\n");
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.Run(), 0);
  const std::vector<Json> errors = OfType(run.lines(), "load-error");
  ASSERT_EQ(errors.size(), 1u) << run.out();
  // Here the version comes from the expert, so the add-in's code has already run and its expert
  // exists; the refusal must also release it.
  EXPECT_EQ(errors[0]["message"], VersionMessage(ide::kInterfaceVersion - 1));
  EXPECT_TRUE(OfType(run.lines(), "expert-loaded").empty());
  EXPECT_EQ(run.ide().experts().ExpertCount(), 0u);
  // Released at once: its destructor took its items out of the menu again.
  EXPECT_EQ(CountCaption(OfType(run.lines(), "menu").at(0)["items"], "Test &Action"), 0u);
}

}  // namespace
}  // namespace qzhost
