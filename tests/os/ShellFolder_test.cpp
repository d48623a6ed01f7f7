/*
 * Drives the folder dialog of SHBrowseForFolderA from both sides without a user. The dialog first
 * notifies RecordingCallback, which logs the message and then runs the test's react function;
 * after that the installed ScriptedHandler plays the user by selecting folders and pressing OK or
 * Cancel. Selections made by either side come back through the callback, so the message log shows
 * the order of events. The log and the reaction are globals shared by the tests, and the fixture
 * resets them. It also compares the number of live item-id lists before and after, which makes a
 * leak fail the test that caused it.
 */
#include "os/ShellFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// What the dialog sent to the callback.
struct Message {
  os::HWND wnd;
  unsigned msg;
  std::string item;  // the path of kBffmSelChanged's item list ("" for other messages)
  std::intptr_t data;
};

// The callback of these tests records every message and runs the test's reaction to it.
std::vector<Message> messages;
// A global because the callback is a plain function and cannot capture a test's variables. Left
// empty, messages are just recorded.
std::function<void(os::HWND, unsigned, std::intptr_t)> react;

int RecordingCallback(os::HWND wnd, unsigned msg, std::intptr_t lParam, std::intptr_t data) {
  std::string item;
  // For this message lParam is a pointer to an item list. It is turned into text at once, so the
  // record does not depend on how long the list lives.
  if (msg == os::kBffmSelChanged) {
    std::array<char, os::kMaxPath + 1> buffer{};
    os::SHGetPathFromIDListA(reinterpret_cast<os::LPCITEMIDLIST>(lParam), buffer.data());
    item = buffer.data();
  }
  // Recorded before the reaction runs. A reaction may change the selection and so re-enter this
  // function, and the log would otherwise show the inner message before the outer one.
  messages.push_back({wnd, msg, item, data});
  if (react) react(wnd, msg, lParam);
  return 0;
}

class ScriptedHandler : public os::FolderDialogHandler {
 public:
  std::function<void(os::FolderDialog&)> run;
  void RunFolderDialog(os::FolderDialog& dialog) override {
    // With no script the handler returns while the dialog is still open, which ends as a cancel.
    if (run) run(dialog);
  }
};

std::string PathOf(os::LPCITEMIDLIST list) {
  std::array<char, os::kMaxPath + 1> buffer{};
  // The marker cannot be mistaken for an empty path, so a list without a path stands out in a
  // failed comparison.
  if (!os::SHGetPathFromIDListA(list, buffer.data())) return "<no path>";
  return buffer.data();
}

// Each test gets a scratch folder, the recording callback and a scripted handler, and must
// leave no item-id list behind.
class ShellFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the test makes any list; TearDown expects the same number again.
    liveBefore_ = os::LiveItemIdListCount();
    messages.clear();
    react = nullptr;
    fs::create_directories(root_ / "alpha");
    fs::create_directories(root_ / "beta");
    std::ofstream(root_ / "file.txt") << "x";
    os::SetFolderDialogHandler(&handler_);
    info_.lpszTitle = "Choose";
    info_.ulFlags = os::kBifReturnOnlyFsDirs;
    // The callback and the number 42 travel together: the dialog hands lParam back as the
    // callback's last argument.
    info_.lpfn = RecordingCallback;
    info_.lParam = 42;
    info_.pszDisplayName = displayName_.data();
  }
  void TearDown() override {
    // handler_ dies with the fixture, so the installed pointer is taken back before it would
    // dangle.
    os::SetFolderDialogHandler(nullptr);
    react = nullptr;
    // The test body's local variables are destroyed by now, so lists held in ItemIdListPtr have
    // been freed and do not count as leaks.
    EXPECT_EQ(os::LiveItemIdListCount(), liveBefore_) << "an item-id list leaked";
  }

  std::string Dir(const char* name) const { return (root_ / name).string(); }
  // Runs the dialog and returns the path of what it gave back ("" for null), freeing the list.
  std::string Browse() {
    os::ItemIdListPtr chosen(os::SHBrowseForFolderA(&info_));
    // A cancelled dialog gives "", while a chosen item without a path gives PathOf's marker, so
    // the two remain distinct.
    return chosen == nullptr ? "" : PathOf(chosen.get());
  }

  testsupport::TempDir dir_{"qz-shellfolder"};
  // Initialised from dir_, so it has to stay declared after it.
  const fs::path root_{dir_.Root()};
  ScriptedHandler handler_;
  os::BROWSEINFOA info_;
  std::array<char, os::kMaxPath + 1> displayName_{};
  std::size_t liveBefore_ = 0;
};

