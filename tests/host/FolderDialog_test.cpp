// The folder dialog as the host's user works it: a form's button opens one through
// SHBrowseForFolderA with a callback that sets the caption, preselects a folder and shows
// each selected path as status text.
#include <array>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "QuoteWord.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "os/ShellFolder.h"

namespace qzhost {
namespace {

using testing::IdeRun;
using testing::OfType;
using testing::TempDir;

// These two are globals because Callback and Browse are plain functions that get no pointer to the
// fixture. SetUp gives both a fresh value before each test.
std::string initialFolder;  // what the callback preselects
std::string chosenFolder;   // what the button got back

// Works only on the two messages below and answers 0 to everything else. The preselection passes a
// raw pointer into initialFolder, so that string must not change while a dialog is open.
int Callback(os::HWND wnd, unsigned msg, std::intptr_t lParam, std::intptr_t) {
  if (msg == os::kBffmInitialized) {
    os::SetWindowTextA(wnd, "Pick a folder");
    os::SendMessageA(wnd, os::kBffmSetSelectionA, 1,
                     reinterpret_cast<std::intptr_t>(initialFolder.c_str()));
  } else if (msg == os::kBffmSelChanged) {
    std::array<char, os::kMaxPath + 1> path{};
    // A selection that has no file system path leaves the status text as it was.
    if (!os::SHGetPathFromIDListA(reinterpret_cast<os::LPCITEMIDLIST>(lParam), path.data()))
      return 0;
    // Lets a script make the callback throw by selecting a path that ends in "boom". The throw
    // comes before the status message, so that selection never shows as status text.
    if (std::string(path.data()).ends_with("boom")) throw std::runtime_error("boom");
    os::SendMessageA(wnd, os::kBffmSetStatusTextA, 0, reinterpret_cast<std::intptr_t>(path.data()));
  }
  return 0;
}

// Runs inside the button's click and returns only when the folder dialog has ended, so
// chosenFolder is set before the form takes its next script line.
void Browse(classlib::TObject*) {
  std::array<char, os::kMaxPath + 1> name{};
  os::BROWSEINFOA info;
  // An arbitrary number, picked up again in the dialog's dump to show that the owner is passed
  // through.
  info.hwndOwner = 77;
  info.pszDisplayName = name.data();
  info.lpszTitle = "Choose";
  info.ulFlags = os::kBifReturnOnlyFsDirs | os::kBifStatusText;
  info.lpfn = Callback;
  // The pointer owns the returned list and frees it when Browse returns, which the leak check in
  // Show relies on. After a cancel there is no path to read, and chosenFolder becomes "(none)".
  const os::ItemIdListPtr list(os::SHBrowseForFolderA(&info));
  std::array<char, os::kMaxPath + 1> path{};
  chosenFolder = os::SHGetPathFromIDListA(list.get(), path.data()) ? path.data() : "(none)";
}

class FolderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "a");
    std::filesystem::create_directories(dir.path() / "b");
    initialFolder = Path("a");
    chosenFolder.clear();
    // The baseline for the leak check: Show compares the live count with it after each run.
    lists = os::LiveItemIdListCount();
  }
  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }
  // Shows a form with a Browse button modally; the rest of the script runs after it closed.
  void Show(const std::string& script) {
    // The old run has to go first. With the assignment alone, the new IdeRun would be built while
    // the previous one still existed, and one test calls Show three times.
    run.reset();
    run = std::make_unique<IdeRun>(dir, script, std::vector<std::string>{}, true, false);
    ASSERT_TRUE(run->Start());
    // The form belongs to Application and the button to the form, so neither is deleted here.
    auto* form = new classlib::TForm(classlib::Application);
    form->SetName("BrowseForm");
    auto* button = new classlib::TButton(form);
    button->SetName("BrowseBtn");
    button->SetParent(form);
    button->OnClick = Browse;
    // Takes script lines until the form closes; Run then handles what is left and gives the exit
    // status.
    form->ShowModal();
    status = run->Run();
    EXPECT_EQ(os::LiveItemIdListCount(), lists) << "no item-id list leaked";
  }
  std::vector<std::string> Texts(const std::string& type, const std::string& field) const {
    std::vector<std::string> texts;
    for (const Json& line : OfType(run->lines(), type)) texts.push_back(line[field]);
    return texts;
  }

  TempDir dir;
  std::unique_ptr<IdeRun> run;
  std::size_t lists = 0;
  // Neither status a test expects, so a first Show that stops at its ASSERT cannot pass for a
  // finished run.
  int status = -1;
};

