// The add-in inside the real host while another program uses the same hive. One that holds the
// write lock (a second IDE in the middle of a save): reading the settings never waits for it,
// and a save that cannot get the lock fails once its wait is over, with the list kept both in
// the hive and in the dialog. A second IDE that saved while this one's dialog was open: the
// dialog's save notices and asks before overwriting.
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
using hosttest::Last;
using hosttest::OfType;
using Strings = std::vector<std::string>;

const std::string kKey(qz::kRegistryKey);
const std::string kListSettings = "reg list " + testsupport::Quote(kKey);
const std::string kConfigure = "click Mine 'Configure Q&Z Expert...'";

class SharedHiveTest : public ::testing::Test, public hosttest::HostFixture {
 protected:
  // Entries One, Two and Three, for directories of those names, in the add-in's own menu Mine.
  void StoreOneTwoThree() {
    int n = 0;
    for (const char* name : {"One", "Two", "Three"}) {
      tree.Dir(name);
      Entry(++n, tree.Path(name), name);
    }
    RegSet("ParentMenu", "Mine");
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
  // The stored entries' captions, from the last reg-list among lines.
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
TEST_F(SharedHiveTest, StartUpAndTheDialogReadWithoutWaitingAndABusySaveKeepsTheList) {
  StoreOneTwoThree();
  testsupport::HiveWriteLock lock(Hive());

  hosttest::HostSession host(Hive(), {"--registry-wait", "0"});
  const std::vector<Json> start = host.Run("menu Mine");
  EXPECT_TRUE(OfType(start, "error").empty()) << Json(start).dump();
  EXPECT_TRUE(OfType(start, "message-box").empty()) << Json(start).dump();
  EXPECT_EQ(Captions(Last(start, "menu")["items"]),
            (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-", "One", "Two", "Three"}));

  host.Run(kConfigure);
  EXPECT_EQ(GridCaptions(Last(host.Run("dialog"), "dialog")), (Strings{"One", "Two", "Three"}));
  host.Run("select RegStrGrid 2");
  host.Run("click DeleteBTN");
  std::vector<Json> busy = host.Run("click OKBtn");
  const Json box = Last(busy, "message-box");
  EXPECT_EQ(box["kind"], "error");
  EXPECT_NE(box.value("text", "").find("another program holds the hive's write lock"),
            std::string::npos)
      << box.dump();
  const std::vector<Json> answered = host.Run("answer ok");
  busy.insert(busy.end(), answered.begin(), answered.end());
  // The hourglass came and went; the dialog is still open with the user's list, and the hive
  // still holds the old one.
  Strings cursors;
  for (const Json& cursor : OfType(busy, "cursor")) cursors.push_back(cursor["cursor"].dump());
  EXPECT_EQ(cursors, (Strings{"-11", "0"}));
  const Json open = Last(host.Run("dialog"), "dialog");
  EXPECT_EQ(open["modalResult"], 0);
  EXPECT_EQ(GridCaptions(open), (Strings{"One", "Three"}));
  EXPECT_EQ(StoredCaptions(host.Run(kListSettings)), (Strings{"One", "Two", "Three"}));

  lock.Release();
  const std::vector<Json> saved = host.Run("click OKBtn");
  EXPECT_TRUE(OfType(saved, "message-box").empty()) << Json(saved).dump();
  EXPECT_EQ(StoredCaptions(host.Run(kListSettings)), (Strings{"One", "Three"}));
  EXPECT_EQ(Captions(Last(host.Run("menu Mine"), "menu")["items"]),
            (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-", "One", "Three"}));
  const hosttest::HostRun end = host.Finish();
  EXPECT_EQ(end.exitStatus, 0) << end.errors;
}

// Two IDEs open the dialog on one list; the first removes an entry and saves. The second's
// save finds the stored list changed since it loaded it and asks; No keeps its dialog open
// with nothing written, and only Yes overwrites the first one's change.
TEST_F(SharedHiveTest, TheSecondOfTwoConcurrentSavesAsksBeforeOverwritingTheFirst) {
  StoreOneTwoThree();
  hosttest::HostSession first(Hive(), {});
  hosttest::HostSession second(Hive(), {});
  first.Run(kConfigure);
  second.Run(kConfigure);

  first.Run("select RegStrGrid 2");
  first.Run("click DeleteBTN");
  const std::vector<Json> firstSave = first.Run("click OKBtn");
  EXPECT_TRUE(OfType(firstSave, "message-box").empty()) << Json(firstSave).dump();
  EXPECT_EQ(StoredCaptions(first.Run(kListSettings)), (Strings{"One", "Three"}));

  second.Run("select RegStrGrid 1");
  second.Run("click DeleteBTN");
  const std::string question =
      "The directory menus were changed outside this dialog since it was opened. Do you want "
      "to replace the stored menus with this list?";
  for (const char* answer : {"no", "cancel"}) {
    SCOPED_TRACE(answer);
    const Json box = Last(second.Run("click OKBtn"), "message-box");
    EXPECT_EQ(box["kind"], "confirmation");
    EXPECT_EQ(box["text"], question);
    second.Run(std::string("answer ") + answer);
    const Json open = Last(second.Run("dialog"), "dialog");
    EXPECT_EQ(open["modalResult"], 0);
    EXPECT_EQ(GridCaptions(open), (Strings{"Two", "Three"}));
    EXPECT_EQ(StoredCaptions(second.Run(kListSettings)), (Strings{"One", "Three"}));
  }
  EXPECT_EQ(Last(second.Run("click OKBtn"), "message-box")["text"], question);
  second.Run("answer yes");
  EXPECT_EQ(StoredCaptions(second.Run(kListSettings)), (Strings{"Two", "Three"}));
  EXPECT_EQ(Captions(Last(second.Run("menu Mine"), "menu")["items"]),
            (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-", "Two", "Three"}));
  for (hosttest::HostSession* host : {&first, &second}) {
    const hosttest::HostRun end = host->Finish();
    EXPECT_EQ(end.exitStatus, 0) << end.errors;
  }
}

}  // namespace

#endif  // QZ_HOST_PATH
