/*
 * Drives qz::BrowseForFolder with a scripted user in place of a person and checks the returned
 * path, the dialog's options and the state left behind. The fixture registers the script as the
 * folder dialog handler; a test fills in the selections and the ending, then calls the fixture's
 * Browse wrapper. While the call runs, the handler copies what the dialog and the unit's global
 * texts hold, and the test compares those copies afterwards. The wrapper also checks that the
 * globals are empty again and that no item-id list stays allocated, whether the call returned or
 * threw.
 */
#include "bshellunit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"
#include "classlib/Forms.h"
#include "os/ShellFolder.h"

namespace {

namespace fs = std::filesystem;

// Plays the user of the folder dialog: records what the dialog shows when it opens, selects
// the given folders one by one, then ends as told.
class ScriptedUser : public os::FolderDialogHandler {
 public:
  // kOk falls back to Cancel when the dialog refuses OK; kThrow leaves the handler by an
  // exception, with neither OK nor Cancel called.
  enum class End { kOk, kCancel, kThrow };

  // Paths for Select, in order. The dialog must accept each one, even a missing folder, which is
  // refused later by OK.
  std::vector<std::string> selections;
  End end = End::kOk;

  // What the dialog showed when it opened.
  struct Seen {
    std::string caption, title;
    unsigned flags = 0;
    // Starts at a value that no test expects: the callback data is 0 without a title and 1 with
    // one.
    std::intptr_t data = -1;
    os::HWND owner = 0;
    std::optional<std::string> initial;
    std::vector<std::string> statusTexts;
    std::string unit_caption, unit_initial_dir;  // the unit's texts while the dialog is open
  };
  // Empty until a dialog has opened, then overwritten by the next one. A call that opens no dialog
  // leaves the previous record in place.
  std::optional<Seen> seen;
  std::vector<std::string> finalStatusTexts;
  // The dialog's answer to OK: empty if it was accepted. Written only when the script ends with
  // kOk.
  std::optional<std::string> ok_refusal;

  void RunFolderDialog(os::FolderDialog& dialog) override {
    // Copied before the first Select, so the status texts here come from the preselected folder
    // alone. The values follow the order of Seen's fields.
    seen = Seen{dialog.caption(),      dialog.title(),    dialog.flags(),
                dialog.callbackData(), dialog.owner(),    dialog.SelectedPath(),
                dialog.statusTexts(),  qz::BrowseCaption, qz::BrowseInitialDir};
    for (const std::string& path : selections) EXPECT_EQ(dialog.Select(path), std::nullopt);
    finalStatusTexts = dialog.statusTexts();
    switch (end) {
      case End::kOk:
        ok_refusal = dialog.Ok();
        if (ok_refusal) dialog.Cancel();
        break;
      case End::kCancel:
        dialog.Cancel();
        break;
      case End::kThrow:
        throw std::runtime_error("the user interface failed");
    }
  }
};

// Gives a test a temporary folder with two directories and a file, and a ScriptedUser already
// installed as the handler.
class BrowseForFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "alpha");
    fs::create_directories(root_ / "beta");
    std::ofstream(root_ / "file.pas") << "unit file;";
    os::SetFolderDialogHandler(&user_);
    // Leaks are measured against this count, not against zero, so lists that were alive before the
    // test do not matter.
    liveBefore_ = os::LiveItemIdListCount();
  }
  // The handler is a plain pointer to a member of this fixture, so it must be withdrawn before the
  // fixture is destroyed.
  void TearDown() override { os::SetFolderDialogHandler(nullptr); }

  std::string Dir(const std::string& name) const { return (root_ / name).string(); }

  // Calls BrowseForFolder and checks what must hold after every call, however it ended.
  bool Browse(const std::string& caption, const std::string& title, std::string& folder) {
    bool result = false;
    // The exception is caught just to run the checks on that path too, then passed on for
    // EXPECT_THROW to see.
    try {
      result = qz::BrowseForFolder(caption, title, folder);
    } catch (...) {
      CheckAfterCall();
      throw;
    }
    CheckAfterCall();
    return result;
  }
  void CheckAfterCall() const {
    EXPECT_EQ(qz::BrowseCaption, "");
    EXPECT_EQ(qz::BrowseInitialDir, "");
    EXPECT_EQ(os::LiveItemIdListCount(), liveBefore_) << "an item-id list leaked";
  }

  // Must stay declared before root_, which is initialised from it.
  testsupport::TempDir dir_{"qz-bshell"};
  const fs::path root_{dir_.Root()};
  ScriptedUser user_;
  std::size_t liveBefore_ = 0;
};

