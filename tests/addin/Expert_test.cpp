// The expert and its directory menus in-process, against the fake host: what the real host
// does not show (the order of removal, a host that fails part-way, odd anchors) and the
// destructors' error box.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DestructionGuard.h"
#include "DirItemU.h"
#include "Exprt.h"
#include "FakeHost.h"
#include "InProcessFixture.h"
#include "classlib/Forms.h"
#include "classlib/Registry.h"
#include "classlib/UserInterface.h"

namespace {

using Strings = std::vector<std::string>;

using inprocess::RecordingUserInterface;

// Adds a lookup that cannot return null, and a file filter with everything on, to the shared fake
// host fixture.
class ExpertTest : public inprocess::FakeHostFixture {
 protected:
  // A missing item ends the test with its name in the message instead of a null dereference. The
  // reference lasts only as long as the host keeps the item, so look it up again after a removal.
  fake::FakeNode& Node(const std::string& name) {
    fake::FakeNode* node = host.Find(name);
    if (node == nullptr) throw std::runtime_error("no item " + name);
    return *node;
  }

  const qz::TFileTypes all{true, true, true, true};
};

// The files are chosen for their captions: x.pas is listed as "x", while c.dpr appears as "C.dpr".
TEST_F(ExpertTest, ReleaseRemovesDirectoryMenusFirstThenTheOwnEntriesAndTheMenuLast) {
  tree.File("alpha/Sub/x.pas");
  tree.File("beta/c.dpr");
  Set("ParentMenu", "QZ E&xpert");
  SetEntry(1, tree.Path("alpha"), "Alpha", "1111");
  SetEntry(2, tree.Path("beta"), "Beta", "1111");
  const Strings standardBar = fake::FakeHost::Captions(host.Bar());

  auto* expert = new qz::TQZExpert();
  EXPECT_EQ(fake::FakeHost::Captions(host.Bar()), (Strings{"&File", "QZ E&xpert", "&Tools"}));
  fake::FakeNode& own = Node("QZExpertParentMenu");
  // Alpha stands above Beta although entry 1 is built last: a new root goes directly below the
  // separator and pushes the earlier ones down.
  EXPECT_EQ(fake::FakeHost::Captions(own),
            (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-", "Alpha", "Beta"}));
  EXPECT_NE(own.children[2]->flags & ide::mfVisible, 0) << "the separator stays visible";

  // Dropping what construction logged leaves only the effects of Release() to compare.
  host.log.clear();
  expert->Release();
  // Entry 1 was built last and goes first; each menu removes its latest item first and its
  // root last; then Configure, Refresh, the separator and finally the top-level menu.
  EXPECT_EQ(host.log, (Strings{"removed x", "removed Sub", "removed Alpha", "removed C.dpr",
                               "removed Beta", "removed Configure Q&Z Expert...",
                               "removed Re&fresh QZ Expert", "removed -", "removed QZ E&xpert"}));
  EXPECT_EQ(fake::FakeHost::Captions(host.Bar()), standardBar);
  // Errors during destruction end up in a message box rather than an exception, so an empty list
  // shows that no removal step failed.
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ExpertTest, EveryRebuildOpensTheSettingsKeyOnce) {
  tree.File("alpha/a.pas");
  SetEntry(1, tree.Path("alpha"), "Alpha", "1111");
  // Covers both placements: entries in the host's standard menus, then in a menu of the add-in's
  // own.
  for (const char* parentMenu : {"", "QZ E&xpert"}) {
    Set("ParentMenu", parentMenu);
    // The counter keeps running across tests and rebuilds, so only differences are compared.
    std::size_t before = classlib::testing::KeyOpenCount();
    auto* expert = new qz::TQZExpert();
    EXPECT_EQ(classlib::testing::KeyOpenCount() - before, 1u) << "construction: " << parentMenu;
    for (const bool own : {true, false}) {
      before = classlib::testing::KeyOpenCount();
      expert->RebuildMenus(own);
      EXPECT_EQ(classlib::testing::KeyOpenCount() - before, 1u) << "rebuild own=" << own;
    }
    // Still one menu after construction and two rebuilds: a rebuild replaces the old menus instead
    // of adding to them.
    EXPECT_EQ(expert->DirectoryMenus().size(), 1u);
    expert->Release();
  }
}

TEST_F(ExpertTest, AHostFailurePartWayRemovesWhatWasInsertedAndPassesOn) {
  for (int i = 0; i < 6; ++i) tree.File("src/unit" + std::to_string(i) + ".pas");
  Set("Directory1", tree.Path("src"));
  Set("FileTypes1", "1111");
  const Strings file = fake::FakeHost::Captions(Node("FileMenu"));
  const Strings tools = fake::FakeHost::Captions(Node("ToolsMenu"));
  // The four own entries, the root and three units go in; the fourth unit fails.
  host.insertsBeforeFailure = 8;
  // When a constructor throws, the caller gets no pointer to release and the class's own
  // destructor does not run, so the cleanup has to come from the parts already built.
  EXPECT_THROW(new qz::TQZExpert(), std::runtime_error);
  EXPECT_EQ(fake::FakeHost::Captions(Node("FileMenu")), file);
  EXPECT_EQ(fake::FakeHost::Captions(Node("ToolsMenu")), tools);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ExpertTest, RootPlacementDependsOnTheAnchors) {
  tree.File("src/a.pas");
  const std::string src = tree.Path("src");
  {
    // The add-in's own menu without its separator: no root, and the File menu is not tried.
    fake::FakeNode& bar = host.Bar();
    auto menu = std::make_unique<fake::FakeNode>();
    menu->name = "QZExpertParentMenu";
    menu->parent = &bar;
    bar.children.push_back(std::move(menu));
    const Strings file = fake::FakeHost::Captions(Node("FileMenu"));
    qz::TDirectoryMenuItems items(src, "Src", all);
    EXPECT_EQ(items.RootItem(), nullptr);
    EXPECT_EQ(items.ItemCount(), 0u);
    EXPECT_EQ(fake::FakeHost::Captions(Node("FileMenu")), file);
    EXPECT_TRUE(Node("QZExpertParentMenu").children.empty());
    // Without this removal the next block would find the add-in's menu again and never reach the
    // File placement.
    host.Remove("QZExpertParentMenu");
  }
  {
    // The File placement: directly below "FileClosedFilesItem".
    qz::TDirectoryMenuItems items(src, "Src", all);
    ASSERT_NE(items.RootItem(), nullptr);
    EXPECT_EQ(fake::FakeHost::Captions(Node("FileMenu")),
              (Strings{"&Open...", "&Reopen", "Src", "E&xit"}));
    EXPECT_EQ(items.RootItem()->GetHint(), src);
  }
  {
    // This comes last because the flag is not set back; the items of the block above are already
    // destroyed, with the main menu still present.
    host.mainMenu = false;
    qz::TDirectoryMenuItems items(src, "Src", all);
    EXPECT_EQ(items.RootItem(), nullptr);
  }
}

TEST_F(ExpertTest, WithoutToolServicesTheExpertDoesNothing) {
  ide::ToolServices = nullptr;
  Set("Directory1", tree.Root());
  const Strings before = fake::FakeHost::Captions(Node("ToolsMenu"));
  auto* expert = new qz::TQZExpert();
  // The size is tested first in one condition, so element 0 is not read from an empty list.
  EXPECT_TRUE(expert->DirectoryMenus().size() == 1u &&
              expert->DirectoryMenus()[0]->RootItem() == nullptr);
  EXPECT_EQ(fake::FakeHost::Captions(Node("ToolsMenu")), before);
  expert->RefreshClick(nullptr);
  expert->Release();
  // Checked after Release(), so it covers the refresh and the teardown as well as construction.
  EXPECT_TRUE(host.log.empty());
}

// There is no fixture here, so the test installs its own user interface and must unset it before
// the local object goes out of scope.
TEST(DestructionGuard, ShowsTheMessageInAnErrorBoxAndSkipsTheRemainingSteps) {
  RecordingUserInterface ui;
  classlib::SetUserInterface(&ui);
  Strings steps;
  qz::GuardDestruction([&] {
    steps.push_back("first");
    throw classlib::Exception("the item was gone");
    steps.push_back("second");
  });
  // A thrown int carries no message text, yet it must be caught and reported too.
  qz::GuardDestruction([&] { throw 42; });
  classlib::SetUserInterface(nullptr);

  EXPECT_EQ(steps, Strings{"first"});
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text, "Destruction Error \r\nthe item was gone");
  EXPECT_EQ(ui.boxes[0].type, classlib::TMsgDlgType::mtError);
  EXPECT_EQ(ui.boxes[0].buttons, classlib::mbOK);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the rest of the text open.
  EXPECT_EQ(ui.boxes[1].text.rfind("Destruction Error \r\n", 0), 0u);
}

}  // namespace
