// The configuration dialog in-process, for what a user of the real host cannot bring about: a
// registry write that fails in the middle of a save, a modal loop or a rebuild that fails in
// the configure command, and hosts without tool services, without a main menu, without any
// menu on the bar or withholding menu items, for the menu list.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Config.h"
#include "ConfigureCommand.h"
#include "Exprt.h"
#include "FakeHost.h"
#include "InProcessFixture.h"
#include "QZConsts.h"
#include "ReadFile.h"
#include "TempTree.h"
#include "classlib/Forms.h"
#include "classlib/Registry.h"
#include "classlib/UserInterface.h"
#include "os/Paths.h"
#include "os/Registry.h"

namespace {

using Strings = std::vector<std::string>;

using inprocess::kSettingsKey;
using inprocess::RecordingUserInterface;

// An expert whose rebuild can be made to fail; counts the rebuilds the configure command asks
// for (the constructor's own rebuild runs before the override exists).
class CountingExpert : public qz::TQZExpert {
 public:
  void RebuildMenus(bool RebuildOwn) override {
    ++rebuilds;
    if (fail) throw std::runtime_error("rebuild failed");
    qz::TQZExpert::RebuildMenus(RebuildOwn);
  }
  int rebuilds = 0;
  bool fail = false;
};

// An application, a screen and the fake host; the dialog is shown (not modally), so that the
// user's actions reach its controls.
class ConfigDialogTest : public inprocess::FakeHostFixture {
 protected:
  void SetUp() override {
    FakeHostFixture::SetUp();
    os::SetDesktopDir(desktop.Root());
  }
  void TearDown() override {
    os::testing::SetRegistryWriteFailure(-1);
    dialog.reset();
    FakeHostFixture::TearDown();
  }

  // Every value of the settings key as "name=text", in the registry's order.
  static Strings Values() {
    classlib::TRegistry registry;
    Strings values;
    if (!registry.OpenKey(kSettingsKey, false)) return values;
    for (const std::string& name : registry.GetValueNames()) {
      values.push_back(name + "=" + registry.ReadString(name));
    }
    return values;
  }

  qz::TConfigAboutFRM& Open() {
    dialog = std::make_unique<qz::TConfigAboutFRM>(&application);
    dialog->Show();
    return *dialog;
  }

  static Strings Column(const classlib::TStringGrid& grid, int col) {
    Strings cells;
    for (int row = 1; row < grid.RowCount(); ++row) cells.push_back(grid.Cells(col, row));
    return cells;
  }

  std::string ReadMenuList() const {
    return testsupport::ReadFile(desktop.Path(qz::kMenuListFile));
  }

