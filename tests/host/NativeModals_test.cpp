// The seam for a front end with windows: with NativeModals installed, every modal thing the host
// shows goes through it around the same script loop, and what the windows answer is what the
// host reports.
#include "qzhost/modal/NativeModals.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostTestSupport.h"
#include "classlib/Dialogs.h"
#include "classlib/Menus.h"
#include "os/ShellFolder.h"
#include "qzhost/modal/PopupUi.h"

namespace qzhost {
namespace {

using testing::IdeRun;
using testing::OfType;
using testing::TempDir;

// Records what it is asked to show; runs the script's loop unless told to answer itself, as a
// window's user would.
class FakeWindows final : public NativeModals {
 public:
  void ShowMessageBox(MessageBoxScope& scope, const std::function<void()>& run) override {
    calls.push_back("box " + scope.request.text);
    if (userAnswers) {
      scope.result = classlib::mrNo;
      scope.button = "no";
      return;
    }
    run();
  }
  void ShowModalForm(FormScope& scope, const std::function<void()>& run) override {
    calls.push_back("form " + scope.form.Name());
    run();
  }
  void ShowPopup(PopupScope& scope, int x, int y, const std::function<void()>& run) override {
    calls.push_back("popup " + scope.menu.Name() + " " + std::to_string(x) + "," +
                    std::to_string(y));
    run();
  }
  void FormShown(classlib::TCustomForm& form) override { calls.push_back("shown " + form.Name()); }
  void FormHidden(classlib::TCustomForm& form) override {
    calls.push_back("hidden " + form.Name());
  }
  void CursorChanged(int cursor) override { calls.push_back("cursor " + std::to_string(cursor)); }
  void ProcessMessages() override { calls.push_back("process"); }

  std::vector<std::string> calls;
  bool userAnswers = false;
};

struct NativeModalsTest : ::testing::Test {
  TempDir dir;
  FakeWindows windows;
};

TEST_F(NativeModalsTest, EveryModalGoesThroughTheWindowsAroundTheScriptsLoop) {
  IdeRun run(dir, "answer yes\nclose\npopup Two\n");
  run.ide().SetNativeModals(&windows);
  ASSERT_TRUE(run.Start());
  // Start shows the splash form and hides it once the add-ins have loaded.
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"shown SplashForm", "hidden SplashForm"}));
  windows.calls.clear();

  EXPECT_EQ(classlib::MessageDlg("Sure?", classlib::TMsgDlgType::mtConfirmation,
                                 classlib::mbYesNoCancel, 0),
            classlib::mrYes);
  classlib::TForm form(nullptr);
  form.SetName("Form1");
  EXPECT_EQ(form.ShowModal(), classlib::mrCancel);
  classlib::TPopupMenu menu(&form);
  menu.SetName("Menu");
  for (const char* caption : {"One", "Two"}) {
    auto* item = new classlib::TMenuItem(&form);
    item->SetCaption(caption);
    menu.Items().Add(item);
  }
  menu.Popup(3, 4);
  classlib::Screen->SetCursor(classlib::crHourGlass);
  classlib::Application->ProcessMessages();

  EXPECT_EQ(windows.calls, (std::vector<std::string>{"box Sure?", "form Form1", "popup Menu 3,4",
                                                     "cursor -11", "process"}));
  const auto lines = run.lines();
  ASSERT_EQ(OfType(lines, "message-box-close").size(), 1u);
  EXPECT_EQ(OfType(lines, "message-box-close")[0]["button"], "yes");
  EXPECT_EQ(OfType(lines, "popup-close")[0]["chosen"], "Two");
  EXPECT_EQ(OfType(lines, "cursor").size(), 1u) << "the event is printed as without windows";
}

TEST_F(NativeModalsTest, AnAnswerGivenInTheWindowIsTheBoxsResult) {
  IdeRun run(dir, "answer yes\n");
  run.ide().SetNativeModals(&windows);
  ASSERT_TRUE(run.Start());
  windows.userAnswers = true;
  EXPECT_EQ(classlib::MessageDlg("Sure?", classlib::TMsgDlgType::mtConfirmation,
                                 classlib::mbYesNoCancel, 0),
            classlib::mrNo);
  const auto closes = OfType(run.lines(), "message-box-close");
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0]["button"], "no");
  EXPECT_EQ(closes[0]["result"], classlib::mrNo);
  // The script's answer was not read for it: it is still the next line.
  EXPECT_TRUE(OfType(run.lines(), "done").empty());
}

TEST_F(NativeModalsTest, WithWindowsFolderDialogsAreTheShellsOwnDrivenByTheScript) {
  {
    IdeRun run(dir, "");
    run.ide().SetNativeModals(&windows);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(os::GetFolderDialogHandler(), nullptr) << "no stand-in handler";
    EXPECT_NE(os::GetNativeFolderDialogDriver(), nullptr);
  }
  EXPECT_EQ(os::GetNativeFolderDialogDriver(), nullptr) << "the driver goes with the IDE";
  IdeRun headless(dir, "");
  ASSERT_TRUE(headless.Start());
  EXPECT_NE(os::GetFolderDialogHandler(), nullptr);
  EXPECT_EQ(os::GetNativeFolderDialogDriver(), nullptr);
}

}  // namespace
}  // namespace qzhost
