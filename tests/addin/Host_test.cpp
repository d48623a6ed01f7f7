// The built add-in inside the real host: menus, placement, settings, clicks, Refresh,
// release and the splash label, as a user of the IDE sees them.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "HostProcess.h"

#ifdef QZ_HOST_PATH

namespace {

using hosttest::Captions;
using hosttest::HostRun;
using hosttest::IndexOf;
using hosttest::Item;
using hosttest::Json;
using hosttest::Menu;
using hosttest::Names;
using Strings = std::vector<std::string>;

// The File and Tools menus and then the bar, whose path is empty; Baseline prints these so that
// Menu can find each by its path.
const Strings kShowMenus = {"menu &File", "menu &Tools", "menu"};

// Each test gets a new fixture object and with it a hive and tree of its own. Settings are written
// with RegSet or Entry before the host starts, because every RunScript is a separate host process.
// Several runs in one test share the hive, which lets a test change one setting and compare.
class HostTest : public ::testing::Test, public hosttest::HostFixture {
 protected:
  // The menus of a host whose expert inserts nothing: the add-in without tool services.
  HostRun Baseline() { return RunScript(kShowMenus, {"--no-tool-services"}); }

  // Checks that the run was quiet as well as successful: an error object, a failed load or an
  // unexpected message box fails the test even with exit status 0. The messages may call front()
  // because gtest evaluates what is streamed only when the expectation fails, and then the vector
  // is not empty.
  static void ExpectRunOk(const HostRun& run) {
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_TRUE(run.OfType("error").empty()) << run.OfType("error").front().dump();
    EXPECT_TRUE(run.OfType("load-error").empty()) << run.errors;
    EXPECT_TRUE(run.OfType("message-box").empty()) << run.OfType("message-box").front().dump();
  }

  // The items that directly follow the named anchor in a menu, up to the next item that has
  // a component name (the host's own items all have one; directory menus have none).
  static Json ItemsAfter(const Json& items, const std::string& anchorName) {
    Json after = Json::array();
    const int anchor = IndexOf(items, anchorName, true);
    EXPECT_GE(anchor, 0) << "no " << anchorName;
    // A missing anchor gives -1, which wraps round so that the scan starts at 0; the expectation
    // above has already failed the test.
    for (std::size_t i = static_cast<std::size_t>(anchor) + 1; i < items.size(); ++i) {
      if (!items[i].value("name", "").empty()) break;
      after.push_back(items[i]);
    }
    return after;
  }

  // The positions of a submenu's items that start a new column.
  static std::vector<int> Breaks(const Json& items) {
    std::vector<int> breaks;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].value("break", false)) breaks.push_back(static_cast<int>(i));
    }
    return breaks;
  }
};

// The four entries stand directly above ToolsToolsItem: with the anchor at position p they are p -
// 4 to p - 1, in the order separator, Refresh, Configure, separator. Comparing the rest with
// Baseline shows that the host's own items kept their content and order.
TEST_F(HostTest, AnEmptyKeyPutsConfigureAndRefreshIntoToolsAndCreatesTheKey) {
  const HostRun base = Baseline();
  const HostRun run = RunScript(
      {"menu &Tools", "menu &File", "menu", "reg list 'Software\\Marhaven\\QZ Expert\\Delphi 4'"});
  ExpectRunOk(run);
  const Json tools = Menu(run, {"&Tools"});
  const int anchor = IndexOf(tools, "ToolsToolsItem", true);
  // Fatal, because a smaller anchor would make the indexes below negative.
  ASSERT_GE(anchor, 4);
  const Json own(
      Json::array({tools[anchor - 4], tools[anchor - 3], tools[anchor - 2], tools[anchor - 1]}));
  // Parentheses round a braced list keep the preprocessor from splitting the macro's arguments at
  // its commas.
  EXPECT_EQ(Names(own), (Strings{"SeparatorItem2", "RefreshQZExpertItem", "ConfigQZExpertItem",
                                 "SeparatorItem3"}));
  EXPECT_EQ(own[1]["caption"], "Re&fresh QZ Expert");
  EXPECT_EQ(own[2]["caption"], "Configure Q&Z Expert...");
  for (const Json& item : own) {
    EXPECT_TRUE(item["enabled"].get<bool>() && item["visible"].get<bool>()) << item.dump();
    EXPECT_EQ(item["context"], 0);
    EXPECT_EQ(item["hint"], "");
  }
  EXPECT_TRUE(own[0]["separator"].get<bool>() && own[3]["separator"].get<bool>());
  // Nothing else changed: the Tools menu less the four entries, File and the bar as before.
  Json rest = tools;
  // The end of the range is exclusive, so this drops the four entries and keeps the anchor itself.
  rest.erase(rest.begin() + (anchor - 4), rest.begin() + anchor);
  EXPECT_EQ(rest, Menu(base, {"&Tools"}));
  EXPECT_EQ(Menu(run, {"&File"}), Menu(base, {"&File"}));
  EXPECT_EQ(Captions(Menu(run, {})), Captions(Menu(base, {})));
  EXPECT_TRUE(run.One("reg-list")["values"].empty());
}

