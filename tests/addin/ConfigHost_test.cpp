// The configuration dialog inside the real host, as its user sees it: opened from the Tools
// menu, driven with the host's form commands (dialog, type, click, select, key, mousedown,
// popup, browse, close) and answered in its message boxes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "HostProcess.h"
#include "QZConsts.h"
#include "QuoteWord.h"
#include "ReadFile.h"

#ifdef QZ_HOST_PATH

namespace {

using hosttest::HostRun;
using hosttest::Json;
using Strings = std::vector<std::string>;

// The caption holds blanks, so it is quoted to stay one word of the host's command line.
const std::string kOpen = "click &Tools \"Configure Q&Z Expert...\"";
// The IDE's list of installed experts, a key apart from the add-in's own settings.
const std::string kExperts = "Software\\Borland\\Delphi\\4.0\\Experts";

using testsupport::Quote;

// Key, name and value are quoted, because captions and paths may hold blanks, quotes or nothing at
// all; an empty value still has to arrive as a word. The type goes in as it is.
std::string RegSetLine(const std::string& key, const std::string& name, const std::string& value,
                       const std::string& type = "sz") {
  return "reg set " + Quote(key) + " " + Quote(name) + " " + Quote(value) + " --type " + type;
}

// Usually the last line of a script, so that it prints what the dialog left in the settings key;
// StoredValues reads that output back.
const std::string kListSettings = "reg list " + Quote(std::string(qz::kRegistryKey));

// Runs a whole script in the host and checks its printed objects afterwards. Nothing can be
// checked while the script runs, so a test puts a "dialog" line at each point it cares about and
// then takes the printed dialogs by index. The helpers below read one dialog object or gather one
// kind of object from the run. Adding or removing a "dialog" line shifts the indexes that the
// checks use.
class ConfigHostTest : public ::testing::Test, public hosttest::HostFixture {
 protected:
  // A line that sets a value of the settings key before the dialog opens (the dialog reads
  // the key when it is created).
  static std::string Set(const std::string& name, const std::string& value) {
    return RegSetLine(std::string(qz::kRegistryKey), name, value);
  }
  // The lines that store entry n.
  static Strings EntryLines(int n, const std::string& directory, const std::string& caption,
                            const std::string& fileTypes = "1111") {
    // The order directory, caption, file types matters to the checks. The dialog saves the caption
    // first, so a stored list that starts with "Directory1" shows values that were left alone, and
    // one that starts with "Caption1" shows values that were written again.
    const std::string number = std::to_string(n);
    return {Set("Directory" + number, directory), Set("Caption" + number, caption),
            Set("FileTypes" + number, fileTypes)};
  }
  // The setup lines of several steps, in order.
  static Strings Joined(std::initializer_list<Strings> parts) {
    Strings lines;
    for (const Strings& part : parts) lines.insert(lines.end(), part.begin(), part.end());
    return lines;
  }
  // Entries 1 to 3 with the captions A, B and C, each for a directory of that name.
  Strings EntriesABC() const {
    // Also creates the three directories, so that the entries point at folders that exist.
    Strings lines;
    int n = 0;
    for (const char* name : {"A", "B", "C"}) {
      tree.Dir(name);
      const Strings entry = EntryLines(++n, tree.Path(name), name);
      lines.insert(lines.end(), entry.begin(), entry.end());
    }
    return lines;
  }

  // Runs setup lines, opens the dialog and runs the lines that act on it, in the hive of host
  // (each case of a table gets a hive of its own: the menus are built from it at start-up).
  static HostRun SessionIn(hosttest::HostFixture& host, const Strings& setup,
                           const Strings& actions, const Strings& args = {}) {
    // Opening the dialog comes between the two lists: setup {s} and actions {a, b} run as s,
    // kOpen, a, b. The dialog must be closed by the actions themselves, with OK, Cancel, "close"
    // or Escape.
    Strings script = setup;
    script.push_back(kOpen);
    script.insert(script.end(), actions.begin(), actions.end());
    return host.RunScript(script, args);
  }
  HostRun Session(const Strings& setup, const Strings& actions, const Strings& args = {}) {
    return SessionIn(*this, setup, actions, args);
  }

  static std::vector<Json> Dialogs(const HostRun& run) { return run.OfType("dialog"); }
  static const Json& Control(const Json& dialog, const std::string& name) {
    // A static null object, so that a reference can be returned when the control is missing. The
    // failure is recorded and the test goes on; callers then see their defaults.
    static const Json none;
    if (!dialog.contains("controls") || !dialog["controls"].contains(name)) {
      ADD_FAILURE() << "no control " << name;
      return none;
    }
    return dialog["controls"][name];
  }
  static std::string Text(const Json& dialog, const std::string& name) {
    const Json& control = Control(dialog, name);
    // Edit boxes carry "text", labels and buttons "caption". The text wins when both are there,
    // and a control with neither gives an empty string.
    if (control.contains("text")) return control["text"].get<std::string>();
    return control.value("caption", "");
  }
  static bool Flag(const Json& dialog, const std::string& name, const std::string& field) {
    // A missing field reads as false, so a check that a flag is false also passes when the control
    // does not report that field. A missing control still fails, in Control.
    return Control(dialog, name).value(field, false);
  }

  // The editing state, from the enabled flags of New, Delete, Update, Undo and the grid.
  static std::string State(const Json& dialog) {
    const auto on = [&dialog](const char* name) { return Flag(dialog, name, "enabled"); };
    // The four buttons must agree: New and Delete on with Update and Undo off means that nothing
    // is being edited, and the reverse means that something is. A different mix falls through to
    // "mixed", which no test expects.
    const bool idleButtons = on("NewBTN") && on("DeleteBTN") && !on("UpdateBTN") && !on("UndoBTN");
    const bool editButtons = !on("NewBTN") && !on("DeleteBTN") && on("UpdateBTN") && on("UndoBTN");
    const bool grid = on("RegStrGrid");
    // The grid tells an existing row from a new entry, because it is disabled while a new entry is
    // typed in.
    if (idleButtons) return grid ? "idle" : "new";
    if (editButtons) return grid ? "editing" : "new edited";
    return "mixed";
  }
  static int RowCount(const Json& dialog) {
    // -1 stands for a grid without the field, a count that a real grid cannot have.
    return Control(dialog, "RegStrGrid").value("rowCount", -1);
  }
  static int SelectedRow(const Json& dialog) {
    return Control(dialog, "RegStrGrid").value("selectedRow", -1);
  }
  static Strings Row(const Json& dialog, int row) {
    const Json& cells = Control(dialog, "RegStrGrid")["cells"];
    // Row 0 is the header. A row past the end gives an empty list, so a comparison fails with a
    // readable message instead of reading outside the array.
    if (!cells.is_array() || row >= static_cast<int>(cells.size())) return {};
    return cells[static_cast<std::size_t>(row)].get<Strings>();
  }
  // Column 0 of the entries and the blank row.
  static Strings Captions(const Json& dialog) {
    Strings captions;
    // Row 0, the header, is left out, and the blank row at the end is kept, so a list of two
    // entries reads as {"One", "Two", ""}. If the row count and the cells disagree, at() throws
    // instead of reading from an empty list.
    for (int row = 1; row < RowCount(dialog); ++row) captions.push_back(Row(dialog, row).at(0));
    return captions;
  }
  // The edit area in the grid's form: caption, directory and "Yes"/"No" per check box.
  static Strings EditArea(const Json& dialog) {
    // Gives the six fields in the order of the grid's columns, so the result can be compared
    // directly with Row(). For the blank row the two differ: its cells are empty while the boxes
    // stand at "Yes".
    Strings area = {Text(dialog, "CaptionEBX"), Text(dialog, "DirEBX")};
    for (const char* box : {"DprXBX", "DpkXBX", "PasXBX", "DirXBX"}) {
      area.push_back(Flag(dialog, box, "checked") ? "Yes" : "No");
    }
    return area;
  }

  // The values of a reg-list object as "name=data".
  static Strings Values(const Json& regList) {
    Strings values;
    for (const Json& value : regList["values"]) {
      // Text is taken as it is and other data as JSON, so a number 5 under Caption3 becomes
      // "Caption3=5". The value's type is lost here; the test about values that are not text
      // builds its own list for that reason. The order is that of the listing, which the checks
      // rely on.
      values.push_back(
          value["name"].get<std::string>() + "=" +
          (value["data"].is_string() ? value["data"].get<std::string>() : value["data"].dump()));
    }
    return values;
  }
  // The settings as the last "reg list" of the settings key printed them.
  static Strings StoredValues(const HostRun& run) {
    // Takes the last listing, so a script may print the key earlier as well. A listing that is
    // missing altogether is a failure of its own and not an empty list, which is a valid result.
    const std::vector<Json> lists = run.OfType("reg-list");
    if (lists.empty()) {
      ADD_FAILURE() << "no reg-list printed; errors: " << run.errors;
      return {};
    }
    return Values(lists.back());
  }

