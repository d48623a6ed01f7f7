// The add-in inside the real host on a hive that may be read but not written: the hive's folder
// is a read-only mount for the host (ReadOnlyMount.h, which binds root as well), with the hive
// file read-only there too or writable. The host's reg commands read it, the add-in builds its
// menus and the dialog opens on the stored list; OK says why the list cannot be saved and keeps
// it in the dialog; a missing settings key reads as empty; a file that is no hive says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "HostProcess.h"
#include "QZConsts.h"
#include "QuoteWord.h"
#include "ReadFile.h"
#include "ReadOnlyMount.h"

#ifdef QZ_HOST_PATH

namespace {

using hosttest::Captions;
using hosttest::HostRun;
using hosttest::Json;
using Strings = std::vector<std::string>;
using testsupport::Quote;

const std::string kKey(qz::kRegistryKey);

class ReadOnlyHiveTest : public ::testing::Test {
 protected:
  ReadOnlyHiveTest() { work.Dir("ro"); }

  // One run of the host on the hive, with the given arguments.
  HostRun Host(const std::vector<std::string>& args) {
    hosttest::HostSession session(hive_, args, work.Path("errors.txt"));
    return session.Finish();
  }
  void RegSet(const std::string& key, const std::string& name, const std::string& value) {
    const HostRun run = Host({"reg", "set", key, name, value});
    ASSERT_EQ(run.exitStatus, 0) << run.errors;
  }
  // Entries One and Two (folders of those names) in the add-in's own menu Mine.
  void StoreOneAndTwo() {
    int n = 0;
    for (const char* name : {"One", "Two"}) {
      tree.Dir(name);
      const std::string number = std::to_string(++n);
      RegSet(kKey, "Directory" + number, tree.Path(name));
      RegSet(kKey, "Caption" + number, name);
      RegSet(kKey, "FileTypes" + number, "1111");
    }
    RegSet(kKey, "ParentMenu", "Mine");
  }

  // The host run with args while the hive's folder is read-only (the hive file itself writable
  // when fileWritable). Empty, with skipped_ set, where no read-only mount can be made.
  HostRun HostReadOnly(const std::vector<std::string>& args, bool fileWritable = false) {
    const std::string& hive = hive_;
    const std::string errors = work.Path("errors.txt");
    const testsupport::ReadOnlyRun run =
        testsupport::RunWithReadOnlyFolder(folder_, fileWritable ? Strings{hive_} : Strings{}, [&] {
          hosttest::HostSession session(hive, args, errors);
          const HostRun result = session.Finish();
          return Json{
              {"status", result.exitStatus}, {"lines", result.lines}, {"errors", result.errors}}
              .dump();
        });
    HostRun result;
    if (!run.made) {
      skipped_ = run.text;
      return result;
    }
    const Json parsed = Json::parse(run.text, nullptr, false);
    if (run.status != 0 || parsed.is_discarded()) {
      ADD_FAILURE() << "the read-only run failed: " << run.text;
      return result;
    }
    result.exitStatus = parsed["status"].get<int>();
    result.lines = parsed["lines"].get<std::vector<Json>>();
    result.errors = parsed["errors"].get<std::string>();
    return result;
  }
  // A script of the host's commands, written outside the read-only folder.
  std::string Script(const Strings& lines) {
    const std::string path = work.Path("script" + std::to_string(++scripts_) + ".qzs");
    std::ofstream file(path);
    for (const std::string& line : lines) file << line << '\n';
    return path;
  }

  static Strings Texts(const HostRun& run, const std::string& type, const std::string& field) {
    Strings texts;
    for (const Json& object : run.OfType(type)) texts.push_back(object.value(field, ""));
    return texts;
  }
  static Strings GridCaptions(const Json& dialog) {
    Strings captions;
    const Json& cells = dialog["controls"]["RegStrGrid"]["cells"];
    for (std::size_t row = 1; row + 1 < cells.size(); ++row) {
      captions.push_back(cells[row][0].get<std::string>());
    }
    return captions;
  }
  static Strings StoredValues(const HostRun& run) {
    Strings values;
    const std::vector<Json> lists = run.OfType("reg-list");
    if (lists.empty()) return {"no reg-list"};
    for (const Json& value : lists.back()["values"]) {
      values.push_back(value["name"].get<std::string>() + "=" + value["data"].get<std::string>());
    }
    return values;
  }