TEST_F(ShellFolderTest, CallbackSeesInitialisedThenEachSelectionChangeAndDialogRecordsThem) {
  const std::string alpha = Dir("alpha"), beta = Dir("beta");
  info_.hwndOwner = 7;
  react = [&](os::HWND wnd, unsigned msg, std::intptr_t lParam) {
    if (msg == os::kBffmInitialized) {
      EXPECT_TRUE(os::SetWindowTextA(wnd, "Pick one"));
      // The 1 says that the last argument is a path string; with 0 it would be an item-id list.
      os::SendMessageA(wnd, os::kBffmSetSelectionA, 1,
                       reinterpret_cast<std::intptr_t>(alpha.c_str()));
    } else if (msg == os::kBffmSelChanged) {
      // status is gone when this branch ends, yet the handler reads the text later, so the dialog
      // has to keep its own copy.
      std::string status = "at " + PathOf(reinterpret_cast<os::LPCITEMIDLIST>(lParam));
      os::SendMessageA(wnd, os::kBffmSetStatusTextA, 0,
                       reinterpret_cast<std::intptr_t>(status.c_str()));
    }
  };
  os::HWND window = 0;
  // By the time the handler runs, the callback has already had its first message. The caption is
  // set, alpha is selected and one status text has been recorded.
  handler_.run = [&](os::FolderDialog& dialog) {
    window = dialog.window();
    EXPECT_EQ(dialog.caption(), "Pick one");
    EXPECT_EQ(dialog.title(), "Choose");
    EXPECT_EQ(dialog.flags(), os::kBifReturnOnlyFsDirs);
    EXPECT_EQ(dialog.owner(), 7u);
    EXPECT_EQ(dialog.SelectedPath(), alpha);
    EXPECT_EQ(dialog.statusTexts(), std::vector<std::string>{"at " + alpha});
    EXPECT_EQ(dialog.Select(beta), std::nullopt);
    EXPECT_EQ(dialog.Select(beta), std::nullopt);  // no change: no message
    EXPECT_EQ(dialog.statusText(), "at " + beta);
    EXPECT_EQ(dialog.SelectedName(), "beta");
    EXPECT_EQ(dialog.Ok(), std::nullopt);
  };

  EXPECT_EQ(Browse(), beta);
  EXPECT_STREQ(displayName_.data(), "beta");
  // Initialised, alpha chosen by the callback, and beta chosen by the handler. Selecting beta
  // again added nothing.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].msg, os::kBffmInitialized);
  EXPECT_EQ(messages[1].msg, os::kBffmSelChanged);
  EXPECT_EQ(messages[1].item, alpha);
  EXPECT_EQ(messages[2].msg, os::kBffmSelChanged);
  EXPECT_EQ(messages[2].item, beta);
  for (const Message& m : messages) {
    EXPECT_EQ(m.wnd, window);
    EXPECT_EQ(m.data, 42);
  }
  EXPECT_NE(window, 0u);
  EXPECT_NE(window, info_.hwndOwner);
  // The window is gone once the call returns.
  EXPECT_FALSE(os::SetWindowTextA(window, "late"));
}