  // One field of every object of a type, in order.
  template <typename T>
  static std::vector<T> Fields(const HostRun& run, const std::string& type,
                               const std::string& field) {
    std::vector<T> values;
    // The objects keep the order in which the host printed them. The field must exist in each of
    // them and have the type asked for.
    for (const Json& object : run.OfType(type)) values.push_back(object[field].get<T>());
    return values;
  }
  static std::vector<int> ModalResults(const HostRun& run) {
    // One number for each form that closed: 1 after OK and 2 after Cancel, "close" or Escape. A
    // dialog that stayed open adds nothing.
    return Fields<int>(run, "modal-close", "result");
  }
  static Strings MessageTexts(const HostRun& run) {
    return Fields<std::string>(run, "message-box", "text");
  }
  static std::vector<int> Cursors(const HostRun& run) {
    // -11 is the hourglass and 0 the default cursor, so a piece of work done under the hourglass
    // shows up as the pair -11, 0.
    return Fields<int>(run, "cursor", "cursor");
  }
  // The exit status alone is not enough: error objects are looked for too, and each one is
  // reported with its full content.
  static void ExpectNoErrors(const HostRun& run) {
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    for (const Json& error : run.OfType("error")) ADD_FAILURE() << error.dump();
  }

  std::string ReadDesktopFile(const std::string& name) const {
    return testsupport::ReadFile(tree.Path("desktop/" + name));
  }
};

// Starts with a blank because it follows the closing quote of the path in the message.
const std::string kMissingPath = " does not exist. Please specify a new path.";
// The question that OK asks when the edit area holds something that has not been put into the
// list. Its answers are yes, no and cancel.
const std::string kPendingQuestion =
    "The last item was not updated. Do you want to save your last changes?";

TEST_F(ConfigHostTest, OpensOnTheListFaceWithTheAboutTextsPreparedAndCancelWritesNothing) {
  // An empty hive and no edits: "close" ends the dialog the way Cancel does, and the listing
  // afterwards shows whether something was written.
  const HostRun run = Session({}, {"dialog", "close", kListSettings});
  ExpectNoErrors(run);
  const Json open = run.One("modal-open");
  EXPECT_EQ(open["form"], "ConfigAboutFRM");
  EXPECT_EQ(open["caption"], "Configure QZ Expert");
  const Json dialog = run.One("dialog");
  EXPECT_EQ(dialog["caption"], "Configure QZ Expert");

  // The list face: the header and the blank row, which is selected and shown, idle.
  EXPECT_TRUE(Flag(dialog, "ListPNL", "visible"));
  EXPECT_FALSE(Flag(dialog, "AboutPNL", "visible"));
  EXPECT_TRUE(Flag(dialog, "ChangesLAB", "visible"));
  EXPECT_EQ(Text(dialog, "ChangesLAB"), "Note: Changes will take effect on pressing OK");
  const Json& grid = Control(dialog, "RegStrGrid");
  // Six columns: the caption, the directory and one for each of the four check boxes.
  EXPECT_EQ(grid["colCount"], 6);
  EXPECT_EQ(Row(dialog, 0),
            (Strings{"SubMenu Caption", "Directory Path", "Dpr", "Dpk", "Pas", "Dir"}));
  // Two rows are the header and the blank row, so this is the smallest grid the dialog shows.
  EXPECT_EQ(RowCount(dialog), 2);
  EXPECT_EQ(SelectedRow(dialog), 1);
  // The boxes start checked for the blank row, so a new entry shows all four kinds of file unless
  // the user says otherwise.
  EXPECT_EQ(EditArea(dialog), (Strings{"", "", "Yes", "Yes", "Yes", "Yes"}));
  EXPECT_EQ(State(dialog), "idle");
  const Json& parentMenu = Control(dialog, "ParentMenuCBX");
  // Without a stored value the second choice, index 1, is selected.
  EXPECT_EQ(parentMenu["items"], Json(Strings{"QZ E&xpert", "Delphi File Menu"}));
  EXPECT_EQ(parentMenu["itemIndex"], 1);
  EXPECT_EQ(parentMenu["text"], "Delphi File Menu");
  EXPECT_TRUE(Flag(dialog, "OKBtn", "default"));
  EXPECT_TRUE(Flag(dialog, "CancelBtn", "cancel"));
  EXPECT_EQ(Text(dialog, "OKBtn"), "OK");
  EXPECT_EQ(Text(dialog, "CancelBtn"), "Cancel");
  EXPECT_EQ(Text(dialog, "AboutBtn"), "&About");
  EXPECT_TRUE(Control(dialog, "ProgramIcon1")["popupMenu"].is_null());

  // The About face's texts, prepared while hidden.
  EXPECT_EQ(Text(dialog, "ProductNameLAB"), "QZ Expert Extensions for Delphi 4");
  EXPECT_EQ(Text(dialog, "Version"), "Version 1.02.0");
  EXPECT_EQ(Text(dialog, "AvailableLAB"), "A Delphi 3 version of this expert is also available.");
  // The line breaks are "\n\r" here, in that order, and the check is exact about them.
  EXPECT_EQ(Text(dialog, "ContactLBL"),
            "For bug reports, suggestions or comments please contact : \n\r\t"
            "qz-expert@example.org\n\ror visit\n\r\thttps://qz-expert.example.org/");
  EXPECT_FALSE(Flag(dialog, "KTVLabel", "visible"));

  // Cancel: closed with mrCancel, nothing saved (the key holds no value) and nothing rebuilt
  // (no hourglass).
  EXPECT_EQ(ModalResults(run), (std::vector<int>{2}));
  // An empty listing, not a missing one: StoredValues would have failed the test if the key had
  // not been listed.
  EXPECT_TRUE(StoredValues(run).empty());
  EXPECT_TRUE(Cursors(run).empty());
}

TEST_F(ConfigHostTest, TheControlsStandWhereTheDesignPutsThemAndTabVisitsThemInOrder) {
  Strings actions = {"dialog"};
  // There are 14 tab stops, the parent menu box included. The 14th Tab comes back to that box and
  // the 15th goes on to the grid, which shows that the order wraps round.
  for (int i = 0; i < 15; ++i) actions.insert(actions.end(), {"key tab", "dialog"});
  actions.push_back("close");
  const HostRun run = Session({}, actions);
  ExpectNoErrors(run);
  const std::vector<Json> d = Dialogs(run);
  // Stops the test here if the count is wrong, since the checks below index into the list: the
  // dialog as it opened, then one for each of the 15 Tabs.
  ASSERT_EQ(d.size(), 16u);

  // Bounds are relative to the parent named in the row: DprXBX at 8,18 lies inside GroupBox1,
  // which itself stands at 36,348 in ListPNL. An empty text is a check too, that the control has
  // no caption, whereas null skips the check.
  const struct {
    const char* name;
    const char* parent;
    int left, top, width, height;
    const char* text;  // null: set at run time, or none
  } layout[] = {
      {"ListPNL", "ConfigAboutFRM", 2, 2, 557, 407, ""},
      {"AboutPNL", "ConfigAboutFRM", 2, 2, 557, 407, nullptr},
      {"ChangesLAB", "ConfigAboutFRM", 140, 416, 268, 16,
       "Note: Changes will take effect on pressing OK"},
      {"OKBtn", "ConfigAboutFRM", 120, 438, 92, 30, "OK"},
      {"CancelBtn", "ConfigAboutFRM", 231, 438, 92, 30, "Cancel"},
      {"AboutBtn", "ConfigAboutFRM", 342, 438, 92, 30, "&About"},
      {"ProgramIcon1", "ListPNL", 10, 10, 80, 70, nullptr},
      {"Label3", "ListPNL", 92, 33, 75, 16, "Parent Menu"},
      {"ParentMenuCBX", "ListPNL", 192, 29, 223, 24, nullptr},
      {"Label2", "ListPNL", 92, 59, 401, 16,
       "(select a parent menu or type the caption of a parent menu to create)"},
      {"RegStrGrid", "ListPNL", 36, 96, 427, 169, nullptr},
      {"UpBTN", "ListPNL", 6, 154, 25, 25, ""},
      {"DownBTN", "ListPNL", 6, 188, 25, 25, ""},
      {"NewBTN", "ListPNL", 474, 120, 75, 25, "New"},
      {"UpdateBTN", "ListPNL", 474, 154, 75, 25, "Update"},
      {"UndoBTN", "ListPNL", 474, 188, 75, 25, "Undo"},
      {"DeleteBTN", "ListPNL", 474, 222, 75, 25, "Delete"},
      {"Label4", "ListPNL", 36, 280, 108, 16, "&Sub-menu caption"},
      {"CaptionEBX", "ListPNL", 174, 276, 289, 24, nullptr},
      {"Label1", "ListPNL", 36, 316, 122, 16, "&Directory path to use"},
      {"DirEBX", "ListPNL", 174, 312, 289, 24, nullptr},
      {"BrowsePBT", "ListPNL", 472, 312, 75, 25, "&Browse..."},
      {"GroupBox1", "ListPNL", 36, 348, 427, 49, "Show..."},
      {"DprXBX", "GroupBox1", 8, 18, 97, 17, "DPR files"},
      {"DpkXBX", "GroupBox1", 108, 18, 97, 17, "DPK files"},
      {"PasXBX", "GroupBox1", 208, 18, 97, 17, "PAS files"},
      {"DirXBX", "GroupBox1", 308, 18, 112, 17, "Sub directories"},
      {"ProgramIcon2", "AboutPNL", 10, 10, 80, 70, nullptr},
      {"ProductNameLAB", "AboutPNL", 102, 38, 355, 16, nullptr},
      {"Version", "AboutPNL", 102, 61, 355, 16, nullptr},
      {"Copyright", "AboutPNL", 10, 104, 215, 16, nullptr},
      {"ContactLBL", "AboutPNL", 10, 252, 507, 79, nullptr},
      {"KTVLabel", "AboutPNL", 10, 360, 405, 16, nullptr},
      {"AvailableLAB", "AboutPNL", 10, 384, 356, 16, nullptr},
  };
  for (const auto& c : layout) {
    // Layout and texts are read from the first dialog, before a key is pressed.
    const Json& control = Control(d[0], c.name);
    EXPECT_EQ(control["parent"], c.parent) << c.name;
    EXPECT_EQ(
        (std::vector<int>{control["left"], control["top"], control["width"], control["height"]}),
        (std::vector<int>{c.left, c.top, c.width, c.height}))
        << c.name;
    if (c.text != nullptr) {
      EXPECT_EQ(Text(d[0], c.name), c.text) << c.name;
    }
  }
  // The labels with an access key name the edit box that the key leads to; the About test uses
  // this with Alt+S.
  EXPECT_EQ(Control(d[0], "Label4")["focusControl"], "CaptionEBX");
  EXPECT_EQ(Control(d[0], "Label1")["focusControl"], "DirEBX");
  EXPECT_EQ(Control(d[0], "ParentMenuCBX")["hint"],
            "select a parent menu or type the caption of a parent menu to create");
  EXPECT_EQ(Control(d[0], "DebugPopup")["items"][0]["caption"], "Create List of Delphi menu items");
  // The pictures: the logo twice, the glyphs with a normal and a disabled image each.
  const Json logo = {{"width", 80}, {"height", 70}, {"bitsPerPixel", 4}};
  EXPECT_EQ(Control(d[0], "ProgramIcon1")["picture"], logo);
  EXPECT_EQ(Control(d[0], "ProgramIcon2")["picture"], logo);
  // The width covers both images side by side: 36 by 18 holds two of 18 by 18, and the arrow's 32
  // by 16 two of 16 by 16.
  const Json tick = {{"width", 36}, {"height", 18}, {"bitsPerPixel", 4}, {"numGlyphs", 2}};
  const Json arrow = {{"width", 32}, {"height", 16}, {"bitsPerPixel", 4}, {"numGlyphs", 2}};
  EXPECT_EQ(Control(d[0], "OKBtn")["glyph"], tick);
  EXPECT_EQ(Control(d[0], "UpBTN")["glyph"], arrow);
  EXPECT_EQ(Control(d[0], "DownBTN")["glyph"], arrow);

  // The dialog opens on its first control in tab order; Tab goes by tab order within each
  // parent; the arrows have no tab stop, and Update and Undo are disabled in the idle state.
  EXPECT_EQ(d[0]["focus"], "ParentMenuCBX");
  Strings visited;
  // Starts at 1, because d[0] shows the focus before the first Tab.
  for (std::size_t i = 1; i < d.size(); ++i) visited.push_back(d[i]["focus"].get<std::string>());
  EXPECT_EQ(visited, (Strings{"RegStrGrid", "NewBTN", "DeleteBTN", "CaptionEBX", "DirEBX",
                              "BrowsePBT", "DprXBX", "DpkXBX", "PasXBX", "DirXBX", "OKBtn",
                              "CancelBtn", "AboutBtn", "ParentMenuCBX", "RegStrGrid"}));
}

TEST_F(ConfigHostTest, LoadsTheEntriesUpToTheFirstGapAndSavesFourDigitFileTypes) {
  // There is no directory "e": entry 5 is the gap, and nothing is stored for it.
  for (const char* dir : {"a", "b", "c", "d", "f"}) tree.Dir(dir);
  // The digits of FileTypes stand for Dpr, Dpk, Pas and Dir in turn. "1" leaves three digits out,
  // which read as No; in "01x1" the x reads as No; the fifth digit of "11111" is ignored. Entry 4
  // has a directory alone, which is enough for it to be loaded.
  const Strings setup = Joined({
      EntryLines(1, tree.Path("a"), "A", "1"),
      EntryLines(2, tree.Path("b"), "B", "01x1"),
      EntryLines(3, tree.Path("c"), "C", "11111"),
      {Set("Directory4", tree.Path("d"))},         // no Caption4, no FileTypes4
      EntryLines(6, tree.Path("f"), "F", "1111"),  // after the gap at 5
      {Set("ParentMenu", "   ")},
  });
  const HostRun run = Session(setup, {"dialog", "click OKBtn", kListSettings});
  ExpectNoErrors(run);
  const Json dialog = run.One("dialog");
  // Six rows: the header, entries 1 to 4 and the blank row. Entry 6 is not among them, because
  // loading stops at the missing entry 5.
  ASSERT_EQ(RowCount(dialog), 6);
  EXPECT_EQ(Row(dialog, 1), (Strings{"A", tree.Path("a"), "Yes", "No", "No", "No"}));
  EXPECT_EQ(Row(dialog, 2), (Strings{"B", tree.Path("b"), "No", "Yes", "No", "Yes"}));
  EXPECT_EQ(Row(dialog, 3), (Strings{"C", tree.Path("c"), "Yes", "Yes", "Yes", "Yes"}));
  // A missing caption shows as empty and missing file types as four times No, unlike the blank
  // row, whose cells are all empty.
  EXPECT_EQ(Row(dialog, 4), (Strings{"", tree.Path("d"), "No", "No", "No", "No"}));
  EXPECT_EQ(Row(dialog, 5), (Strings{"", "", "", "", "", ""}));
  // Blanks only: the second choice.
  EXPECT_EQ(Control(dialog, "ParentMenuCBX")["itemIndex"], 1);

  // Row 1 is shown unchanged, so OK saves at once.
  EXPECT_TRUE(run.OfType("message-box").empty());
  EXPECT_EQ(ModalResults(run), (std::vector<int>{1}));
  // The order shows what the save touched. Entry 6 was never loaded and keeps its values and its
  // place at the front; ParentMenu is written where it stood, now empty; entries 1 to 4 were
  // deleted and written again behind it. File types come out as exactly four digits: "1" as 1000,
  // "01x1" as 0101 and the missing ones as 0000.
  EXPECT_EQ(StoredValues(run),
            (Strings{"Directory6=" + tree.Path("f"), "Caption6=F", "FileTypes6=1111",
                     "ParentMenu=", "Caption1=A", "Directory1=" + tree.Path("a"), "FileTypes1=1000",
                     "Caption2=B", "Directory2=" + tree.Path("b"), "FileTypes2=0101", "Caption3=C",
                     "Directory3=" + tree.Path("c"), "FileTypes3=1111",
                     "Caption4=", "Directory4=" + tree.Path("d"), "FileTypes4=0000"}));
}

TEST_F(ConfigHostTest, AnOldEntryBeyondAGapComesBackWhenTheListGrowsToMeetIt) {
  for (const char* dir : {"one", "two", "three", "four"}) tree.Dir(dir);
  // Number 3 is left out, so the dialog loads two entries and the fourth waits in the hive.
  const Strings setup =
      Joined({EntryLines(1, tree.Path("one"), "One"), EntryLines(2, tree.Path("two"), "Two"),
              EntryLines(4, tree.Path("four"), "Four", "0001")});
  // SessionIn opens the dialog for the first time; the kOpen in the actions opens it again after
  // the save, so the second "dialog" shows what a fresh load finds.
  const HostRun run = Session(setup, {"dialog", "click NewBTN", "type CaptionEBX Three",
                                      "type DirEBX " + Quote(tree.Path("three")), "click UpdateBTN",
                                      "click OKBtn", kOpen, "dialog", "close"});
  ExpectNoErrors(run);
  const std::vector<Json> dialogs = Dialogs(run);
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(Captions(dialogs[0]), (Strings{"One", "Two", ""}));
  // The new entry is saved as number 3 and closes the gap, so the next load runs on to the old
  // number 4, which the first save did not delete.
  EXPECT_EQ(Captions(dialogs[1]), (Strings{"One", "Two", "Three", "Four", ""}));
  // The file types "0001" are still those from before the save: the entry came back untouched.
  EXPECT_EQ(Row(dialogs[1], 4), (Strings{"Four", tree.Path("four"), "No", "No", "No", "Yes"}));
}

TEST_F(ConfigHostTest, TheEditingStatesFollowTheButtonsTheUserPresses) {
  tree.Dir("one");
  tree.Dir("two");
  const std::string one = tree.Path("one");
  const std::string two = tree.Path("two");
  // The two entries have opposite file types, so a check box left over from the other row would
  // show.
  const Strings setup =
      Joined({EntryLines(1, one, "One", "1010"), EntryLines(2, two, "Two", "0101")});
  const Strings row1 = {"One", one, "Yes", "No", "Yes", "No"};
  const Strings row2 = {"Two", two, "No", "Yes", "No", "Yes"};
  // The edit area for the blank row; its cells in the grid are empty, but the boxes are checked.
  const Strings blank = {"", "", "Yes", "Yes", "Yes", "Yes"};
  // What the dialog must look like after one action. Each step prints one dialog, so step i
  // belongs to dialog i.
  struct Step {
    std::string action;  // "" for the dialog as it opened
    std::string state;
    int selectedRow;
    Strings editArea;
  };
  // Row 3 is the blank row behind the two entries. The steps build on each other: a step added or
  // moved changes the starting point of those after it.
  const Step steps[] = {
      {"", "idle", 1, row1},
      {"type CaptionEBX X", "editing", 1, {"X", one, "Yes", "No", "Yes", "No"}},
      {"type CaptionEBX One", "editing", 1, row1},  // typed back: still editing
      {"click UndoBTN", "idle", 1, row1},
      {"click NewBTN", "new", 3, blank},
      {"select RegStrGrid 1", "new", 3, blank},  // refused: the grid is disabled
      {"click DprXBX", "new edited", 3, {"", "", "No", "Yes", "Yes", "Yes"}},
      {"click NewBTN", "new edited", 3, {"", "", "No", "Yes", "Yes", "Yes"}},  // refused
      {"click UndoBTN", "idle", 3, blank},  // the blank row shown again
      {"select RegStrGrid 2", "idle", 2, row2},
      {"type DirEBX /elsewhere", "editing", 2, {"Two", "/elsewhere", "No", "Yes", "No", "Yes"}},
      {"select RegStrGrid 2", "idle", 2, row2},  // the same row again: the edits are dropped
      {"click DirXBX", "editing", 2, {"Two", two, "No", "Yes", "No", "No"}},
      {"select RegStrGrid 1", "idle", 1, row1},
  };
  Strings actions;
  for (const Step& step : steps) {
    // The first step has no action, so it adds just the "dialog" line and shows the dialog as it
    // opened.
    if (!step.action.empty()) actions.push_back(step.action);
    actions.push_back("dialog");
  }
  actions.insert(actions.end(), {"close", kListSettings});
  const HostRun run = Session(setup, actions);
  ExpectNoErrors(run);
  const std::vector<Json> d = Dialogs(run);
  // Steps and dialogs are matched by index, so the loop must not start when the counts differ.
  ASSERT_EQ(d.size(), std::size(steps));
  for (std::size_t i = 0; i < d.size(); ++i) {
    SCOPED_TRACE(steps[i].action.empty() ? "opened" : steps[i].action);
    // Row count and both entries are checked after each step as well, because typing alone must
    // not reach the grid before Update is pressed.
    EXPECT_EQ(State(d[i]), steps[i].state);
    EXPECT_EQ(SelectedRow(d[i]), steps[i].selectedRow);
    EXPECT_EQ(EditArea(d[i]), steps[i].editArea);
    // The grid is only read: the rows stay as loaded.
    EXPECT_EQ(RowCount(d[i]), 4);
    EXPECT_EQ(Row(d[i], 1), row1);
    EXPECT_EQ(Row(d[i], 2), row2);
  }
  // Index 4 is the step that clicks New from the idle state.
  EXPECT_EQ(d[4]["focus"], "CaptionEBX");  // New gives the caption box the focus

  // A disabled control takes no action, and that is no error.
  int refused = 0;
  // Adds one for an action that reports "done" as false; an action without that field counts as
  // done. The two expected are selecting a row while the grid is disabled and clicking New when it
  // is already pressed.
  for (const Json& action : run.OfType("action")) refused += action.value("done", true) ? 0 : 1;
  EXPECT_EQ(refused, 2);
  // Cancel: the two entries as they were.
  EXPECT_EQ(StoredValues(run), (Strings{"Directory1=" + one, "Caption1=One", "FileTypes1=1010",
                                        "Directory2=" + two, "Caption2=Two", "FileTypes2=0101"}));
}

TEST_F(ConfigHostTest, UpdateCommitsTheEditAreaOrRefusesADirectoryThatDoesNotExist) {
  tree.Dir("one");
  tree.Dir("renamed");
  tree.Dir("new");
  // This path is never created, which is what makes Update refuse it.
  const std::string missing = tree.Path("no such dir");
  // One entry, so row 1 is that entry and row 2 the blank row. The numbers beside the "dialog"
  // lines are the indexes used below.
  const HostRun run = Session(EntryLines(1, tree.Path("one"), "One"),
                              {
                                  "type CaptionEBX Renamed",
                                  "type DirEBX " + Quote(tree.Path("renamed")),
                                  "click PasXBX",
                                  "click UpdateBTN",
                                  "dialog",  // 0 row 1 replaced
                                  "select RegStrGrid 2",
                                  "type CaptionEBX ''",
                                  "type DirEBX " + Quote(missing),
                                  "click UpdateBTN",
                                  "answer ok",
                                  "dialog",  // 1 refused: nothing changed
                                  "type DirEBX " + Quote(tree.Path("new")),
                                  "click UpdateBTN",
                                  "dialog",  // 2 the blank row became entry 2
                                  "click OKBtn",
                                  kListSettings,
                              });
  ExpectNoErrors(run);
  const std::vector<Json> d = Dialogs(run);
  ASSERT_EQ(d.size(), 3u);
  // Still the header, one entry and the blank row: updating an existing row adds none.
  EXPECT_EQ(RowCount(d[0]), 3);
  // The entry started with all four file types, and the click on PasXBX turned the third off.
  EXPECT_EQ(Row(d[0], 1), (Strings{"Renamed", tree.Path("renamed"), "Yes", "Yes", "No", "Yes"}));
  EXPECT_EQ(State(d[0]), "idle");
  EXPECT_EQ(SelectedRow(d[0]), 1);

  // One() takes the single message box of the run.
  const Json box = run.One("message-box");
  EXPECT_EQ(box["kind"], "error");
  EXPECT_EQ(box["buttons"], Json(Strings{"ok"}));
  // The message quotes the path as it was typed.
  EXPECT_EQ(box["text"], "Path \"" + missing + "\"" + kMissingPath);
  EXPECT_EQ(RowCount(d[1]), 3);
  EXPECT_EQ(Row(d[1], 2), (Strings{"", "", "", "", "", ""}));
  // The refused edits stay in the edit area, and the focus moves to the directory so that the user
  // can correct it. The script does just that next, without typing the caption again.
  EXPECT_EQ(State(d[1]), "editing");
  EXPECT_EQ(d[1]["focus"], "DirEBX");

  // An empty caption is accepted; a new blank row follows and the selection stays.
  EXPECT_EQ(RowCount(d[2]), 4);
  EXPECT_EQ(SelectedRow(d[2]), 2);
  EXPECT_EQ(Row(d[2], 2), (Strings{"", tree.Path("new"), "Yes", "Yes", "Yes", "Yes"}));
  EXPECT_EQ(Row(d[2], 3), (Strings{"", "", "", "", "", ""}));
  EXPECT_EQ(State(d[2]), "idle");

  // Row 2 is selected and unchanged: OK saves without a question.
  EXPECT_EQ(run.OfType("message-box").size(), 1u);
  // Saved: the old entry deleted, the rows written in order, ParentMenu (new) last.
  EXPECT_EQ(
      StoredValues(run),
      (Strings{"Caption1=Renamed", "Directory1=" + tree.Path("renamed"), "FileTypes1=1101",
               "Caption2=", "Directory2=" + tree.Path("new"), "FileTypes2=1111", "ParentMenu="}));
}

TEST_F(ConfigHostTest, DeleteRemovesTheSelectedEntryButNeverTheBlankRow) {
  // Three entries in rows 1 to 3 and the blank row in row 4. The script deletes at the blank row,
  // at the front, at the end and at last the one entry left.
  const HostRun run = Session(EntriesABC(), {
                                                "select RegStrGrid 4",
                                                "click DeleteBTN",
                                                "dialog",  // 0 the blank row stays
                                                "select RegStrGrid 1",
                                                "click DeleteBTN",
                                                "dialog",  // 1 row 1 now holds B
                                                "select RegStrGrid 2",
                                                "click DeleteBTN",
                                                "dialog",  // 2 the last entry went: the blank row
                                                "select RegStrGrid 1",
                                                "click DeleteBTN",
                                                "dialog",  // 3 only the header and the blank row
                                                "click OKBtn",
                                                "answer no",
                                                kListSettings,
                                            });
  ExpectNoErrors(run);
  const std::vector<Json> d = Dialogs(run);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(Captions(d[0]), (Strings{"A", "B", "C", ""}));
  EXPECT_EQ(SelectedRow(d[0]), 4);
  // After the first entry has gone the selection stays on row 1, which now holds B.
  EXPECT_EQ(Captions(d[1]), (Strings{"B", "C", ""}));
  EXPECT_EQ(SelectedRow(d[1]), 1);
  // The edit area must follow the row that moved up; otherwise an Update would write the deleted
  // entry's texts over B.
  EXPECT_EQ(EditArea(d[1]), Row(d[1], 1));
  EXPECT_EQ(Captions(d[2]), (Strings{"B", ""}));
  // Row 2 held C, the last entry, so the blank row moves up into the selected place and the edit
  // area turns to its defaults.
  EXPECT_EQ(SelectedRow(d[2]), 2);
  EXPECT_EQ(EditArea(d[2]), (Strings{"", "", "Yes", "Yes", "Yes", "Yes"}));
  EXPECT_EQ(Captions(d[3]), (Strings{""}));
  EXPECT_EQ(SelectedRow(d[3]), 1);
  for (const Json& dialog : d) EXPECT_EQ(State(dialog), "idle");

  // The blank row is selected, so OK asks; No saves the empty list.
  EXPECT_EQ(MessageTexts(run), (Strings{kPendingQuestion}));
  EXPECT_EQ(ModalResults(run), (std::vector<int>{1}));
  // None of the three entries is left behind in the hive, and ParentMenu is written even for an
  // empty list.
  EXPECT_EQ(StoredValues(run), (Strings{"ParentMenu="}));
}

TEST_F(ConfigHostTest, UpAndDownSwapEntriesWithinTheListAndLeaveTheEditAreaAlone) {
  // Covers the four places where a move does nothing: Up on the first entry, Down on the last
  // entry, Up on the blank row and both arrows in the New state.
  const HostRun run = Session(EntriesABC(), {
                                                "click UpBTN",  // row 1: nothing
                                                "dialog",       // 0
                                                "click DownBTN",
                                                "dialog",  // 1 B A C, on row 2
                                                "select RegStrGrid 3",
                                                "click DownBTN",  // the last entry: nothing
                                                "select RegStrGrid 4",
                                                "click UpBTN",  // the blank row: nothing
                                                "dialog",       // 2
                                                "select RegStrGrid 2",
                                                "type CaptionEBX Edited",
                                                "click UpBTN",
                                                "dialog",  // 3 A moved up with the edits pending
                                                "click UpdateBTN",
                                                "click NewBTN",
                                                "click UpBTN",
                                                "click DownBTN",
                                                "dialog",  // 4 the New state: nothing moves
                                                "close",
                                            });
  ExpectNoErrors(run);
  const std::vector<Json> d = Dialogs(run);
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(Captions(d[0]), (Strings{"A", "B", "C", ""}));
  EXPECT_EQ(SelectedRow(d[0]), 1);
  // A and B have changed places and the selection went along with A to row 2, so pressing Down
  // again would carry the same entry further.
  EXPECT_EQ(Captions(d[1]), (Strings{"B", "A", "C", ""}));
  EXPECT_EQ(SelectedRow(d[1]), 2);
  EXPECT_EQ(EditArea(d[1]), Row(d[1], 2));  // the moved row is still the one shown
  EXPECT_EQ(Captions(d[2]), (Strings{"B", "A", "C", ""}));
  EXPECT_EQ(SelectedRow(d[2]), 4);
  // From B, A, C the entry A in row 2 moves up and gives A, B, C. The pending text "Edited" is not
  // in the grid yet.
  EXPECT_EQ(Captions(d[3]), (Strings{"A", "B", "C", ""}));
  EXPECT_EQ(SelectedRow(d[3]), 1);
  EXPECT_EQ(State(d[3]), "editing");
  EXPECT_EQ(Text(d[3], "CaptionEBX"), "Edited");
  // The later Update writes to the selected row 1, where A went, and not to row 2, where the
  // typing began.
  EXPECT_EQ(Captions(d[4]), (Strings{"Edited", "B", "C", ""}));
  // New selects the blank row, which is row 4 behind three entries.
  EXPECT_EQ(SelectedRow(d[4]), 4);
  EXPECT_EQ(State(d[4]), "new");
}

// OK with something uncommitted in the edit area, and each answer to its question. A save
// rewrites the values (deleted and written again, so they move behind ParentMenu's place in
// the registry's order); a dialog that stays open leaves them as they were set.
TEST_F(ConfigHostTest, OkAsksAboutUncommittedEditsAndFollowsTheAnswer) {
  tree.Dir("one");
  tree.Dir("other");
  const std::string one = tree.Path("one");
  const auto saved = [](const std::string& caption, const std::string& directory,
                        const std::string& fileTypes) {
    // The order of a fresh save: caption, directory and file types, then ParentMenu, which was not
    // there before and so comes last.
    return Strings{"Caption1=" + caption, "Directory1=" + directory, "FileTypes1=" + fileTypes,
                   "ParentMenu="};
  };
  // The order in which EntryLines set the values; it proves that no save took place, since a save
  // would put the caption first and add ParentMenu.
  const Strings unchanged = {"Directory1=" + one, "Caption1=One", "FileTypes1=1111"};
  // One way of leaving something in the edit area, the answers given, and what must follow.
  struct Case {
    const char* name;
    Strings actions;  // after opening, before OK
    Strings answers;  // the lines after OK
    bool asked;       // the question came
    bool closed;      // else still open, and closed with "close" afterwards
    Strings stored;
  };
  // The question depends on the contents and not on whether something was typed: a text typed back
  // to its old value is not asked about, although the dialog still counts as being edited. A
  // directory that differs in letter case alone does count as changed. After New the question
  // comes even when nothing was typed. A Yes commits as Update does, so it can fail on a missing
  // directory and leave the dialog open.
  const Case cases[] = {
      {"nothing changed", {}, {}, false, true, saved("One", one, "1111")},
      {"typed and typed back",
       {"type CaptionEBX Onex", "type CaptionEBX One"},
       {},
       false,
       true,
       saved("One", one, "1111")},
      {"Cancel", {"type CaptionEBX Two"}, {"answer cancel"}, true, false, unchanged},
      {"Yes", {"type CaptionEBX Two"}, {"answer yes"}, true, true, saved("Two", one, "1111")},
      {"No", {"type CaptionEBX Two"}, {"answer no"}, true, true, saved("One", one, "1111")},
      {"Yes, a directory that does not exist",
       {"type DirEBX " + Quote(tree.Path("gone"))},
       {"answer yes", "answer ok"},
       true,
       false,
       unchanged},
      {"only the letter case of the directory",
       {"type DirEBX " + Quote(tree.Path("ONE"))},
       {"answer cancel"},
       true,
       false,
       unchanged},
      {"a flag", {"click DprXBX"}, {"answer yes"}, true, true, saved("One", one, "0111")},
      {"New, nothing typed",
       {"click NewBTN"},
       {"answer no"},
       true,
       true,
       saved("One", one, "1111")},
      {"a folder chosen with Browse...",
       {"click BrowsePBT", "browse select " + Quote(tree.Path("other")), "browse ok"},
       {"answer yes"},
       true,
       true,
       saved("One", tree.Path("other"), "1111")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strings actions = c.actions;
    actions.push_back("click OKBtn");
    actions.insert(actions.end(), c.answers.begin(), c.answers.end());
    // A dialog that refused to close is printed, to show that it is still open, and then cancelled
    // so that the script can end.
    if (!c.closed) actions.insert(actions.end(), {"dialog", "close"});
    actions.push_back(kListSettings);
    hosttest::HostFixture fresh;
    // The hive is new for each case, while the directories are those of the test's own tree, so
    // the paths made above stay valid.
    const HostRun run = SessionIn(fresh, EntryLines(1, one, "One", "1111"), actions);
    ExpectNoErrors(run);
    const Strings texts = MessageTexts(run);
    // Looks at the first message alone, because the case with the missing directory goes on to
    // show a second one about the path.
    EXPECT_EQ(!texts.empty() && texts[0] == kPendingQuestion, c.asked) << Json(texts).dump();
    // Just one form closes in each case: with 1 through OK, or with 2 through the "close" added
    // above.
    EXPECT_EQ(ModalResults(run), (std::vector<int>{c.closed ? 1 : 2}));
    if (!c.closed) {
      EXPECT_EQ(run.One("dialog")["modalResult"], 0);
    }
    EXPECT_EQ(StoredValues(run), c.stored);
  }
}

// Values stored by hand with other types than text: the dialog shows them as empty texts, and
// OK names them and replaces them only when the user agrees. Any other answer, and the
// dialog's own Cancel, keep every value as it was, type included.
TEST_F(ConfigHostTest, ValuesThatAreNotTextAreReplacedOnlyWhenTheUserAgrees) {
  for (const char* name : {"one", "two", "three"}) tree.Dir(name);
  const std::string key(qz::kRegistryKey);
  // Entry 2 has a binary directory, entry 3 a number as caption and as file types. Both entries
  // still load, although the directory of entry 2 cannot be read as text.
  const Strings setup = Joined(
      {EntryLines(1, tree.Path("one"), "One"),
       {RegSetLine(key, "Directory2", "0a0b", "binary"), Set("Caption2", "Two"),
        Set("FileTypes2", "1111"), Set("Directory3", tree.Path("three")),
        RegSetLine(key, "Caption3", "5", "dword"), RegSetLine(key, "FileTypes3", "0", "dword")}});
  // Every value as "name type data".
  const auto typedValues = [](const HostRun& run) {
    // The type is part of each text, so a value that kept its data but changed its type would be
    // noticed; StoredValues would hide that.
    Strings values;
    const std::vector<Json> lists = run.OfType("reg-list");
    if (lists.empty()) return values;
    for (const Json& value : lists.back()["values"]) {
      values.push_back(
          value["name"].get<std::string>() + " " + value["type"].get<std::string>() + " " +
          (value["data"].is_string() ? value["data"].get<std::string>() : value["data"].dump()));
    }
    return values;
  };
  // The order and the types of the setup lines: nothing was written.
  const Strings kept = {"Directory1 REG_SZ " + tree.Path("one"),
                        "Caption1 REG_SZ One",
                        "FileTypes1 REG_SZ 1111",
                        "Directory2 REG_BINARY 0a0b",
                        "Caption2 REG_SZ Two",
                        "FileTypes2 REG_SZ 1111",
                        "Directory3 REG_SZ " + tree.Path("three"),
                        "Caption3 REG_DWORD 5",
                        "FileTypes3 REG_DWORD 0"};
  // After a save all the values are text. The three that could not be read become what the dialog
  // showed for them: an empty directory, an empty caption and "0000" for the file types.
  const Strings replaced = {"Caption1 REG_SZ One",    "Directory1 REG_SZ " + tree.Path("one"),
                            "FileTypes1 REG_SZ 1111", "Caption2 REG_SZ Two",
                            "Directory2 REG_SZ ",     "FileTypes2 REG_SZ 1111",
                            "Caption3 REG_SZ ",       "Directory3 REG_SZ " + tree.Path("three"),
                            "FileTypes3 REG_SZ 0000", "ParentMenu REG_SZ "};
  // The unreadable values are named in the order of their entries, each with its type, so the user
  // can see what a Yes would destroy.
  const std::string question =
      "Some settings could not be read, because they are not text: Directory2 (REG_BINARY), "
      "Caption3 (REG_DWORD), FileTypes3 (REG_DWORD). Saving will replace them. Do you want to "
      "replace them?";
  struct Case {
    const char* name;
    Strings actions;
    bool asked;
    int modalResult;
    // A reference to one of the two lists above, which outlive the table.
    const Strings& stored;
  };
  // Here a No keeps the dialog open and writes nothing, unlike the No to the question about
  // uncommitted edits, which saves the list without them.
  const Case cases[] = {
      {"Yes", {"click OKBtn", "answer yes"}, true, 1, replaced},
      {"No", {"click OKBtn", "answer no", "dialog", "close"}, true, 2, kept},
      {"Cancel", {"click OKBtn", "answer cancel", "dialog", "close"}, true, 2, kept},
      {"the dialog's Cancel", {"dialog", "close"}, false, 2, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first "dialog" line shows the dialog as it opened. Cases that stay open add another, so
    // front() is the opening state and back() the latest; for a Yes the two are the same.
    Strings actions = {"dialog"};
    actions.insert(actions.end(), c.actions.begin(), c.actions.end());
    actions.push_back(kListSettings);
    hosttest::HostFixture fresh;
    const HostRun run = SessionIn(fresh, setup, actions);
    ExpectNoErrors(run);
    const std::vector<Json> dialogs = Dialogs(run);
    ASSERT_FALSE(dialogs.empty());
    // They show as empty texts: Directory2 is an entry without a path.
    EXPECT_EQ(Captions(dialogs.front()), (Strings{"One", "Two", "", ""}));
    // In these cases the selected row is unchanged, so the question about the types is the only
    // box that may appear.
    EXPECT_EQ(MessageTexts(run), c.asked ? Strings{question} : Strings{});
    EXPECT_EQ(dialogs.back()["modalResult"], 0);  // still open after a No or Cancel answer
    EXPECT_EQ(ModalResults(run), (std::vector<int>{c.modalResult}));
    EXPECT_EQ(typedValues(run), c.stored);
  }
}

TEST_F(ConfigHostTest, AnEmptyListAsksAtOnceAndNoSavesTheEmptyList) {
  // The blank row is selected, so OK asks at once. Yes tries to commit an entry without a
  // directory and is refused with the path message; after that a second OK with No saves.
  const HostRun run =
      Session({Set("ParentMenu", "Mine")}, {"click OKBtn", "answer yes", "answer ok", "dialog",
                                            "click OKBtn", "answer no", kListSettings});
  ExpectNoErrors(run);
  // Three boxes in turn: the question, the refusal that names an empty path, and the question
  // again.
  EXPECT_EQ(MessageTexts(run),
            (Strings{kPendingQuestion, "Path \"\"" + kMissingPath, kPendingQuestion}));
  EXPECT_EQ(run.One("dialog")["modalResult"], 0);
  // One result for two presses of OK: the first did not close the dialog.
  EXPECT_EQ(ModalResults(run), (std::vector<int>{1}));
  // The stored non-blank ParentMenu was shown as the box's text and is saved back unchanged.
  EXPECT_EQ(StoredValues(run), (Strings{"ParentMenu=Mine"}));
}

TEST_F(ConfigHostTest, TheParentMenuBoxShowsTheStoredChoiceAndSavesWhatTheUserPicksOrTypes) {
  // The box as it opens and the value that OK writes. itemIndex and text describe the state before
  // the actions, because "dialog" runs first.
  struct Case {
    const char* name;
    const char* stored;  // null: no ParentMenu value
    Strings actions;
    int itemIndex;  // shown when the dialog opens
    std::string text;
    std::string written;
  };
  // Index 1 is the second choice, which is stored as an empty text; missing, empty and blank
  // values all lead to it. Other texts show with index -1, even one that equals the first choice,
  // and are kept with their outer blanks. Picking the first choice stores its caption, and
  // emptying the box has the same effect as picking the second.
  const Case cases[] = {
      {"missing", nullptr, {}, 1, "Delphi File Menu", ""},
      {"empty", "", {}, 1, "Delphi File Menu", ""},
      {"blanks only", " \t ", {}, 1, "Delphi File Menu", ""},
      {"a caption", " My Menu ", {}, -1, " My Menu ", " My Menu "},
      {"the first choice's text", "QZ E&xpert", {}, -1, "QZ E&xpert", "QZ E&xpert"},
      {"first choice picked",
       nullptr,
       {"select ParentMenuCBX 0"},
       1,
       "Delphi File Menu",
       "QZ E&xpert"},
      {"second choice picked", "Mine", {"select ParentMenuCBX 1"}, -1, "Mine", ""},
      {"typed", nullptr, {"type ParentMenuCBX ' Typed '"}, 1, "Delphi File Menu", " Typed "},
      {"typed away", "Mine", {"type ParentMenuCBX ''"}, -1, "Mine", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strings setup;
    // Null sets nothing at all, which is a different start from a value that is there but empty.
    if (c.stored != nullptr) setup.push_back(Set("ParentMenu", c.stored));
    Strings actions = {"dialog"};
    actions.insert(actions.end(), c.actions.begin(), c.actions.end());
    actions.push_back("click OKBtn");
    actions.push_back("answer no");  // the empty list's blank row
    actions.push_back(kListSettings);
    hosttest::HostFixture fresh;
    const HostRun run = SessionIn(fresh, setup, actions);
    ExpectNoErrors(run);
    const Json dialog = run.One("dialog");
    const Json& box = Control(dialog, "ParentMenuCBX");
    EXPECT_EQ(box["itemIndex"], c.itemIndex);
    EXPECT_EQ(box["text"], c.text);
    // The list is empty, so ParentMenu is the one value in the key.
    EXPECT_EQ(StoredValues(run), (Strings{"ParentMenu=" + c.written}));
  }
}

TEST_F(ConfigHostTest, OkRebuildsEveryMenuFromTheSavedSettingsUnderTheHourglass) {
  tree.File("src/main.pas");
  // Starts with an empty hive, adds one entry and picks the add-in's own menu as parent. "menu"
  // and "menu &Tools" run after OK and so show the rebuilt menus; the click that follows uses the
  // Configure entry in its new place.
  const HostRun run = Session(
      {}, {"click NewBTN", "type CaptionEBX Sources", "type DirEBX " + Quote(tree.Path("src")),
           "click UpdateBTN", "select ParentMenuCBX 0", "click OKBtn", "menu", "menu &Tools",
           "click 'QZ E&xpert' 'Configure Q&Z Expert...'", "dialog", "close"});
  ExpectNoErrors(run);
  // The save, then the rebuild, each under the hourglass.
  EXPECT_EQ(Cursors(run), (std::vector<int>{-11, 0, -11, 0}));
  const Json bar = hosttest::Menu(run, {});
  const Json own = hosttest::Item(bar, "QZ E&xpert");
  // The two fixed entries and a separator come first, then the entry from the saved list.
  EXPECT_EQ(hosttest::Captions(own["items"]),
            (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-", "Sources"}));
  // The Configure entry has left the Tools menu, where the script found it to open the dialog the
  // first time; -1 means not found.
  EXPECT_EQ(hosttest::IndexOf(hosttest::Menu(run, {"&Tools"}), "ConfigQZExpertItem", true), -1);
  // The re-created Configure entry opens the dialog with the saved list.
  EXPECT_EQ(ModalResults(run), (std::vector<int>{1, 2}));
  EXPECT_EQ(Captions(run.One("dialog")), (Strings{"Sources", ""}));
  // The host's last release report must have nothing remaining.
  EXPECT_EQ(run.OfType("release").back()["remaining"], 0);
}

TEST_F(ConfigHostTest, AListSavedExportedDeletedAndImportedGivesTheSameMenus) {
  const std::string key = Quote(std::string(qz::kRegistryKey));
  const std::string refresh = "click &Tools " + Quote(std::string(qz::kRefreshCaption));
  // One round with the plain export and one with the Unicode form.
  for (const char* form : {"", " --unicode"}) {
    hosttest::HostFixture host;  // a hive of its own for each form
    host.tree.File("src/main.pas");
    host.tree.File("src/app.dpr");
    // The byte \xE9 in a path, and again with quotes in a caption below, makes the export carry
    // characters that need encoding or escaping.
    host.tree.File("lib\xE9/pkg.dpk");
    const std::string file = Quote(host.work.Path("settings.reg"));
    // The File menu is printed three times: after the save, after the key was deleted and the
    // menus refreshed, and after the import and another refresh.
    const HostRun run = SessionIn(
        host, {},
        {"click NewBTN", "type CaptionEBX Sources", "type DirEBX " + Quote(host.tree.Path("src")),
         "click UpdateBTN", "click NewBTN", "type CaptionEBX 'Caf\xE9 \"libs\"'",
         "type DirEBX " + Quote(host.tree.Path("lib\xE9")), "click UpdateBTN", "click OKBtn",
         "menu &File", "reg export " + key + " " + file + form, "reg delete-key " + key, refresh,
         "menu &File", "reg import " + file, refresh, "menu &File", kListSettings});
    ExpectNoErrors(run);
    const std::vector<Json> menus = run.OfType("menu");
    ASSERT_EQ(menus.size(), 3u) << form;
    EXPECT_NE(hosttest::IndexOf(menus[0]["items"], "Sources"), -1) << form;
    // Proves that the refresh really emptied the menu; without this, equal menus at the end could
    // just mean that nothing had ever changed.
    EXPECT_EQ(hosttest::IndexOf(menus[1]["items"], "Sources"), -1) << "deleted, refreshed";
    // Compares the whole items, so the order, the names and the submenus must come back too, not
    // just the captions.
    EXPECT_EQ(menus[2]["items"], menus[0]["items"]) << form;
    // Two entries of three values each and ParentMenu make 2 * 3 + 1 = 7.
    EXPECT_EQ(StoredValues(run).size(), 7u) << "two entries and ParentMenu";
  }
}

TEST_F(ConfigHostTest, BrowseOpensTheFolderDialogAtTheDirectoryAndTakesTheChosenFolder) {
  tree.Dir("one");
  tree.Dir("other");
  // Browse... is clicked four times: cancelled after choosing another folder, accepted without
  // choosing, accepted with another folder, and opened from a directory that is not there.
  const HostRun run = Session(EntryLines(1, tree.Path("one"), "One"),
                              {
                                  "click BrowsePBT",
                                  "browse select " + Quote(tree.Path("other")),
                                  "browse cancel",
                                  "dialog",  // 0 unchanged
                                  "click BrowsePBT",
                                  "browse ok",  // the folder it opened at: no change
                                  "dialog",     // 1
                                  "click BrowsePBT",
                                  "browse select " + Quote(tree.Path("other")),
                                  "browse ok",
                                  "dialog",  // 2 the chosen folder, editing
                                  "type DirEBX " + Quote(tree.Path("gone")),
                                  "click BrowsePBT",
                                  "browse cancel",
                                  "close",
                              });
  ExpectNoErrors(run);
  const std::vector<Json> folders = run.OfType("folder-dialog");
  // One object for each click on Browse...; folders[0] and folders[3] are the first and the last
  // click.
  ASSERT_EQ(folders.size(), 4u);
  for (const Json& folder : folders) {
    EXPECT_EQ(folder["caption"], "Select a directory...");
    EXPECT_EQ(folder["title"], "");
    EXPECT_EQ(folder["flags"], 1);  // kBifReturnOnlyFsDirs, no status line
  }
  EXPECT_EQ(folders[0]["initialFolder"], tree.Path("one"));
  EXPECT_TRUE(folders[3]["initialFolder"].is_null());  // a directory that does not exist
  // Without a title the callback sets no status text.
  EXPECT_TRUE(run.OfType("folder-status").empty());
  for (const Json& folder : folders) EXPECT_TRUE(folder["status"].is_null()) << folder.dump();
  const std::vector<Json> d = Dialogs(run);
  ASSERT_EQ(d.size(), 3u);
  // The other folder was selected, but Cancel throws the choice away.
  EXPECT_EQ(Text(d[0], "DirEBX"), tree.Path("one"));
  EXPECT_EQ(State(d[0]), "idle");
  EXPECT_EQ(Text(d[1], "DirEBX"), tree.Path("one"));
  // Accepting the folder that is already in the box must not start an edit, or OK would ask about
  // a change that nobody made.
  EXPECT_EQ(State(d[1]), "idle");
  // The chosen folder arrives as an edit like typed text: it still needs Update, or a Yes to the
  // question of OK.
  EXPECT_EQ(Text(d[2], "DirEBX"), tree.Path("other"));
  EXPECT_EQ(State(d[2]), "editing");
}

TEST_F(ConfigHostTest, AboutSwapsTheFacesAndTakesEnterAndEscapeAwayFromOkAndCancel) {
  // Enter and Escape are pressed on the About face, where they must do nothing. The last Escape,
  // back on the list face, closes the dialog, so no "close" line is needed.
  const HostRun run = Session({}, {
                                      "click AboutBtn",
                                      "dialog",  // 0 the About face
                                      "key enter",
                                      "key escape",
                                      "dialog",  // 1 still open
                                      "click AboutBtn",
                                      "dialog",  // 2 the list face
                                      "key escape",
                                  });
  ExpectNoErrors(run);
  const std::vector<Json> d = Dialogs(run);
  ASSERT_EQ(d.size(), 3u);
  // The face each of the three dialogs must show; the second repeats the first, to prove that
  // neither key changed a thing.
  const struct {
    const char* name;
    bool about;
  } faces[] = {{"About", true}, {"About after Enter and Escape", true}, {"list", false}};
  for (std::size_t i = 0; i < d.size(); ++i) {
    SCOPED_TRACE(faces[i].name);
    // The two faces are opposites: each flag below is on for exactly one of them. OK and Cancel
    // lose their default and cancel roles as well as being disabled.
    const bool about = faces[i].about;
    EXPECT_EQ(Flag(d[i], "AboutPNL", "visible"), about);
    EXPECT_EQ(Flag(d[i], "ListPNL", "visible"), !about);
    EXPECT_EQ(Flag(d[i], "ChangesLAB", "visible"), !about);
    EXPECT_EQ(Flag(d[i], "OKBtn", "enabled"), !about);
    EXPECT_EQ(Flag(d[i], "CancelBtn", "enabled"), !about);
    EXPECT_EQ(Flag(d[i], "OKBtn", "default"), !about);
    EXPECT_EQ(Flag(d[i], "CancelBtn", "cancel"), !about);
    // The button names the face that it leads to and not the one that is shown.
    EXPECT_EQ(Text(d[i], "AboutBtn"), about ? "&Config" : "&About");
    EXPECT_EQ(d[i]["modalResult"], 0);
  }
  EXPECT_EQ(ModalResults(run), (std::vector<int>{2}));  // Escape on the list face: Cancel

  // Back on the list face Enter presses OK again, also from an edit box.
  const HostRun enter = Session({}, {"click AboutBtn", "click AboutBtn", "key alt+s", "dialog",
                                     "key enter", "answer no", kListSettings});
  ExpectNoErrors(enter);
  EXPECT_EQ(enter.One("dialog")["focus"], "CaptionEBX");
  EXPECT_EQ(MessageTexts(enter), (Strings{kPendingQuestion}));
  EXPECT_EQ(ModalResults(enter), (std::vector<int>{1}));
}

TEST_F(ConfigHostTest, ARightClickOnTheAboutLogoTogglesTheNoteOnlyWhenTheCompanionIsListed) {
  struct Case {
    const char* name;
    Strings experts;  // lines that fill the IDE's expert list
    bool installed;
  };
  // Lower case on purpose: the file name must be recognised whatever its letter case and whatever
  // folder stands before it.
  const std::string lower = "C:\\Program Files\\Borland\\Delphi4\\Bin\\ktvexprt.dll";
  // The companion counts as installed when a plain text value ends in its file name as a whole
  // name. The found case also holds a value of another file and a number, which must not disturb
  // the search. An expandable string does not count, nor does a longer name that merely ends with
  // the same letters.
  const Case cases[] = {
      {"no expert list", {}, false},
      {"the companion in lower case inside a full path",
       {RegSetLine(kExperts, "Other", "C:\\Experts\\other.dll"),
        RegSetLine(kExperts, "Number", "7", "dword"), RegSetLine(kExperts, "KTV", lower)},
       true},
      {"the same text as an expandable string",
       {RegSetLine(kExperts, "KTV", lower, "expand_sz")},
       false},
      {"a different file that ends the same way",
       {RegSetLine(kExperts, "KTV", "C:\\Experts\\XKTVEXPRT.DLL")},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hosttest::HostFixture fresh;
    // The left and middle buttons come first and must not show the note. Then two right clicks
    // follow, so that the note is seen both coming and going.
    const HostRun run = SessionIn(fresh, c.experts,
                                  {
                                      "click AboutBtn",
                                      "mousedown ProgramIcon2 left",
                                      "mousedown ProgramIcon2 middle",
                                      "dialog",  // 0
                                      "mousedown ProgramIcon2 right",
                                      "dialog",  // 1
                                      "mousedown ProgramIcon2 right",
                                      "dialog",  // 2
                                      "close",
                                      "reg list " + Quote(kExperts),
                                  });
    // The errors are not checked first here, because the case without an expert list is meant to
    // end with one.
    const std::vector<Json> d = Dialogs(run);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_FALSE(Flag(d[0], "KTVLabel", "visible"));
    // When the companion is not listed the right click changes nothing, so the note stays hidden
    // in all three dialogs.
    EXPECT_EQ(Flag(d[1], "KTVLabel", "visible"), c.installed);
    EXPECT_FALSE(Flag(d[2], "KTVLabel", "visible"));
    // The text is there even while the label is hidden, so this check holds for all the cases.
    EXPECT_EQ(Text(d[1], "KTVLabel"), "The QZ companion expert is installed.");
    if (c.experts.empty()) {
      // The key was only looked for: it is still absent, which makes "reg list" fail.
      EXPECT_EQ(run.OfType("error").size(), 1u) << run.errors;
      EXPECT_TRUE(run.OfType("reg-list").empty());
    } else {
      ExpectNoErrors(run);
    }
  }
}

TEST_F(ConfigHostTest, TheHiddenPhraseGivesTheListLogoItsPopupMenuInsteadOfTheFolderDialog) {
  // What is typed into the directory box, how often Browse... is pressed, and whether that unlocks
  // the menu.
  struct Case {
    const char* text;
    int presses;  // of Browse...
    bool unlocks;
  };
  // Letter case does not matter, but blanks do: one before, one behind or a doubled one inside
  // makes it an ordinary text. The case with two presses shows that a second press opens no folder
  // dialog either.
  const Case cases[] = {
      {"OWLS FLY LOW", 1, true},   {"owls fly low", 1, true},   {"Owls Fly Low", 1, true},
      {"Owls Fly Low", 2, true},   {" OWLS FLY LOW", 1, false}, {"OWLS FLY LOW ", 1, false},
      {"OWLS  FLY LOW", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" " + std::to_string(c.presses));
    Strings actions = {"type DirEBX " + Quote(c.text)};
    for (int i = 0; i < c.presses; ++i) {
      actions.push_back("click BrowsePBT");
      // An ordinary text opens the folder dialog, which has to be answered before the script can
      // go on.
      if (!c.unlocks) actions.push_back("browse cancel");
    }
    actions.insert(actions.end(), {"dialog", "close"});
    const HostRun run = Session({}, actions);
    ExpectNoErrors(run);
    // The cases that do not unlock press once, so exactly one folder dialog is expected for them.
    EXPECT_EQ(run.OfType("folder-dialog").size(), c.unlocks ? 0u : 1u);
    const Json dialog = run.One("dialog");
    // The phrase stays in the box: the press neither clears it nor replaces it by a folder.
    EXPECT_EQ(Text(dialog, "DirEBX"), c.text);
    EXPECT_EQ(State(dialog), "editing");  // as typed; Browse... changed nothing
    const Json& popup = Control(dialog, "ProgramIcon1")["popupMenu"];
    if (c.unlocks) {
      EXPECT_EQ(popup, "DebugPopup");
    } else {
      EXPECT_TRUE(popup.is_null()) << popup.dump();
    }
  }
}

// The menu list, written by the pop-up command that the phrase unlocks.
class MenuListTest : public ConfigHostTest {
 protected:
  // The folder lies in the test's own tree, and WriteMenuList passes it to the host as the
  // desktop, so the list is not written to a real one.
  void SetUp() override { tree.Dir("desktop"); }

  HostRun WriteMenuList(const Strings& args, int runs = 1) {
    // Types the phrase and presses Browse... once, which gives the logo its pop-up menu for as
    // long as this dialog is open. Each run then needs its own right click and its own choice from
    // the menu.
    Strings actions = {"type DirEBX 'owls fly low'", "click BrowsePBT"};
    for (int i = 0; i < runs; ++i) {
      actions.insert(actions.end(),
                     {"mousedown ProgramIcon1 right", "popup 'Create List of Delphi menu items'"});
    }
    // The "menu" at the end prints the bar of the same session, from which Expected builds the
    // text to compare with the file.
    actions.insert(actions.end(), {"close", "menu"});
    Strings all = {"--desktop", tree.Path("desktop")};
    all.insert(all.end(), args.begin(), args.end());
    return Session({}, actions, all);
  }

  // The lines the menu list should hold for the menu bar that "menu" printed.
  static std::string Expected(const Json& bar) {
    // One line of caption, name and index for a menu, then its items, each set in by three blanks.
    // The index counts from 0 and starts again in each menu, so the second item of a menu ends in
    // ",1". Lines end in "\r\n", the last one included.
    std::string text;
    for (std::size_t i = 0; i < bar.size(); ++i) {
      text += bar[i]["caption"].get<std::string>() + "," + bar[i]["name"].get<std::string>() + "," +
              std::to_string(i) + "\r\n";
      // Goes no deeper than this level: the items of a submenu are not looked at.
      const Json& items = bar[i]["items"];
      for (std::size_t j = 0; j < items.size(); ++j) {
        text += "   " + items[j]["caption"].get<std::string>() + "," +
                items[j]["name"].get<std::string>() + "," + std::to_string(j) + "\r\n";
      }
    }
    return text;
  }
};

TEST_F(MenuListTest, HoldsTheBarsMenusAndTheirItemsWithTheHostsIndexesAndReplacesTheFile) {
  {
    // Inside a block of its own, so that the stream is closed and its text written before the host
    // starts.
    std::ofstream old(tree.Path("desktop/menuitems.txt"), std::ios::binary);
    old << std::string(100000, 'x');  // longer than the list: nothing of it may stay
  }
  // Writes the list twice in one session: the first replaces the old file, the second replaces the
  // list itself. Appending would show up as a text that is too long.
  const HostRun run = WriteMenuList({}, 2);
  ExpectNoErrors(run);
  const Json bar = hosttest::Menu(run, {});
  // Guards the comparison below, which would also pass for an empty file and an empty bar.
  ASSERT_GE(bar.size(), 10u);
  const std::string text = ReadDesktopFile("menuitems.txt");
  EXPECT_EQ(text, Expected(bar));
  // Deeper items are not listed: File's "Reopen" has a submenu of its own.
  EXPECT_NE(text.find("   &Reopen,FileClosedFilesItem,"), std::string::npos);
  // The add-in's own entries are listed where they stand.
  EXPECT_NE(text.find("   Configure Q&Z Expert...,ConfigQZExpertItem,"), std::string::npos);
  EXPECT_TRUE(run.OfType("message-box").empty());
}

TEST_F(MenuListTest, AMenuWithoutItemsHasOnlyItsOwnLine) {
  // Every item of the Help menu removed.
  const HostRun base = WriteMenuList({});
  // The names come from a first run without changes, so the test need not know the items of the
  // Help menu.
  const Json help = hosttest::Item(hosttest::Menu(base, {}), "&Help");
  Strings without;
  for (const Json& item : help["items"]) {
    // An item without a name cannot be named on the command line, so it is left out; the check
    // after the second run that the menu is empty would show if one remained.
    if (!item["name"].get<std::string>().empty()) {
      without.insert(without.end(), {"--without", item["name"].get<std::string>()});
    }
  }
  // If no names were found, the second run would be the same as the first and would prove nothing.
  ASSERT_FALSE(without.empty());
  const HostRun run = WriteMenuList(without);
  ExpectNoErrors(run);
  const Json bar = hosttest::Menu(run, {});
  const std::string text = ReadDesktopFile("menuitems.txt");
  EXPECT_EQ(text, Expected(bar));
  EXPECT_TRUE(hosttest::Item(bar, "&Help")["items"].empty());
  // Help is the last menu of the bar, so its index is one less than the number of menus. Its line
  // is written although no items follow.
  EXPECT_NE(text.find("&Help,HelpMenu," + std::to_string(bar.size() - 1) + "\r\n"),
            std::string::npos);
}

TEST_F(MenuListTest, NoMenuBarWritesNoFileAndAnUnwritableFileIsReported) {
  // Without a menu bar there is nothing to list, and this is expected to pass silently, with
  // neither a file nor a message.
  const HostRun noBar = WriteMenuList({"--without", "MenuBar"});
  ExpectNoErrors(noBar);
  EXPECT_FALSE(std::ifstream(tree.Path("desktop/menuitems.txt")).is_open());
  EXPECT_TRUE(noBar.OfType("message-box").empty());

  // The desktop folder is a file: the error reaches the default error report, the dialog
  // stays open.
  tree.File("not a folder");
  // The pop-up item is chosen by its name here and not by its caption as in WriteMenuList. The
  // message box must be answered before "dialog" can show that the form is still open.
  const HostRun unwritable =
      Session({},
              {"type DirEBX 'owls fly low'", "click BrowsePBT", "mousedown ProgramIcon1 right",
               "popup CreateListofDelphimenuitems1", "answer ok", "dialog", "close"},
              {"--desktop", tree.Path("not a folder")});
  ExpectNoErrors(unwritable);
  const Json box = unwritable.One("message-box");
  EXPECT_EQ(box["kind"], "error");
  // Looks for the file name alone, so the rest of the message is free to differ.
  EXPECT_NE(box["text"].get<std::string>().find("menuitems.txt"), std::string::npos) << box.dump();
  EXPECT_EQ(unwritable.One("dialog")["modalResult"], 0);
}

}  // namespace

#endif  // QZ_HOST_PATH