  classlib::TApplication application{{"qzhost"}};
  classlib::TScreen screen;
  testtree::TempTree desktop;
  std::unique_ptr<qz::TConfigAboutFRM> dialog;
};

TEST_F(ConfigDialogTest, TheFormIsAFixedDialogCentredOnTheScreen) {
  const qz::TConfigAboutFRM& form = Open();
  EXPECT_EQ(form.Name(), "ConfigAboutFRM");
  EXPECT_EQ(form.Caption(), "Configure QZ Expert");
  EXPECT_EQ(form.BorderStyle(), classlib::TFormBorderStyle::bsDialog);
  EXPECT_EQ(form.Position(), classlib::TPosition::poScreenCenter);
  EXPECT_EQ(form.ClientWidth(), 564);
  EXPECT_EQ(form.ClientHeight(), 474);
  // The two labels with a font of their own.
  for (const classlib::TLabel* label : {form.Copyright, form.AvailableLAB}) {
    EXPECT_FALSE(label->ParentFont());
    EXPECT_EQ(label->Font(), (classlib::TFont{"MS Sans Serif", -14, classlib::clWindowText, 0}));
  }
  EXPECT_TRUE(form.ContactLBL->WordWrap());
  EXPECT_FALSE(form.ContactLBL->AutoSize());
  EXPECT_EQ(form.RegStrGrid->Options(),
            unsigned{classlib::goFixedVertLine | classlib::goFixedHorzLine | classlib::goVertLine |
                     classlib::goHorzLine | classlib::goColSizing | classlib::goRowSelect});
  EXPECT_EQ(form.RegStrGrid->FixedCols(), 0);
  EXPECT_EQ(form.RegStrGrid->FixedRows(), 1);
  for (int col = 0; col < 6; ++col) {
    EXPECT_EQ(form.RegStrGrid->ColWidths(col), col == 0 ? 120 : col == 1 ? 200 : 30) << col;
  }
  EXPECT_EQ(form.CancelBtn->Kind(), classlib::TBitBtnKind::bkCancel);
  EXPECT_EQ(form.CancelBtn->ModalResult(), classlib::mrCancel);
  EXPECT_EQ(form.OKBtn->ModalResult(), classlib::mrNone);  // only a save closes with OK
}

TEST_F(ConfigDialogTest, AFailingSaveKeepsTheOldListAndTheDialogOpenAndReportsTheError) {
  tree.Dir("one");
  tree.Dir("two");
  SetEntry(1, tree.Path("one"), "One", "1111");
  SetEntry(2, tree.Path("two"), "Two", "0101");
  Set("ParentMenu", "Mine");
  const Strings stored = Values();

  qz::TConfigAboutFRM& form = Open();
  ASSERT_TRUE(form.DeleteBTN->UserClick());  // row 1 goes; "Two" is now row 1
  ASSERT_TRUE(form.ParentMenuCBX->UserSelectItem(0));
  ui.cursors.clear();
  // The save deletes the three values of entry 1, and the fourth write fails.
  os::testing::SetRegistryWriteFailure(3);
  application.Guard([&form] { form.OKBtn->UserClick(); });
  os::testing::SetRegistryWriteFailure(-1);

  EXPECT_EQ(Values(), stored);
  EXPECT_EQ(form.ModalResult(), classlib::mrNone);
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(ui.cursors, (std::vector<int>{classlib::crHourGlass, classlib::crDefault}));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].type, classlib::TMsgDlgType::mtError);
  EXPECT_NE(ui.boxes[0].text.find("injected write failure"), std::string::npos) << ui.boxes[0].text;
  // The dialog still holds the edited list, and the next OK saves it.
  EXPECT_EQ(Column(*form.RegStrGrid, 0), (Strings{"Two", ""}));
  form.OKBtn->UserClick();
  EXPECT_EQ(form.ModalResult(), classlib::mrOk);
  EXPECT_EQ(Values(), (Strings{"ParentMenu=QZ E&xpert", "Caption1=Two",
                               "Directory1=" + tree.Path("two"), "FileTypes1=0101"}));
}

// Another IDE saved while the dialog was open, and saves again while this user is asked
// whether to overwrite: the Yes covered only what was stored when the question came, so the
// save asks again, and writes only after a Yes to what is stored now.
TEST_F(ConfigDialogTest, AListChangedAgainWhileTheUserIsAskedIsAskedAboutAgain) {
  tree.Dir("one");
  SetEntry(1, tree.Path("one"), "One", "1111");
  qz::TConfigAboutFRM& form = Open();
  Set("Caption1", "Elsewhere");
  ui.answer = [this](const classlib::MessageBoxRequest&) {
    if (ui.boxes.size() == 1) {  // a value the dialog could not show: the second question says so
      classlib::TRegistry registry;
      EXPECT_TRUE(registry.OpenKey(kSettingsKey, false));
      registry.WriteInteger("FileTypes1", 5);
    }
    return classlib::mrYes;
  };
  ui.cursors.clear();
  form.OKBtn->UserClick();

  const std::string changed =
      "The directory menus were changed outside this dialog since it was opened.";
  const std::string question = " Do you want to replace the stored menus with this list?";
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text, changed + question);
  EXPECT_EQ(ui.boxes[1].text, changed +
                                  " Some of the stored settings are not text and will be replaced "
                                  "too: FileTypes1 (REG_DWORD)." +
                                  question);
  for (const classlib::MessageBoxRequest& box : ui.boxes) {
    EXPECT_EQ(box.type, classlib::TMsgDlgType::mtConfirmation);
    EXPECT_EQ(box.buttons, classlib::mbYesNoCancel);
  }
  // No question is asked under the hourglass.
  EXPECT_EQ(ui.cursors,
            (std::vector<int>{classlib::crHourGlass, classlib::crDefault, classlib::crHourGlass,
                              classlib::crDefault, classlib::crHourGlass, classlib::crDefault}));
  EXPECT_EQ(form.ModalResult(), classlib::mrOk);
  EXPECT_EQ(Values(), (Strings{"Caption1=One", "Directory1=" + tree.Path("one"), "FileTypes1=1111",
                               "ParentMenu="}));
}