TEST_F(ShellFolderTest, CaptionStaysDefaultAndSelectedPathIsKeptExactly) {
  info_.lpfn = nullptr;
  const std::string with_slash = Dir("alpha") + "/";
  handler_.run = [&](os::FolderDialog& dialog) {
    EXPECT_EQ(dialog.caption(), "Browse for Folder");
    EXPECT_FALSE(dialog.hasSelection());
    EXPECT_EQ(dialog.Select(with_slash), std::nullopt);
    EXPECT_EQ(dialog.Ok(), std::nullopt);
  };
  // The returned path keeps the slash exactly as it was selected, while the display name is the
  // last folder name without it.
  EXPECT_EQ(Browse(), with_slash);
  EXPECT_STREQ(displayName_.data(), "alpha");
}

TEST_F(ShellFolderTest, CancelWithoutHandlerOrByHandlerReturnsNull) {
  struct Case {
    const char* name;
    bool installed;
    std::function<void(os::FolderDialog&)> run;
  };
  const std::string alpha = Dir("alpha");
  const Case cases[] = {
      {"no handler", false, nullptr},
      {"cancel", true,
       [&](os::FolderDialog& d) {
         d.Select(alpha);
         EXPECT_EQ(d.Cancel(), std::nullopt);
       }},
      {"handler returns while open", true, [&](os::FolderDialog& d) { d.Select(alpha); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp clears the log once per test, but this loop opens the dialog three times.
    messages.clear();
    handler_.run = c.run;
    os::SetFolderDialogHandler(c.installed ? &handler_ : nullptr);
    displayName_[0] = '\0';
    EXPECT_EQ(Browse(), "");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].msg, os::kBffmInitialized);
    // Two of the cases had alpha selected when the dialog closed. The display name is still left
    // alone, because it is written on OK and not on selection.
    EXPECT_STREQ(displayName_.data(), "");
  }
}