TEST_F(BrowseForFolderTest, EmptyCaptionAndTitleAsTheConfigurationDialogPassesThem) {
  std::string folder = Dir("alpha");
  user_.selections = {Dir("beta")};
  ASSERT_TRUE(Browse("", "", folder));
  EXPECT_EQ(folder, Dir("beta"));

  ASSERT_TRUE(user_.seen);
  EXPECT_EQ(user_.seen->caption, "Browse for Folder");
  EXPECT_EQ(user_.seen->title, "");
  EXPECT_EQ(user_.seen->flags, os::kBifReturnOnlyFsDirs);
  EXPECT_EQ(user_.seen->data, 0);
  EXPECT_EQ(user_.seen->initial, Dir("alpha"));
  // Without a status line the callback ignores selection changes.
  EXPECT_TRUE(user_.finalStatusTexts.empty());
  // While the dialog is open the unit's texts carry the call's values.
  EXPECT_EQ(user_.seen->unit_caption, "");
  EXPECT_EQ(user_.seen->unit_initial_dir, Dir("alpha"));
}

TEST_F(BrowseForFolderTest, TitleTurnsOnStatusLineWithEachSelectedPath) {
  std::string folder = Dir("alpha");
  // Two names of 120 characters and a separator make 241, and the temporary folder's path has to
  // supply the rest; the assertion below catches a root too short for that.
  const std::string deep = Dir(std::string(120, 'd') + "/" + std::string(120, 'e'));
  fs::create_directories(deep);
  ASSERT_GE(deep.size(), os::kMaxPath);
  // A path too long for the shell's buffer has no path to show: the status line keeps what it
  // showed.
  user_.selections = {Dir("beta"), deep, Dir("alpha") + "/"};
  ASSERT_TRUE(Browse("Select a directory...", "Where are the units?", folder));
  EXPECT_EQ(folder, Dir("alpha") + "/");

  ASSERT_TRUE(user_.seen);
  EXPECT_EQ(user_.seen->caption, "Select a directory...");
  EXPECT_EQ(user_.seen->unit_caption, "Select a directory...");
  EXPECT_EQ(user_.seen->title, "Where are the units?");
  EXPECT_EQ(user_.seen->flags, os::kBifReturnOnlyFsDirs | os::kBifStatusText);
  EXPECT_EQ(user_.seen->data, 1);
  // The preselected initial folder is a selection change too.
  EXPECT_EQ(user_.seen->statusTexts, std::vector<std::string>{Dir("alpha")});
  // Three selections add two texts to the initial one, because the long path in the middle adds
  // none.
  EXPECT_EQ(user_.finalStatusTexts,
            (std::vector<std::string>{Dir("alpha"), Dir("beta"), Dir("alpha") + "/"}));
}

TEST_F(BrowseForFolderTest, SelectionWithoutPathLeavesStatusAsItWas) {
  struct NonFileSystemUser : os::FolderDialogHandler {
    std::vector<std::string>* texts = nullptr;
    void RunFolderDialog(os::FolderDialog& dialog) override {
      // The smart pointer frees the item when the handler returns, before Browse compares the
      // number of live lists.
      os::ItemIdListPtr item(os::ILCreateNonFileSystemItemA("Control Panel"));
      EXPECT_EQ(dialog.SelectItem(item.get()), std::nullopt);
      *texts = dialog.statusTexts();
      EXPECT_TRUE(dialog.Ok().has_value());  // not a file-system folder
      dialog.Cancel();
    }
  } user;
  std::vector<std::string> texts;
  user.texts = &texts;
  os::SetFolderDialogHandler(&user);
  std::string folder = Dir("beta");
  EXPECT_FALSE(Browse("", "Title", folder));
  EXPECT_EQ(texts, std::vector<std::string>{Dir("beta")});
  EXPECT_EQ(folder, Dir("beta"));
}