  testtree::TempTree work;  // the scripts, and the folder ro with the hive
  testtree::TempTree tree;  // the folders that the menus list
  const std::string folder_ = work.Path("ro");
  const std::string hive_ = work.Path("ro/hive.db");
  std::string skipped_;
  int scripts_ = 0;
};

// Start-up, the dialog and its OK, and the reg commands, on a hive in a read-only folder: with
// the hive file read-only too, and writable (then it is the folder that the error names).
TEST_F(ReadOnlyHiveTest, MenusAndTheDialogReadTheListAndOkSaysWhyItCannotBeSaved) {
  StoreOneAndTwo();
  const Strings stored = {"Directory1=" + tree.Path("One"),
                          "Caption1=One",
                          "FileTypes1=1111",
                          "Directory2=" + tree.Path("Two"),
                          "Caption2=Two",
                          "FileTypes2=1111",
                          "ParentMenu=Mine"};
  const std::string exported = work.Path("settings.reg");
  const std::string script =
      Script({"menu Mine", "click Mine 'Configure Q&Z Expert...'", "dialog", "select RegStrGrid 1",
              "click DeleteBTN", "click OKBtn", "answer ok", "dialog", "click OKBtn", "answer ok",
              "click CancelBtn", "reg list " + Quote(kKey), "reg get " + Quote(kKey) + " Caption2",
              "reg export " + Quote(kKey) + " " + Quote(exported)});
  const struct {
    const char* name;
    bool fileWritable;
    std::string why;
  } cases[] = {
      {"the hive file read-only too", false,
       hive_ + ": cannot change the hive: the file may not be written (Read-only file system)"},
      {"a writable hive file", true,
       hive_ + ": cannot change the hive: its folder " + folder_ +
           " may not be written (Read-only file system), and a change needs SQLite's companion "
           "files hive.db-wal and hive.db-shm there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(exported.c_str());
    const std::string before = testsupport::ReadFile(hive_);
    const HostRun run = HostReadOnly({"--strict", "--script", script}, c.fileWritable);
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    for (const Json& error : run.OfType("error")) ADD_FAILURE() << error.dump();

    EXPECT_EQ(Captions(hosttest::Menu(run, {"Mine"})),
              (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-", "One", "Two"}));
    const std::vector<Json> dialogs = run.OfType("dialog");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(GridCaptions(dialogs[0]), (Strings{"One", "Two"}));
    // Each OK is told why, in an error box, and the dialog keeps the edited list.
    const std::string box = "The settings cannot be saved: Failed to begin an update: " + c.why +
                            ". The list stays as you edited it: OK tries again, Cancel closes "
                            "the dialog without saving.";
    EXPECT_EQ(Texts(run, "message-box", "text"), (Strings{box, box}));
    EXPECT_EQ(Texts(run, "message-box", "kind"), (Strings{"error", "error"}));
    EXPECT_EQ(dialogs[1]["modalResult"], 0);
    EXPECT_EQ(GridCaptions(dialogs[1]), (Strings{"Two"}));
    // Cancel closes it, and the reg commands read what is stored.
    const std::vector<Json> closed = run.OfType("modal-close");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]["result"], 2);
    EXPECT_EQ(StoredValues(run), stored);
    EXPECT_EQ(run.One("reg-value").value("data", ""), "Two") << Json(run.lines).dump();
    EXPECT_NE(testsupport::ReadFile(exported).find("\"Caption2\"=\"Two\""), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(hive_), before) << "the hive file was changed";
  }
}

// No settings key yet, and none can be made: the add-in starts with no entries and the dialog
// opens on the empty list, without an error; saving is refused as above. A file that is not a
// hive is refused in its own words.
TEST_F(ReadOnlyHiveTest, AMissingKeyReadsAsEmptyAndAFileThatIsNoHiveSaysSo) {
  RegSet("Software\\Other", "Name", "kept");
  const std::string before = testsupport::ReadFile(hive_);
  const HostRun run = HostReadOnly(
      {"--strict", "--script",
       Script({"click &Tools \"Configure Q&Z Expert...\"", "dialog", "click CancelBtn"})});
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_TRUE(run.OfType("message-box").empty()) << Json(run.lines).dump();
  EXPECT_TRUE(run.OfType("error").empty()) << Json(run.lines).dump();
  EXPECT_EQ(run.One("dialog")["controls"]["RegStrGrid"].value("rowCount", -1), 2);
  EXPECT_EQ(testsupport::ReadFile(hive_), before) << "the hive file was changed";

  std::ofstream(hive_) << "ParentMenu=Mine\n";
  const HostRun text = HostReadOnly({"reg", "list", kKey});
  EXPECT_EQ(text.exitStatus, 1);
  EXPECT_EQ(Texts(text, "error", "message"),
            Strings{"reg: " + hive_ + ": not a registry hive (not an SQLite database)"});
}

}  // namespace

#endif  // QZ_HOST_PATH