TEST_F(ShellFolderTest, OkOnlyOnExistingDirectoryWhenFileSystemDirsAreRequired) {
  struct Case {
    const char* name;
    unsigned flags;
    std::function<void(os::FolderDialog&)> select;
    const char* error;  // part of the refusal, or null when OK is accepted
  };
  const std::string missing = Dir("missing"), file = Dir("file.txt"), alpha = Dir("alpha");
  // The list stays owned here; SelectItem gets a bare pointer, and the test's own pointer frees
  // the list at the end.
  os::ItemIdListPtr virtual_item(os::ILCreateNonFileSystemItemA("Control Panel"));
  const Case cases[] = {
      {"nothing selected", os::kBifReturnOnlyFsDirs, [](os::FolderDialog&) {},
       "no folder is selected"},
      {"missing", os::kBifReturnOnlyFsDirs, [&](os::FolderDialog& d) { d.Select(missing); },
       "is not an existing directory"},
      {"file", os::kBifReturnOnlyFsDirs, [&](os::FolderDialog& d) { d.Select(file); },
       "is not an existing directory"},
      {"outside file system", os::kBifReturnOnlyFsDirs,
       [&](os::FolderDialog& d) { d.SelectItem(virtual_item.get()); },
       "is not a file-system folder"},
      {"directory", os::kBifReturnOnlyFsDirs, [&](os::FolderDialog& d) { d.Select(alpha); },
       nullptr},
      {"missing, no check", 0, [&](os::FolderDialog& d) { d.Select(missing); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    info_.ulFlags = c.flags;
    std::string expected_path;
    handler_.run = [&](os::FolderDialog& dialog) {
      c.select(dialog);
      // Read before Ok(), while the dialog is certainly still open. An item outside the file
      // system has no path and gives "".
      expected_path = dialog.SelectedPath().value_or("");
      std::optional<std::string> refused = dialog.Ok();
      if (c.error == nullptr) {
        EXPECT_EQ(refused, std::nullopt);
        // The first OK closed the dialog, so a second one is refused with a reason instead of
        // being accepted again.
        EXPECT_EQ(dialog.Ok(), "the folder dialog is closed");
        return;
      }
      ASSERT_TRUE(refused.has_value());
      EXPECT_NE(refused->find(c.error), std::string::npos) << *refused;
      // A refused OK leaves the dialog open for another choice. The handler then returns without
      // one, so Browse() gives "".
      EXPECT_EQ(dialog.state(), os::FolderDialog::State::kOpen);
    };
    const std::string chosen = Browse();
    EXPECT_EQ(chosen, c.error == nullptr ? expected_path : "");
  }
}

TEST_F(ShellFolderTest, PathFromItemIdList) {
  struct Case {
    const char* name;
    os::ItemIdListPtr list;
    bool ok;
  };
  const std::string longest(os::kMaxPath - 1, 'a');  // with its NUL it just fits
  const std::string too_long(os::kMaxPath, 'a');
  Case cases[] = {
      {"null", nullptr, false},
      {"outside file system", os::ItemIdListPtr(os::ILCreateNonFileSystemItemA("Printers")), false},
      {"longest", os::ItemIdListPtr(os::ILCreateFromPathA(longest.c_str())), true},
      {"too long", os::ItemIdListPtr(os::ILCreateFromPathA(too_long.c_str())), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<char, os::kMaxPath + 1> buffer;
    // The filler shows whether the function wrote to the buffer. On failure it must still store an
    // empty string, or the comparison below would see '#'.
    buffer.fill('#');
    EXPECT_EQ(os::SHGetPathFromIDListA(c.list.get(), buffer.data()), c.ok);
    EXPECT_EQ(std::string(buffer.data()), c.ok ? longest : "");
  }
  EXPECT_EQ(os::ILCreateFromPathA(""), nullptr);
  // Freeing null must be accepted and do nothing.
  os::CoTaskMemFree(nullptr);
}

TEST_F(ShellFolderTest, CallbackMayChangeTheSelectionByItemIdListWhileNotified) {
  const std::string alpha = Dir("alpha"), beta = Dir("beta");
  react = [&](os::HWND wnd, unsigned msg, std::intptr_t lParam) {
    if (msg != os::kBffmSelChanged) return;
    auto item = reinterpret_cast<os::LPCITEMIDLIST>(lParam);
    // Redirecting to beta calls this function again from inside itself. That inner call returns
    // here, which stops the recursion.
    if (PathOf(item) != alpha) return;
    os::ItemIdListPtr redirect(os::ILCreateFromPathA(beta.c_str()));
    os::SendMessageA(wnd, os::kBffmSetSelectionA, 0,
                     reinterpret_cast<std::intptr_t>(redirect.get()));
    // The list this call was handed is still valid after the selection moved on.
    EXPECT_EQ(PathOf(item), alpha);
  };
  handler_.run = [&](os::FolderDialog& dialog) {
    dialog.Select(alpha);
    // Select(alpha) returned only after the callback had moved the selection on, so beta is
    // already the current path.
    EXPECT_EQ(dialog.SelectedPath(), beta);
    EXPECT_EQ(dialog.Ok(), std::nullopt);
  };
  EXPECT_EQ(Browse(), beta);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].item, alpha);
  EXPECT_EQ(messages[2].item, beta);
}

TEST_F(ShellFolderTest, ExceptionFromHandlerDestroysTheDialog) {
  os::HWND window = 0;
  handler_.run = [&](os::FolderDialog& dialog) {
    window = dialog.window();
    dialog.Select(Dir("alpha"));
    // The exception has to pass through SHBrowseForFolderA to the caller, with the dialog and its
    // selected item cleaned up on the way; TearDown's count would show a list left behind.
    throw std::runtime_error("user interface failed");
  };
  EXPECT_THROW(os::SHBrowseForFolderA(&info_), std::runtime_error);
  // window is a plain number and may be used after the dialog is gone: setting its text fails, and
  // a message sent to it returns 0.
  EXPECT_FALSE(os::SetWindowTextA(window, "late"));
  EXPECT_EQ(
      os::SendMessageA(window, os::kBffmSetStatusTextA, 0, reinterpret_cast<std::intptr_t>("late")),
      0);
}

}  // namespace