TEST_F(HostTest, AParentMenuTextGivesATopLevelMenuRightOfFile) {
  const HostRun base = Baseline();
  struct Case {
    const char* parentMenu;
  };
  // Text made only of blanks still counts as a menu title; it is neither trimmed nor taken for the
  // empty setting.
  for (const Case c : {Case{"QZ E&xpert"}, Case{"   "}}) {
    SCOPED_TRACE(std::string("ParentMenu \"") + c.parentMenu + "\"");
    RegSet("ParentMenu", c.parentMenu);
    const HostRun run = RunScript({"menu", "menu &Tools"});
    ExpectRunOk(run);
    const Json bar = Menu(run, {});
    const int file = IndexOf(bar, "FileMenu", true);
    ASSERT_GE(file, 0);
    const Json own = bar[file + 1];
    EXPECT_EQ(own["caption"], c.parentMenu);
    EXPECT_EQ(own["name"], "QZExpertParentMenu");
    ASSERT_EQ(own["items"].size(), 3u);
    EXPECT_EQ(Names(own["items"]),
              (Strings{"ConfigQZExpertItem", "RefreshQZExpertItem", "SeparatorItem1"}));
    EXPECT_EQ(Captions(own["items"]),
              (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-"}));
    // No directory menu below it: the separator is hidden.
    EXPECT_FALSE(own["items"][2]["visible"].get<bool>());
    EXPECT_EQ(Menu(run, {"&Tools"}), Menu(base, {"&Tools"}));
  }
}

// Runs the same entries twice on one hive. With no ParentMenu the directory menus follow
// FileClosedFilesItem in File; once ParentMenu is set they move below the separator of the own
// menu, and File holds none.
TEST_F(HostTest, DirectoryMenusStandBelowTheirAnchorInConfiguredOrder) {
  tree.File("one/a.pas");
  tree.File("three/c.pas");
  Entry(1, tree.Path("one"), "First");
  Entry(2, tree.Path("two"), "Missing");  // no such directory: skipped, no gap
  Entry(3, tree.Path("three"), "Third");
  {
    const HostRun run = RunScript({"menu &File"});
    ExpectRunOk(run);
    const Json roots = ItemsAfter(Menu(run, {"&File"}), "FileClosedFilesItem");
    EXPECT_EQ(Captions(roots), (Strings{"First", "Third"}));
    EXPECT_EQ(roots[0]["hint"], tree.Path("one"));
    EXPECT_EQ(roots[0]["context"], 0);
    EXPECT_TRUE(roots[0]["enabled"].get<bool>());
  }
  RegSet("ParentMenu", "Mine");
  {
    const HostRun run = RunScript({"menu &File", "menu Mine"});
    ExpectRunOk(run);
    EXPECT_TRUE(ItemsAfter(Menu(run, {"&File"}), "FileClosedFilesItem").empty());
    const Json own = Menu(run, {"Mine"});
    EXPECT_EQ(Captions(own),
              (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-", "First", "Third"}));
    EXPECT_TRUE(own[2]["visible"].get<bool>());
  }
}

// The entries are numbered from 1 and reading stops at the first number without a Directory value,
// so a gap hides everything after it, while an entry that is present but unusable is only left
// out.
TEST_F(HostTest, TheListIsCountedUpToTheFirstMissingDirectoryValue) {
  for (int n = 1; n <= 12; ++n) tree.Dir("d" + std::to_string(n));
  for (int n = 1; n <= 12; ++n) tree.File("d" + std::to_string(n) + "/u.pas");
  // Directory2 without Directory1: nothing at all.
  Entry(2, tree.Path("d2"), "D2");
  {
    const HostRun run = RunScript({"menu &File"});
    ExpectRunOk(run);
    EXPECT_TRUE(ItemsAfter(Menu(run, {"&File"}), "FileClosedFilesItem").empty());
  }
  // Twelve entries: Directory10 to Directory12 follow Directory9; entry 5's Directory is a
  // number, not a text: it counts, and is skipped as naming no directory.
  for (int n = 1; n <= 12; ++n) {
    // Entry 2 is still in the hive from the first part.
    if (n != 2) Entry(n, tree.Path("d" + std::to_string(n)), "D" + std::to_string(n));
  }
  RegSet("Directory5", "5", "dword");
  const HostRun run = RunScript({"menu &File"});
  ExpectRunOk(run);
  // D10 comes after D9 and not after D1, so the order is that of the numbers, not of the value
  // names as text. Only D5 is missing, which leaves eleven.
  EXPECT_EQ(Captions(ItemsAfter(Menu(run, {"&File"}), "FileClosedFilesItem")),
            (Strings{"D1", "D2", "D3", "D4", "D6", "D7", "D8", "D9", "D10", "D11", "D12"}));
}

// One directory covers which files are listed, how captions are made and how they are sorted. Many
// names nearly collide on purpose: alpha.pas beside Alpha.dpr, x.dpk.pas beside X.DPK, a
// sub-directory called old.pas, and Foo.pas.bak, which must not match.
TEST_F(HostTest, ItemsAreFilteredCaptionedAndSortedLikeTheIDEs) {
  for (const char* name :
       {"alpha.pas", "Alpha.dpr", "beta.pas", "Gamma.dpk", "myunit.pas", "my_unit.pas", "unit1.pas",
        "unita.pas", "main2.pas", "main.pas", "Foo.Pas", "x.dpk.pas", "X.DPK", "Foo.pas.bak",
        "readme.txt", "Zeta/z.pas", "old.pas/inner.pas", "ro.pas", "rodir/r.pas"}) {
    tree.File(std::string("src/") + name);
  }
  // Entries that the search skips (hidden, system), and read-only ones that it lists.
#ifdef _WIN32
  for (const char* name : {"hidden.pas", "system.pas", "hiddendir/h.pas", "systemdir/s.pas"}) {
    tree.File(std::string("src/") + name);
  }
  using Attribute = testtree::TempTree::Attribute;
  tree.Mark("src/hidden.pas", Attribute::kHidden);
  tree.Mark("src/system.pas", Attribute::kSystem);
  tree.Mark("src/hiddendir", Attribute::kHidden);
  tree.Mark("src/systemdir", Attribute::kSystem);
  tree.Mark("src/ro.pas", Attribute::kReadOnly);
  tree.Mark("src/rodir", Attribute::kReadOnly);
#else
  // Names beginning with "." are hidden; a fifo and a dangling link are system files.
  tree.File("src/.hidden.pas");
  tree.File("src/.hiddendir/h.pas");
  tree.Fifo("src/pipe.pas");
  tree.Symlink("src/dangling.pas", tree.Path("nowhere.pas"));
  // 0444 and 0555 leave out write permission. This comes after the files are made, since rodir has
  // to be writable while r.pas is created in it.
  chmod(tree.Path("src/ro.pas").c_str(), 0444);
  chmod(tree.Path("src/rodir").c_str(), 0555);
#endif
  Entry(1, tree.Path("src"), "Src");
  Entry(2, tree.Path("src/"), "Slash", "1010");  // a trailing delimiter: no second one

  const HostRun run = RunScript({"menu &File"});
  ExpectRunOk(run);
  const Json roots = ItemsAfter(Menu(run, {"&File"}), "FileClosedFilesItem");
  ASSERT_EQ(Captions(roots), (Strings{"Src", "Slash"}));
  const Json items = roots[0]["items"];

  // Which of the two equal captions the search returns first stands first.
  Strings equal;
  // The captions x.dpk and X.dpk are equal when case is ignored, and the order in which a
  // directory is read is not fixed. The test therefore reads the directory itself and expects the
  // pair in that same order.
  for (const auto& entry : std::filesystem::directory_iterator(tree.Path("src"))) {
    const std::string name = entry.path().filename().string();
    if (name == "x.dpk.pas") equal.push_back("x.dpk");
    if (name == "X.DPK") equal.push_back("X.dpk");
  }
  // Sub-directories come first, then files of all three kinds together, sorted without regard to
  // case. Units lose .pas and are shown in lower case; projects and packages keep their ending
  // and, like directories, start with a capital. myunit stands before my_unit, as it does when
  // names are compared in upper case: U is 85 and _ is 95. In lower case u is 117 and the two
  // would change places.
  Strings expected = {"Old.pas", "Rodir",   "Zeta",      "alpha", "Alpha.dpr",
                      "beta",    "foo",     "Gamma.dpk", "main",  "main2",
                      "myunit",  "my_unit", "ro",        "unit1", "unita"};
  expected.insert(expected.end(), equal.begin(), equal.end());
  EXPECT_EQ(Captions(items), expected);

  struct Expect {
    const char* caption;
    int context;
    const char* file;
  };
  // The context tells the kind: 666 for a unit, 777 for a project, 888 for a package and 0 for a
  // directory. The hint keeps the name as it is on disk, so Foo.Pas is shown as foo but its path
  // has the real spelling.
  for (const Expect e : {Expect{"Old.pas", 0, "old.pas"}, Expect{"Zeta", 0, "Zeta"},
                         Expect{"alpha", 666, "alpha.pas"}, Expect{"Alpha.dpr", 777, "Alpha.dpr"},
                         Expect{"Gamma.dpk", 888, "Gamma.dpk"}, Expect{"foo", 666, "Foo.Pas"},
                         Expect{"X.dpk", 888, "X.DPK"}, Expect{"x.dpk", 666, "x.dpk.pas"}}) {
    const Json item = Item(items, e.caption);
    EXPECT_EQ(item["context"], e.context) << e.caption;
    EXPECT_EQ(item["hint"], tree.Path(std::string("src/") + e.file)) << e.caption;
  }
  EXPECT_EQ(Captions(Item(items, "Old.pas")["items"]), Strings{"inner"});
  EXPECT_EQ(Captions(Item(items, "Zeta")["items"]), Strings{"z"});

  // FileTypes 1010: projects and units only, no sub-directories; the root keeps its hint.
  const Json slash = roots[1];
  EXPECT_EQ(slash["hint"], tree.Path("src/"));
  const Json slashItems = slash["items"];
  // Of the four digits the second stands for packages and the fourth for sub-directories; both are
  // 0 in 1010, so Gamma.dpk and Zeta are gone.
  EXPECT_EQ(IndexOf(slashItems, "Zeta"), -1);
  EXPECT_EQ(IndexOf(slashItems, "Gamma.dpk"), -1);
  EXPECT_EQ(Item(slashItems, "Alpha.dpr")["hint"], tree.Path("src/Alpha.dpr"));
  EXPECT_EQ(Item(slashItems, "beta")["hint"], tree.Path("src/beta.pas"));
}

// A sub-directory stays only if a listed file lies somewhere below it. Of the four under p, empty
// and nested hold no files, deep holds only text files, and keep reaches x.dpr through k, so one
// item remains.
TEST_F(HostTest, EmptySubDirectoriesArePrunedAtAnyDepthAndAnEmptyRootIsGreyed) {
  tree.Dir("p/empty");
  tree.File("p/deep/a/b/c/readme.txt");
  tree.File("p/deep/a/notes.txt");
  tree.Dir("p/nested/e1/e2");
  tree.File("p/keep/k/x.dpr");
  Entry(1, tree.Path("p"), "All");
  Entry(2, tree.Path("p"), "NoSubDirs", "1110");
  Entry(3, tree.Path("p/deep"), "Deep");

  const HostRun run = RunScript({"menu &File"});
  ExpectRunOk(run);
  const Json roots = ItemsAfter(Menu(run, {"&File"}), "FileClosedFilesItem");
  ASSERT_EQ(Captions(roots), (Strings{"All", "NoSubDirs", "Deep"}));
  EXPECT_EQ(Captions(roots[0]["items"]), Strings{"Keep"});
  const Json keep = roots[0]["items"][0];
  EXPECT_EQ(Captions(keep["items"]), Strings{"K"});
  EXPECT_EQ(Captions(keep["items"][0]["items"]), Strings{"X.dpr"});
  EXPECT_TRUE(roots[0]["enabled"].get<bool>());
  // NoSubDirs finds no files directly in p, and Deep has only text files. Unlike a sub-directory,
  // an empty root is not dropped: it stays visible but disabled.
  for (const std::size_t empty : {1u, 2u}) {
    EXPECT_TRUE(roots[empty]["items"].empty()) << roots[empty].dump();
    EXPECT_FALSE(roots[empty]["enabled"].get<bool>()) << roots[empty]["caption"];
    EXPECT_TRUE(roots[empty]["visible"].get<bool>()) << roots[empty]["caption"];
  }
}

// A column starts at positions 20, 40 and so on, but only where an item exists: 20 units need no
// break, 40 need one at 20, and 45 need two.
TEST_F(HostTest, LongSubmenusWrapIntoColumnsOfTwenty) {
  struct Case {
    const char* dir;
    int units;
    std::vector<int> breaks;
  };
  const Case cases[] = {{"c20", 20, {}}, {"c40", 40, {20}}, {"c45", 45, {20, 40}}};
  int n = 0;
  for (const Case& c : cases) {
    for (int i = 0; i < c.units; ++i) {
      // Counting from 100 gives every name three digits, so order by text is order by number and
      // position 20 holds u120.
      tree.File(std::string(c.dir) + "/u" + std::to_string(100 + i) + ".pas");
    }
    Entry(++n, tree.Path(c.dir), c.dir);
  }
  // A root of one sub-directory and twenty files, the sub-directory holding 25: each submenu
  // is broken on its own, sub-directory and file items counted together.
  for (int i = 0; i < 20; ++i) tree.File("mixed/m" + std::to_string(100 + i) + ".pas");
  for (int i = 0; i < 25; ++i) tree.File("mixed/sub/s" + std::to_string(100 + i) + ".dpr");
  Entry(++n, tree.Path("mixed"), "mixed");

  const HostRun run = RunScript({"menu &File"});
  ExpectRunOk(run);
  const Json roots = ItemsAfter(Menu(run, {"&File"}), "FileClosedFilesItem");
  ASSERT_EQ(roots.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(roots[i]["items"].size(), static_cast<std::size_t>(cases[i].units));
    EXPECT_EQ(Breaks(roots[i]["items"]), cases[i].breaks) << cases[i].dir;
    // 20 % units picks an index that exists: 20 % 20 is 0, giving u100, while 20 % 40 and 20 % 45
    // are 20, giving u120.
    EXPECT_EQ(roots[i]["items"][20 % cases[i].units]["caption"],
              cases[i].units > 20 ? "u120" : "u100");
  }
  // One sub-directory and twenty files make 21 items, so the last file starts the second column.
  EXPECT_EQ(Breaks(roots[3]["items"]), std::vector<int>{20});
  EXPECT_EQ(roots[3]["items"][0]["caption"], "Sub");
  EXPECT_EQ(Breaks(roots[3]["items"][0]["items"]), std::vector<int>{20});
}

#ifndef _WIN32  // symbolic links
// The targets are relative to the folder holding the link: ".." in loop/sub is loop itself, and
// "." in loop is loop again. Following either without a check would lead round in circles, so only
// b remains below Sub and self is missing.
TEST_F(HostTest, ALinkBackUpTheTreeIsNotSearchedAgain) {
  tree.File("loop/a.pas");
  tree.File("loop/sub/b.pas");
  tree.Symlink("loop/sub/up", "..");
  tree.Symlink("loop/self", ".");
  tree.File("elsewhere/e.pas");
  tree.Symlink("loop/other", "../elsewhere");
  Entry(1, tree.Path("loop"), "Loop");

  const HostRun run = RunScript({"menu &File"});
  ExpectRunOk(run);
  const Json roots = ItemsAfter(Menu(run, {"&File"}), "FileClosedFilesItem");
  ASSERT_EQ(roots.size(), 1u);
  const Json items = roots[0]["items"];
  // "self" and "sub/up" lead back to a directory being searched: pruned as empty. "other"
  // leads elsewhere and is listed like any sub-directory.
  EXPECT_EQ(Captions(items), (Strings{"Other", "Sub", "a"}));
  EXPECT_EQ(Captions(Item(items, "Sub")["items"]), Strings{"b"});
  EXPECT_EQ(Captions(Item(items, "Other")["items"]), Strings{"e"});
}
#endif  // _WIN32

// Projects go through open-project, units and packages through open-file. The unit is clicked by
// its caption, main, and opened by its name on disk, Main.pas.
TEST_F(HostTest, ClickingAFileItemOpensItAndOwnEntriesAreWired) {
  tree.File("src/Main.pas");
  tree.File("src/Proj.dpr");
  tree.File("src/Pack.dpk");
  Entry(1, tree.Path("src"), "Src");
  const HostRun run = RunScript({"click &File Src main", "click &File Src Proj.dpr",
                                 "click &File Src Pack.dpk", "click &File Src", "editor"});
  ExpectRunOk(run);
  const std::vector<Json> files = run.OfType("open-file");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["path"], tree.Path("src/Main.pas"));
  EXPECT_EQ(files[1]["path"], tree.Path("src/Pack.dpk"));
  EXPECT_TRUE(files[0]["ok"].get<bool>());
  EXPECT_EQ(run.One("open-project")["path"], tree.Path("src/Proj.dpr"));
  // The root has a submenu: not a click.
  const std::vector<Json> clicks = run.OfType("click");
  // Each click command prints an object, including the one on Src that has no effect, so the
  // fourth is the root's.
  ASSERT_EQ(clicks.size(), 4u);
  EXPECT_FALSE(clicks[3]["clicked"].get<bool>());
  const Json editor = run.One("editor");
  EXPECT_EQ(editor["project"], tree.Path("src/Proj.dpr"));
}

// Neither directory exists when the host starts, so the first menu has no roots and a hidden
// separator. The directories are then created while the same host keeps running, which is why this
// test uses a session and not a script.
TEST_F(HostTest, RefreshRebuildsTheDirectoryMenusOnlyUnderTheHourglass) {
  Entry(1, tree.Path("one"), "One");
  Entry(2, tree.Path("two"), "Two");
  RegSet("ParentMenu", "Mine");
  hosttest::HostSession host(Hive(), {});
  // The last menu among the lines that one command printed.
  const auto lastMenu = [](const std::vector<Json>& lines) {
    Json menu;
    for (const Json& line : lines) {
      if (line.value("type", "") == "menu") menu = line;
    }
    EXPECT_TRUE(menu.is_object()) << "no menu printed";
    return menu.is_object() ? menu : Json{{"items", Json::array()}};
  };
  {
    const Json menu = lastMenu(host.Send("menu Mine"));
    EXPECT_EQ(Captions(menu["items"]),
              (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-"}));
    EXPECT_FALSE(menu["items"][2]["visible"].get<bool>());
  }
  // Both directories appear, and ParentMenu changes: Refresh reads the list again but leaves
  // the own entries where they are.
  tree.File("two/t.pas");
  tree.File("one/o.pas");
  // Changes the hive from inside the running host. An empty ParentMenu would put the entries into
  // Tools on a new start; after Refresh they are still expected in Mine.
  host.Send("reg set 'Software\\Marhaven\\QZ Expert\\Delphi 4' ParentMenu ''");
  const std::vector<Json> refresh = host.Send("click Mine 'Re&fresh QZ Expert'");
  Strings cursors;
  for (const Json& line : refresh) {
    if (line.value("type", "") == "cursor") cursors.push_back(line["cursor"].dump());
  }
  // The hourglass, -11, is set first and the default cursor, 0, comes back afterwards; any further
  // change would make the list longer and fail.
  EXPECT_EQ(cursors, (Strings{"-11", "0"}));
  const Json menu = lastMenu(host.Send("menu Mine"));
  EXPECT_EQ(Captions(menu["items"]),
            (Strings{"Configure Q&Z Expert...", "Re&fresh QZ Expert", "-", "One", "Two"}));
  // Hidden earlier, the separator stays hidden until a full rebuild makes a new one.
  EXPECT_FALSE(menu["items"][2]["visible"].get<bool>());
  const HostRun end = host.Finish();
  EXPECT_EQ(end.exitStatus, 0) << end.errors;
}

// Runs once with the entries in Tools and once with an own menu. The bar's items include their
// submenus, so comparing the whole bar also finds leftovers inside File or Tools.
TEST_F(HostTest, ReleaseRemovesEverythingTheAddInInserted) {
  tree.File("src/Sub/x.pas");
  tree.File("src/y.dpr");
  Entry(1, tree.Path("src"), "Src");
  struct Case {
    const char* parentMenu;
  };
  for (const Case c : {Case{""}, Case{"QZ E&xpert"}}) {
    SCOPED_TRACE(std::string("ParentMenu \"") + c.parentMenu + "\"");
    RegSet("ParentMenu", c.parentMenu);
    const HostRun base = Baseline();
    const HostRun run = RunScript({"menu", "release", "menu"});
    ExpectRunOk(run);
    const std::vector<Json> menus = run.OfType("menu");
    ASSERT_EQ(menus.size(), 2u);
    // Shows that something was inserted; without this, an add-in that inserted nothing would pass
    // the next check.
    EXPECT_NE(menus[0]["items"], Menu(base, {}));
    EXPECT_EQ(menus[1]["items"], Menu(base, {}));
    const Json release = run.One("release");
    EXPECT_EQ(release["experts"], 1);
    EXPECT_EQ(release["remaining"], 0);
  }
}

// Each case removes one piece of the host and states what still gets inserted. What loses its
// anchor is left out and not put elsewhere, with one exception: without a menu bar the own menu
// cannot be made, and its directory menus go to File.
TEST_F(HostTest, MissingHostPiecesSkipWhatDependsOnThem) {
  tree.File("src/a.pas");
  Entry(1, tree.Path("src"), "Src");
  struct Case {
    const char* parentMenu;
    Strings args;
    bool toolsEntries;  // Configure and Refresh in the Tools menu
    bool ownMenu;       // the own top-level menu
    bool rootInFile;    // the directory menu in the File menu
  };
  const Case cases[] = {
      {"", {"--without", "MainMenu"}, false, false, false},
      {"Mine", {"--without", "MainMenu"}, false, false, false},
      {"", {"--without", "ToolsToolsItem"}, false, false, true},
      {"", {"--without", "ToolsMenu"}, false, false, true},
      {"", {"--without", "FileClosedFilesItem"}, true, false, false},
      {"Mine", {"--without", "FileMenu"}, false, false, false},
      {"Mine", {"--without", "MenuBar"}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("ParentMenu \"") + c.parentMenu + "\" " + c.args[1]);
    RegSet("ParentMenu", c.parentMenu);
    Strings args = c.args;
    const HostRun run = RunScript({"menu", "release"}, args);
    ExpectRunOk(run);
    std::vector<std::string> names;
    bool rootInFile = false;
    for (const Json& menu : Menu(run, {})) {
      names.push_back(menu.value("name", ""));
      for (const Json& item : menu["items"]) {
        names.push_back(item.value("name", ""));
        if (menu.value("name", "") == "FileMenu" && item.value("caption", "") == "Src") {
          rootInFile = true;
        }
      }
    }
    const auto has = [&names](const char* name) {
      return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Both names are needed: ConfigQZExpertItem also stands in an own menu, but SeparatorItem2
    // belongs to the Tools placement, while the own menu has SeparatorItem1.
    EXPECT_EQ(has("ConfigQZExpertItem") && has("SeparatorItem2"), c.toolsEntries);
    EXPECT_EQ(has("QZExpertParentMenu"), c.ownMenu);
    EXPECT_EQ(rootInFile, c.rootInFile);
    // Release has to leave nothing behind even when only some parts were inserted.
    EXPECT_EQ(run.One("release")["remaining"], 0);
  }
}

TEST_F(HostTest, TheSplashLabelGoesOnTheFirstFormUnlessSwitchedOff) {
  {
    const HostRun run = RunScript({"splash"});
    ExpectRunOk(run);
    const Json splash = run.One("splash");
    ASSERT_TRUE(splash["form"].is_object());
    Json image;
    for (const Json& component : splash["components"]) {
      if (component.value("class", "") == "TImage") image = component;
    }
    ASSERT_TRUE(image.is_object()) << splash.dump();
    EXPECT_EQ(image["parent"], splash["form"]["name"]);
    EXPECT_EQ(image["left"], 6);
    // The place is measured from the form's lower edge: the top is 67 above it, and with a height
    // of 30 the label ends 37 above it.
    EXPECT_EQ(image["top"], splash["form"]["height"].get<int>() - 67);
    EXPECT_TRUE(image["autoSize"].get<bool>());
    EXPECT_TRUE(image["transparent"].get<bool>());
    EXPECT_EQ(image["picture"], (Json{{"width", 300}, {"height", 30}, {"bitsPerPixel", 4}}));
    EXPECT_EQ(image["width"], 300);
    EXPECT_EQ(image["height"], 30);
  }
  struct Case {
    const char* argument;
    bool label;
  };
  // The switch is matched without regard to case but in full and with a dash: an extra X or a
  // leading slash leaves the label on.
  for (const Case c : {Case{"-qznosplash", false}, Case{"-QzNoSplash", false},
                       Case{"-QZNOSPLASHX", true}, Case{"/qznosplash", true}}) {
    SCOPED_TRACE(c.argument);
    const HostRun run = RunScript({"splash", "menu &Tools"}, {c.argument});
    ExpectRunOk(run);
    bool label = false;
    // Kept in a variable because a loop directly over the components of run.One("splash") could
    // refer into a temporary destroyed before the loop starts.
    const Json splash = run.One("splash");
    for (const Json& component : splash["components"]) {
      if (component.value("class", "") == "TImage") label = true;
    }
    EXPECT_EQ(label, c.label);
    // The switch affects the label alone; the menu entries are still there.
    EXPECT_GE(IndexOf(Menu(run, {"&Tools"}), "ConfigQZExpertItem", true), 0);
  }
  {
    // A host without any form: no label, no error, the menus as usual.
    const HostRun run = RunScript({"splash", "menu &Tools"}, {"--no-splash-form"});
    ExpectRunOk(run);
    EXPECT_TRUE(run.One("splash")["form"].is_null());
    EXPECT_GE(IndexOf(Menu(run, {"&Tools"}), "ConfigQZExpertItem", true), 0);
  }
}

}  // namespace

#endif  // QZ_HOST_PATH