TEST_F(ConfigDialogTest, TheConfigureCommandFreesTheDialogOnEveryPathAndRestoresTheCursor) {
  struct Case {
    const char* name;
    int result;         // what the user closes the dialog with
    bool loopFails;     // the modal loop raises instead
    bool rebuildFails;  // the rebuild after OK raises
    int rebuilds;       // rebuilds asked for
    std::vector<int> cursors;
  };
  const Case cases[] = {
      {"Cancel", classlib::mrCancel, false, false, 0, {}},
      {"OK", classlib::mrOk, false, false, 1, {classlib::crHourGlass, classlib::crDefault}},
      {"OK, the rebuild fails",
       classlib::mrOk,
       false,
       true,
       1,
       {classlib::crHourGlass, classlib::crDefault}},
      {"the modal loop fails", classlib::mrNone, true, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* expert = new CountingExpert;
    expert->fail = c.rebuildFails;
    const int components = application.ComponentCount();
    int seen = 0;
    ui.modalLoop = [&](classlib::TCustomForm& form) {
      ++seen;
      EXPECT_EQ(form.Owner(), &application);
      EXPECT_EQ(application.ComponentCount(), components + 1);
      if (c.loopFails) throw std::runtime_error("the loop failed");
      form.SetModalResult(c.result);
    };
    ui.cursors.clear();
    const bool raises = c.loopFails || c.rebuildFails;
    if (raises) {
      EXPECT_THROW(qz::RunConfigureCommand(*expert), std::runtime_error);
    } else {
      qz::RunConfigureCommand(*expert);
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(application.ComponentCount(), components);  // the dialog is gone
    EXPECT_EQ(expert->rebuilds, c.rebuilds);
    EXPECT_EQ(ui.cursors, c.cursors);
    expert->fail = false;
    expert->Release();
  }
}

TEST_F(ConfigDialogTest, TheMenuListSkipsItemsTheHostWithholds) {
  // No top-level menu at position 0 (File) and no child at position 1 of any menu.
  host.withholdItem = [this](const fake::FakeNode& parent, int index) {
    return (&parent == &host.Bar() && index == 0) || (&parent != &host.Bar() && index == 1);
  };
  qz::TConfigAboutFRM& form = Open();
  form.CreateListofDelphimenuitems1Click(nullptr);
  EXPECT_EQ(ReadMenuList(),
            "&Tools,ToolsMenu,1\r\n"
            "   &Environment Options...,ToolsOptionsItem,0\r\n"
            "   &Gallery,ToolsGalleryItem,2\r\n");
}

TEST_F(ConfigDialogTest, TheMenuListOfAHostWithoutMenusWritesNoFileOrAnEmptyOne) {
  const struct {
    const char* name;
    std::function<void()> setUp;
    bool written;
  } cases[] = {
      {"no tool services", [] { ide::ToolServices = nullptr; }, false},
      {"no main menu", [this] { host.mainMenu = false; }, false},
      {"a bar without menus",
       [this] {
         host.Remove("FileMenu");
         host.Remove("ToolsMenu");
       },
       true},
  };
  qz::TConfigAboutFRM& form = Open();
  for (const auto& c : cases) {
    std::remove(desktop.Path(qz::kMenuListFile).c_str());
    c.setUp();
    form.CreateListofDelphimenuitems1Click(nullptr);
    const bool exists = std::ifstream(desktop.Path(qz::kMenuListFile)).is_open();
    EXPECT_EQ(exists, c.written) << c.name;
    if (exists) {
      EXPECT_EQ(ReadMenuList(), "") << c.name;
    }
    ide::ToolServices = host.Services();
    host.mainMenu = true;
  }
}

TEST(ExpertFileName, TakesTheTextAfterTheLastSeparator) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:\\Program Files\\Borland\\ktvexprt.dll", "ktvexprt.dll"},
      {"C:ktvexprt.dll", "ktvexprt.dll"},
      {"/opt/experts/KTVEXPRT.DLL", "KTVEXPRT.DLL"},
      {"KTVEXPRT.DLL", "KTVEXPRT.DLL"},
      {"C:\\experts\\", ""},
      {"d:\\a/b:c\\KTVEXPRT.DLL ", "KTVEXPRT.DLL "},
  };
  for (const auto& c : cases) EXPECT_EQ(qz::ExpertFileName(c.path), c.name) << c.path;
}

}  // namespace
