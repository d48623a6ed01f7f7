// Fixtures for the add-in's in-process tests.
//
// SettingsKeyFixture empties the add-in's settings key (on this run's own registry hive) before
// each test. FakeHostFixture adds what the add-in's units reach through globals: it installs the
// fake host's tool services and a user interface that records message boxes and cursor changes
// instead of showing them, and takes both away again after the test. The fixture owns the fake
// host, the recording user interface and a temporary tree; the globals only borrow them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "QZConsts.h"
#include "TempTree.h"
#include "classlib/Forms.h"
#include "classlib/Registry.h"
#include "classlib/UserInterface.h"
#include "ide/ToolIntf.h"

namespace inprocess {

inline const std::string kSettingsKey(qz::kRegistryKey);

// Records message boxes and cursor changes. A message box is answered by answer, when one is
// set, and otherwise with OK; a modal loop runs modalLoop, when one is set, and otherwise
// returns at once.
class RecordingUserInterface : public classlib::UserInterface {
 public:
  int ShowMessageBox(const classlib::MessageBoxRequest& request) override {
    boxes.push_back(request);
    return answer ? answer(request) : classlib::mrOk;
  }
  void RunModalLoop(classlib::TCustomForm& form) override {
    if (modalLoop) modalLoop(form);
  }
  void CursorChanged(int cursor) override { cursors.push_back(cursor); }

  std::vector<classlib::MessageBoxRequest> boxes;
  std::vector<int> cursors;
  std::function<void(classlib::TCustomForm&)> modalLoop;
  std::function<int(const classlib::MessageBoxRequest&)> answer;
};

class SettingsKeyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    classlib::TRegistry registry;
    registry.DeleteKey(kSettingsKey);
  }

  // Writes a string value of the settings key, creating the key.
  static void Set(const std::string& name, const std::string& value) {
    classlib::TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kSettingsKey, true));
    registry.WriteString(name, value);
  }
  // Writes Directory<n>, Caption<n> and FileTypes<n>, in that order.
  static void SetEntry(int n, const std::string& directory, const std::string& caption,
                       const std::string& fileTypes) {
    const std::string number = std::to_string(n);
    Set("Directory" + number, directory);
    Set("Caption" + number, caption);
    Set("FileTypes" + number, fileTypes);
  }
};

class FakeHostFixture : public SettingsKeyFixture {
 protected:
  void SetUp() override {
    SettingsKeyFixture::SetUp();
    ide::ToolServices = host.Services();
    classlib::SetUserInterface(&ui);
  }
  void TearDown() override {
    ide::ToolServices = nullptr;
    classlib::SetUserInterface(nullptr);
  }

  RecordingUserInterface ui;
  fake::FakeHost host;
  testtree::TempTree tree;
};

}  // namespace inprocess