TEST_F(FolderDialogTest, ShowsTheDialogAndItsEventsAndTakesTheUsersChoice) {
  Show(
      "click BrowseBtn\n"
      "browse select " +
      testsupport::Quote(Path("b")) +
      "\n"
      "browse select " +
      testsupport::Quote(Path("missing")) +
      "\n"
      "browse ok\n"
      "dialog\n"
      "browse\n"
      "browse select " +
      testsupport::Quote(Path("b")) +
      "\n"
      "browse ok\n"
      "close\n");
  // The refused OK does not stop the script: the dialog stays open for the next lines, and only
  // the final status tells of the error.
  EXPECT_EQ(status, 1) << "browse ok was refused once";
  const std::vector<Json> shown = OfType(run->lines(), "folder-dialog");
  // One dump when the dialog opens and one for the bare "browse" line, which is sent while the
  // missing folder is selected.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]["caption"], "Pick a folder");
  EXPECT_EQ(shown[0]["title"], "Choose");
  EXPECT_EQ(shown[0]["flags"], os::kBifReturnOnlyFsDirs | os::kBifStatusText);
  EXPECT_EQ(shown[0]["owner"], 77);
  EXPECT_EQ(shown[0]["initialFolder"], Path("a"));
  EXPECT_EQ(shown[1]["initialFolder"], Path("a"));
  EXPECT_EQ(shown[1]["selection"], Path("missing"));
  EXPECT_EQ(shown[1]["status"], Path("missing"));

  // Four texts for three selections, because preselecting a folder also reaches the callback as a
  // selection change. It writes no folder-selection line, so the list below has three.
  EXPECT_EQ(Texts("folder-status", "text"),
            (std::vector<std::string>{Path("a"), Path("b"), Path("missing"), Path("b")}))
      << "the initial status, then one per selection";
  EXPECT_EQ(Texts("folder-selection", "path"),
            (std::vector<std::string>{Path("b"), Path("missing"), Path("b")}));
  const std::vector<Json> errors = OfType(run->lines(), "error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["message"], "line 4: browse: the folder dialog refuses OK: \"" +
                                      Path("missing") + "\" is not an existing directory");
  EXPECT_EQ(OfType(run->lines(), "dialog").at(0)["form"], "BrowseForm") << "the form under it";

  const Json closed = OfType(run->lines(), "folder-dialog-close").at(0);
  EXPECT_EQ(closed["result"], "ok");
  EXPECT_EQ(closed["path"], Path("b"));
  EXPECT_EQ(chosenFolder, Path("b"));
  // A click is logged once its handler returns, hence last. The refused OK logs no action, so
  // "browse-ok" appears once for two such lines.
  EXPECT_EQ(Texts("action", "action"),
            (std::vector<std::string>{"browse-select", "browse-select", "browse-select",
                                      "browse-ok", "click"}))
      << "the click's own line after the dialog it opened";
}

TEST_F(FolderDialogTest, CancelCloseAndTheEndOfInputCancel) {
  struct Case {
    const char* lines;
    int status;
  };
  // In the second case the first "close" ends the folder dialog and the second the form. In the
  // third the input runs out with the dialog open, which counts as an error and gives status 1.
  for (const Case& c :
       {Case{"browse cancel\nclose\n", 0}, Case{"close\nclose\n", 0}, Case{"", 1}}) {
    Show(std::string("click BrowseBtn\n") + c.lines);
    EXPECT_EQ(status, c.status) << c.lines;
    const Json closed = OfType(run->lines(), "folder-dialog-close").at(0);
    EXPECT_EQ(closed["result"], "cancel");
    EXPECT_TRUE(closed["path"].is_null());
    EXPECT_EQ(chosenFolder, "(none)");
  }
  // The run still held after the loop is that of the last case, the one with no further input.
  EXPECT_EQ(OfType(run->lines(), "error").at(0)["message"],
            "the input ended while the folder dialog was open; cancelled it");
}

TEST_F(FolderDialogTest, AnExceptionFromTheCallbackEndsTheDialogAndReachesTheErrorBox) {
  Show("click BrowseBtn\nbrowse select " + testsupport::Quote(Path("boom")) +
       "\nanswer ok\nclose\n");
  // The exception leaves Browse through the click and is shown in a message box, which "answer ok"
  // dismisses. It is not a script error, so the status stays 0.
  EXPECT_EQ(status, 0) << run->out();
  EXPECT_EQ(OfType(run->lines(), "folder-dialog-close").at(0)["result"], "cancel");
  EXPECT_EQ(OfType(run->lines(), "message-box").at(0)["text"], "boom");
  EXPECT_EQ(Texts("action", "action"), (std::vector<std::string>{"browse-select", "click"}));
}

}  // namespace
}  // namespace qzhost