TEST_F(BrowseForFolderTest, InitialFolderPreselectedOnlyWhenItIsAnExistingDirectory) {
  struct Case {
    std::string folder;
    bool preselected;
  };
  const Case cases[] = {
      {Dir("alpha"), true},
      {"", false},
      {Dir("missing"), false},
      {Dir("file.pas"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    user_.end = ScriptedUser::End::kCancel;
    std::string folder = c.folder;
    EXPECT_FALSE(Browse("", "Title", folder));
    ASSERT_TRUE(user_.seen);
    EXPECT_EQ(user_.seen->initial, c.preselected ? std::optional(c.folder) : std::nullopt);
    // The unit's text takes the caller's string as given, even where nothing is preselected.
    EXPECT_EQ(user_.seen->unit_initial_dir, c.folder);
    EXPECT_EQ(folder, c.folder);
  }
}

TEST_F(BrowseForFolderTest, ReturnsTheSelectedPathExactly) {
  // All four name existing directories in different spellings; a result that had been normalised
  // would lose the trailing slash, the "/./" or the "//".
  const std::string selections[] = {Dir("beta"), Dir("beta") + "/", Dir("alpha") + "/./",
                                    root_.string() + "//beta"};
  for (const std::string& selected : selections) {
    SCOPED_TRACE(selected);
    user_.selections = {selected};
    std::string folder = Dir("alpha");
    ASSERT_TRUE(Browse("", "", folder));
    EXPECT_EQ(folder, selected);
  }
}

TEST_F(BrowseForFolderTest, FalseAndFolderUnchangedWhenNoPathIsChosen) {
  struct Case {
    const char* name;
    std::vector<std::string> selections;
    ScriptedUser::End end;
    bool handler;
  };
  const std::string deep = Dir(std::string(150, 'x') + "/" + std::string(150, 'y'));
  fs::create_directories(deep);
  // The long path must stay the last row: the check after the loop reads the ok_refusal that this
  // row leaves. There OK is accepted and the call still returns false, while the missing folder
  // fails at OK itself.
  const Case cases[] = {
      {"cancel", {Dir("beta")}, ScriptedUser::End::kCancel, true},
      {"no handler", {}, ScriptedUser::End::kOk, false},
      {"OK refused on a missing folder", {Dir("missing")}, ScriptedUser::End::kOk, true},
      {"path too long for the shell", {deep}, ScriptedUser::End::kOk, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user_.selections = c.selections;
    user_.end = c.end;
    user_.ok_refusal.reset();
    os::SetFolderDialogHandler(c.handler ? &user_ : nullptr);
    std::string folder = "unchanged";
    EXPECT_FALSE(Browse("Caption", "", folder));
    EXPECT_EQ(folder, "unchanged");
  }
  EXPECT_FALSE(user_.ok_refusal);  // the long path was accepted by the dialog itself
}

TEST_F(BrowseForFolderTest, ExceptionFromDialogPassesOnWithEverythingReleased) {
  user_.selections = {Dir("beta")};
  user_.end = ScriptedUser::End::kThrow;
  std::string folder = Dir("alpha");
  EXPECT_THROW(Browse("Caption", "Title", folder), std::runtime_error);
  EXPECT_EQ(folder, Dir("alpha"));
  // A dialog opened after the failure works as usual.
  user_.end = ScriptedUser::End::kOk;
  // The selection of beta is still in the script, so this call succeeds with it.
  EXPECT_TRUE(Browse("Caption", "Title", folder));
  EXPECT_EQ(folder, Dir("beta"));
}

TEST_F(BrowseForFolderTest, MainFormOrTheIdeWindowOwnsTheDialog) {
  user_.end = ScriptedUser::End::kCancel;
  std::string folder;
  Browse("", "", folder);
  ASSERT_TRUE(user_.seen);
  EXPECT_EQ(user_.seen->owner, 0u) << "no application object";

  // From here the possible owners are added one at a time, so the order of the steps matters: an
  // application alone, then its window handle, then a main form.
  classlib::TApplication application({"qzhost"});
  Browse("", "", folder);
  EXPECT_EQ(user_.seen->owner, 0u) << "no main form and no window";

  application.SetHandle(0x10C2A);  // the IDE's window, as the entry point sets it
  Browse("", "", folder);
  EXPECT_EQ(user_.seen->owner, 0x10C2Au) << "no main form: the IDE's window";

  auto* form = new classlib::TForm(&application);  // owned by the application
  application.SetMainForm(form);
  Browse("", "", folder);
  // The window handle set above is still there, so this also shows that the main form takes
  // precedence. A form's handle is expected to be its address.
  EXPECT_EQ(user_.seen->owner, reinterpret_cast<os::HWND>(form));
}

}  // namespace
