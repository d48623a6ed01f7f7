// The add-in inside the real host while another program holds the hive's write lock (a second
// IDE in the middle of a save): reading the settings never waits for it, and a save that cannot
// get the lock fails once its wait is over, with the list kept both in the hive and in the
// dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HiveWriteLock.h"
#include "HostProcess.h"
#include "QZConsts.h"
#include "QuoteWord.h"

#ifdef QZ_HOST_PATH

namespace {

using hosttest::Captions;
using hosttest::Json;
using Strings = std::vector<std::string>;

const std::string kKey(qz::kRegistryKey);

class BusyHiveTest : public ::testing::Test, public hosttest::HostFixture {
 protected:
  // Sends a command and reads what it printed, up to its own "done", or up to the message box
  // or modal form that now waits for input.
  static std::vector<Json> Run(hosttest::HostSession& host, const std::string& command) {
    const std::string name = command.substr(0, command.find(' '));
    std::vector<Json> lines = host.Send(command);
    for (;;) {
      if (lines.empty()) return lines;
      const Json& last = lines.back();
      const std::string type = last.value("type", "");
      if (type == "message-box" || type == "modal-open" ||
          (type == "done" && last.value("command", "") == name)) {
        return lines;
      }
      const std::vector<Json> more = host.Read();
      if (more.empty()) return lines;
      lines.insert(lines.end(), more.begin(), more.end());
    }
  }
  // The objects of one type among the lines of one command.
  static std::vector<Json> OfType(const std::vector<Json>& lines, const std::string& type) {
    std::vector<Json> found;
    for (const Json& line : lines) {
      if (line.value("type", "") == type) found.push_back(line);
    }
    return found;
  }
  static Json Last(const std::vector<Json>& lines, const std::string& type) {
    const std::vector<Json> found = OfType(lines, type);
    EXPECT_FALSE(found.empty()) << "no " << type << " printed";
    return found.empty() ? Json::object() : found.back();
  }
  // The entries' captions in the dialog's grid (column 0 of rows 1 to RowCount - 2).
  static Strings GridCaptions(const Json& dialog) {
    Strings captions;
    const Json& cells = dialog["controls"]["RegStrGrid"]["cells"];
    for (std::size_t row = 1; row + 1 < cells.size(); ++row) {
      captions.push_back(cells[row][0].get<std::string>());
    }
    return captions;
  }
  static Strings StoredCaptions(const std::vector<Json>& lines) {
    Strings captions;
    const Json list = Last(lines, "reg-list");
    for (const Json& value : list["values"]) {
      if (value["name"].get<std::string>().starts_with("Caption")) {
        captions.push_back(value["data"].get<std::string>());
      }
    }
    return captions;
  }
};

// With a wait limit of zero, anything that waited for the lock would fail at once: start-up
// and the dialog's loading must not need it. The save does, fails with the error box, and
// keeps the stored list and the dialog's edits; once the lock is gone, OK saves them.
TEST_F(BusyHiveTest, StartUpAndTheDialogReadWithoutWaitingAndABusySaveKeepsTheList) {
  int n = 0;
  for (const char* name : {"One", "Two", "Three"}) {
    tree.Dir(name);
    Entry(++n, tree.Path(name), name);
  }
  RegSet("ParentMenu", "Mine");
  testsupport::HiveWriteLock lock(Hive());

  hosttest::HostSession host(Hive(), {"--registry-wait", "0"});
  const std::vector<Json> start = Run(host, "menu Mine");
  EXPECT_TRUE(OfType(start, "error").empty()) << Json(start).dump();
  EXPECT_TRUE(OfType(start, "message-box").empty()) << Json(start).dump();
  EXPECT_EQ(Captions(Last(start, "menu")["items"]),
            (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-", "One", "Two",
                     "Three"}));

  Run(host, "click Mine 'Configure Q&Z Expert...'");
  EXPECT_EQ(GridCaptions(Last(Run(host, "dialog"), "dialog")), (Strings{"One", "Two", "Three"}));
  Run(host, "select RegStrGrid 2");
  Run(host, "click DeleteBTN");
  std::vector<Json> busy = Run(host, "click OKBtn");
  const Json box = Last(busy, "message-box");
  EXPECT_EQ(box["kind"], "error");
  EXPECT_NE(box.value("text", "").find("another program holds the hive's write lock"),
            std::string::npos)
      << box.dump();
  const std::vector<Json> answered = Run(host, "answer ok");
  busy.insert(busy.end(), answered.begin(), answered.end());
  // The hourglass came and went; the dialog is still open with the user's list, and the hive
  // still holds the old one.
  Strings cursors;
  for (const Json& cursor : OfType(busy, "cursor")) cursors.push_back(cursor["cursor"].dump());
  EXPECT_EQ(cursors, (Strings{"-11", "0"}));
  const Json open = Last(Run(host, "dialog"), "dialog");
  EXPECT_EQ(open["modalResult"], 0);
  EXPECT_EQ(GridCaptions(open), (Strings{"One", "Three"}));
  EXPECT_EQ(StoredCaptions(Run(host, "reg list " + testsupport::Quote(kKey))),
            (Strings{"One", "Two", "Three"}));

  lock.Release();
  const std::vector<Json> saved = Run(host, "click OKBtn");
  EXPECT_TRUE(OfType(saved, "message-box").empty()) << Json(saved).dump();
  EXPECT_EQ(StoredCaptions(Run(host, "reg list " + testsupport::Quote(kKey))),
            (Strings{"One", "Three"}));
  EXPECT_EQ(Captions(Last(Run(host, "menu Mine"), "menu")["items"]),
            (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-", "One", "Three"}));
  const hosttest::HostRun end = host.Finish();
  EXPECT_EQ(end.exitStatus, 0) << end.errors;
}

}  // namespace

#endif  // QZ_HOST_PATH
