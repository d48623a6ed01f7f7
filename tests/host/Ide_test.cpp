// The whole host in-process with the test add-in: start-up, loading through the entry point,
// releasing, load errors, exceptions as error boxes, modal input and the command language.
#include <algorithm>
#include <set>
#include <sstream>

#include "HostTestSupport.h"
#include "ReadFile.h"
#include "classlib/Forms.h"
#include "qzhost/script/Console.h"

namespace qzhost {
namespace {

using testing::Captions;
using testing::IdeRun;
using testing::JsonLines;
using testing::OfType;
using testing::SetAddInBehaviour;
using testing::TempDir;

// Returns list.size() when the value is missing. The tests use this both ways: equal to size()
// means absent, less than size() means present.
std::size_t IndexOf(const std::vector<std::string>& list, const std::string& value) {
  return static_cast<std::size_t>(std::find(list.begin(), list.end(), value) - list.begin());
}

// Clears the add-in's two environment variables before each test, since they belong to the process
// and the tests share it. The folder is new for each test, so no registry values carry over
// through hive.db.
class IdeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAddInBehaviour("");
    testsupport::SetEnv("QZ_TEST_ADDIN_FILE", std::nullopt);
  }
  TempDir dir;
};

TEST_F(IdeTest, StartsLikeTheIdeAndTheAddInSeesIt) {
  // Behaviours are combined with commas; this add-in shows its start parameters in a hint and puts
  // a label on the splash form.
  SetAddInBehaviour("args,splash");
  IdeRun run(dir, "", {"-qznosplash", "--without", "FileExitItem"});
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(classlib::Application->Handle(), Ide::kMainWindowHandle);
  // An ASSERT, because the next line reads component 0.
  ASSERT_GT(classlib::Application->ComponentCount(), 0);
  EXPECT_EQ(classlib::Application->Component(0)->Name(), "SplashForm");
  EXPECT_FALSE(run.ide().splashForm()->Visible()) << "closed after loading";

  // --without was given the item's component name, FileExitItem, while the menu is searched by
  // caption, E&xit. &Reopen is checked as well, so that an empty menu could not pass.
  const Json file = run.Menu("&File");
  EXPECT_EQ(IndexOf(Captions(file), "E&xit"), Captions(file).size()) << "--without removed it";
  EXPECT_LT(IndexOf(Captions(file), "&Reopen"), Captions(file).size());

  // The add-in's action sits right above Configure Tools, its hint the IDE's parameters.
  const Json tools = run.Menu("&Tools");
  const std::vector<std::string> captions = Captions(tools);
  // Must stop the test on failure, since the next line uses the index. If Test &Action were
  // missing, its index plus one would be size() + 1, which IndexOf can never return.
  ASSERT_EQ(IndexOf(captions, "Test &Action") + 1, IndexOf(captions, "&Configure Tools..."));
  // These are the arguments in the order IdeRun builds them, without the program name: the
  // registry option and its path, --json, then the extra arguments.
  EXPECT_EQ(tools[IndexOf(captions, "Test &Action")]["hint"],
            "--registry|" + (dir.path() / "hive.db").string() +
                "|--json|-qznosplash|--without|FileExitItem");
  // An empty path stands for the menu bar itself, where index 0 is File.
  EXPECT_EQ(Captions(run.Menu(""))[1], "Te&st") << "right after File";

  // The form was hidden after loading but still exists, so the command can describe it and the
  // label the add-in placed on it.
  EXPECT_TRUE(run.ide().Execute("splash"));
  const Json splash = OfType(run.lines(), "splash").at(0);
  EXPECT_EQ(splash["form"]["name"], "SplashForm");
  EXPECT_EQ(splash["form"]["width"], 420);
  ASSERT_EQ(splash["components"].size(), 1u);
  EXPECT_EQ(splash["components"][0]["name"], "TestLabel");
  // The label is placed from the bottom edge, so its top follows the form's height.
  EXPECT_EQ(splash["components"][0]["top"], splash["form"]["height"].get<int>() - 67);
  EXPECT_EQ(splash["components"][0]["parent"], "SplashForm");
  EXPECT_EQ(splash["components"][0]["autoSize"], true);

  const Json loaded = OfType(run.lines(), "expert-loaded").at(0);
  EXPECT_EQ(loaded["name"], "TestExpert");
  EXPECT_EQ(loaded["path"], QZ_TEST_ADDIN_PATH);
}

TEST_F(IdeTest, ReleaseRemovesEveryInsertedItemAndCountsLeftovers) {
  struct Case {
    const char* behaviour;
    int experts;
    int remaining;
  };
  // The leak case keeps one reference and must report one left over; the two case registers a
  // second expert and must release both.
  for (const Case c : {Case{"", 1, 0}, Case{"leak", 1, 1}, Case{"two", 2, 0}}) {
    SetAddInBehaviour(c.behaviour);
    // The menu command after release shows that the session goes on with the add-in gone.
    IdeRun run(dir, "release\nmenu\n");
    ASSERT_TRUE(run.Start());
    // Despite its name this is counted after loading, so it includes the add-in's items. That is
    // why the count after the release has to be smaller.
    const std::size_t standard = run.ide().menu().ItemCount();
    EXPECT_EQ(run.Run(), 0);
    const Json release = OfType(run.lines(), "release").at(0);
    EXPECT_EQ(release["experts"], c.experts) << c.behaviour;
    EXPECT_EQ(release["remaining"], c.remaining) << c.behaviour;
    // The end of the session releases the experts too, but must not report it again when the
    // script has done so already.
    EXPECT_EQ(OfType(run.lines(), "release").size(), 1u) << "no second release at the end";
    // This holds in the leak case too: a reference that is still held does not keep its item in
    // the menu.
    EXPECT_EQ(run.ide().menu().CountAddInItems(), 0u) << c.behaviour;
    EXPECT_LT(run.ide().menu().ItemCount(), standard) << c.behaviour;
    EXPECT_EQ(run.ide().menuServices().LiveReferences(), static_cast<std::size_t>(c.remaining))
        << "only leaked ones";
  }
}

TEST_F(IdeTest, ExpertsAreReleasedLastRegisteredFirst) {
  SetAddInBehaviour("two");
  IdeRun run(dir, "");
  ASSERT_TRUE(run.Start());
  ASSERT_EQ(run.ide().experts().ExpertNames(),
            (std::vector<std::string>{"TestExpert", "TestExpert2"}));
  EXPECT_EQ(run.Run(), 0);
  // Each expert makes its own release visible as an open-file event whose path is "released:" and
  // its name, so the order of these events is the order of release.
  const std::vector<Json> opened = OfType(run.lines(), "open-file");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0]["path"], "released:TestExpert2");
  EXPECT_EQ(opened[1]["path"], "released:TestExpert");
}

TEST_F(IdeTest, LoadErrorsNameTheFileAndWhatIsWrong) {
  const std::string text = dir.File("notes.txt", "not a library");
  // The first 64 bytes still look like the start of a library, so this file gets further than
  // notes.txt and fails only when its interface version is read.
  const std::string cut =
      dir.File("cut.so", testsupport::ReadFile(QZ_TEST_ADDIN_PATH).substr(0, 64));
  struct Case {
    std::string path;
    std::string message;
  };
  // Some messages stop at a colon or in mid-sentence because the rest depends on the platform; the
  // check below compares only the beginning.
  const Case cases[] = {
      {(dir.path() / "missing.so").string(), "no such file"},
      {dir.path().string(), "is a directory, not a shared library"},
      {text, "cannot be loaded as a shared library: "},
      {cut, "cannot be read for its interface version: the "},
      {QZ_TEST_NOENTRY_PATH, "exports no entry point INITEXPERT0017, so it is not an expert"},
  };
  for (const Case& c : cases) {
    IdeRun run(dir, "menu &Tools\n", {"--expert", c.path});
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Run(), 0) << "a bad add-in does not fail the session";
    const std::vector<Json> errors = OfType(run.lines(), "load-error");
    ASSERT_EQ(errors.size(), 1u) << c.path;
    EXPECT_EQ(errors[0]["path"], c.path);
    // get<std::string>() is needed because starts_with belongs to the string and not to the JSON
    // value.
    EXPECT_TRUE(errors[0]["message"].get<std::string>().starts_with(c.message))
        << errors[0]["message"];
    EXPECT_EQ(run.ide().experts().ExpertCount(), 0u);
  }
  // In text mode the message goes to standard error, naming the file.
  IdeRun text_run(dir, "", {"--expert", "/nowhere/x.so"}, false);
  ASSERT_TRUE(text_run.Start());
  EXPECT_EQ(text_run.err(), "qzhost: cannot load expert /nowhere/x.so: no such file\n");
}

TEST_F(IdeTest, ExceptionsFromTheAddInBecomeErrorBoxesAndTheIdeGoesOn) {
  struct Case {
    const char* behaviour;
    const char* script;
    const char* text;
    std::size_t experts;
    bool loadError;  // the exception left the entry point: the load failed
  };
  // When the load itself throws, the box is open before any command has run, so the answer must be
  // the first line. In throw-click the box opens only after the click, so the answer follows it.
  const Case cases[] = {
      {"throw-entry", "answer ok\nmenu &Tools\n", "entry point failed", 0, true},
      {"throw-ctor", "answer ok\nmenu &Tools\n", "constructor failed", 0, true},
      {"throw-late", "answer ok\nmenu &Tools\n", "entry point failed late", 0, true},
      {"throw-click", "click &Tools \"Test &Action\"\nanswer ok\nmenu &Tools\n", "click failed", 1,
       false},
  };
  for (const Case& c : cases) {
    SetAddInBehaviour(c.behaviour);
    IdeRun run(dir, c.script);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.ide().experts().ExpertCount(), c.experts) << c.behaviour;
    EXPECT_EQ(run.Run(), 0) << c.behaviour << "\n" << run.out();
    const std::vector<Json> boxes = OfType(run.lines(), "message-box");
    // With an application object the exception is shown in a box; a failed load reports it a
    // second time as a load-error, checked further down.
    ASSERT_EQ(boxes.size(), 1u) << c.behaviour;
    EXPECT_EQ(boxes[0]["kind"], "error");
    EXPECT_EQ(boxes[0]["buttons"], Json::array({"ok"}));
    EXPECT_EQ(boxes[0]["text"], c.text);
    const std::vector<Json> menus = OfType(run.lines(), "menu");
    ASSERT_EQ(menus.size(), 1u) << "the session went on";
    const std::vector<std::string> tools = Captions(menus[0]["items"]);
    // Each loaded expert inserts one such item, so the expected number of experts is also the
    // expected number of items.
    EXPECT_EQ(static_cast<std::size_t>(std::count(tools.begin(), tools.end(), "Test &Action")),
              c.experts)
        << c.behaviour << ": a failed load released what it had registered";

    const std::vector<Json> errors = OfType(run.lines(), "load-error");
    ASSERT_EQ(errors.size(), c.loadError ? 1u : 0u) << c.behaviour;
    // An exception in a click handler leaves the add-in loaded, so there is no load-error to look
    // at.
    if (!c.loadError) continue;
    EXPECT_EQ(errors[0]["path"], QZ_TEST_ADDIN_PATH);
    EXPECT_EQ(errors[0]["message"], std::string("its entry point raised an exception: ") + c.text);
    EXPECT_EQ(errors[0].value("exception", Json()), c.text);
  }
}

TEST_F(IdeTest, StrictEndsTheRunFailedOnALoadErrorOrAnExceptionInTheErrorBox) {
  const std::string missing = (dir.path() / "missing.so").string();
  struct Case {
    const char* behaviour;
    std::vector<std::string> args;
    const char* script;
    const char* why;  // the last line's, or null when the run passes
  };
  // The missing file appears twice, with and without --strict, to show that the option alone turns
  // the same load error into a failed run. The throw-ctor case counts on both sides, as one failed
  // load and one exception in the error box.
  const Case cases[] = {
      {"", {"--strict"}, "menu &File\n", nullptr},
      {"",
       {"--strict", "--expert", missing},
       "menu &File\n",
       "--strict: 1 add-in could not be loaded; exit status 1"},
      {"", {"--expert", missing}, "menu &File\n", nullptr},
      {"throw-click",
       {"--strict"},
       "click &Tools \"Test &Action\"\nanswer ok\n",
       "--strict: 1 exception reached the IDE's error box; exit status 1"},
      {"throw-ctor",
       {"--strict"},
       "answer ok\n",
       "--strict: 1 add-in could not be loaded and 1 exception reached the IDE's error box; "
       "exit status 1"},
  };
  for (const Case& c : cases) {
    SetAddInBehaviour(c.behaviour);
    IdeRun run(dir, c.script, c.args);
    ASSERT_TRUE(run.Start());
    // Run is called before the lines are read, because the reason is printed at the very end of
    // the session.
    const int status = run.Run();
    const std::vector<Json> lines = run.lines();
    ASSERT_FALSE(lines.empty());
    if (c.why == nullptr) {
      EXPECT_EQ(status, 0) << run.out();
      EXPECT_TRUE(OfType(lines, "error").empty()) << run.out();
      continue;
    }
    EXPECT_EQ(status, 1) << c.why;
    // The reason has to be the last line, after the release and all other output, where someone
    // reading a log looks first.
    EXPECT_EQ(lines.back()["type"], "error") << run.out();
    EXPECT_EQ(lines.back()["message"], c.why);
  }
}

TEST_F(IdeTest, ExpectChecksAnItemAndSaysWhatItFound) {
  struct Case {
    const char* line;
    const char* error;  // null: as expected
  };
  // An item below a missing parent also counts as absent, so "Nope Deeper" passes. For --checked
  // --hidden the message says "visible unchecked, not hidden checked": it names just the states
  // that differ, in a fixed order and not the order typed, and then gives the full state in
  // brackets. Two options that contradict each other give the usage line instead of a check.
  const Case cases[] = {
      {"expect &File E&xit", nullptr},
      {"expect --enabled --visible --unchecked &File E&xit", nullptr},
      {"expect --absent &File Nope", nullptr},
      {"expect --absent Nope Deeper", nullptr},
      {"expect --disabled &File E&xit",
       "line 1: expect: &File > E&xit is enabled, not disabled (enabled visible unchecked)"},
      {"expect --checked --hidden &File E&xit",
       "line 1: expect: &File > E&xit is visible unchecked, not hidden checked (enabled visible "
       "unchecked)"},
      {"expect &File Nope",
       "line 1: expect: &File > Nope is missing: no item 'Nope' in &File; its items: "
       "&New..., New Applica&tion, New &Form, New &Data Module, &Open..., Open P&roject..., "
       "&Reopen, &Save, Save &As..., Save Projec&t As..., Save A&ll, &Close, C&lose All, &Use "
       "Unit..., &Print..., E&xit"},
      {"expect --absent &File E&xit",
       "line 1: expect: &File > E&xit is there (enabled visible unchecked)"},
      {"expect --enabled --disabled &File",
       "line 1: expect: usage: expect [--absent | --enabled|--disabled --visible|--hidden "
       "--checked|--unchecked] [--] PATH..."},
  };
  for (const Case& c : cases) {
    // Runs without an add-in, so that the list of items in the error holds the standard ones only.
    IdeRun run(dir, std::string(c.line) + "\n", {}, true, false);
    ASSERT_TRUE(run.Start());
    const int status = run.Run();
    const std::vector<Json> errors = OfType(run.lines(), "error");
    if (c.error == nullptr) {
      EXPECT_EQ(status, 0) << c.line << "\n" << run.out();
      // A check that passes prints one expect event, so a script's log shows that it was really
      // made.
      EXPECT_EQ(OfType(run.lines(), "expect").size(), 1u) << c.line;
      continue;
    }
    EXPECT_EQ(status, 1) << c.line;
    ASSERT_EQ(errors.size(), 1u) << c.line;
    EXPECT_EQ(errors[0]["message"], c.error);
  }
}

TEST_F(IdeTest, TheLastWordTypedCompletesToCommandsOptionsAndCaptions) {
  using Words = std::vector<std::string>;
  // The add-in is loaded so that there is a caption with a space in it to complete.
  IdeRun run(dir, "");
  ASSERT_TRUE(run.Start());
  const Interpreter& commands = run.ide().interpreter();
  // Each completion is the whole last word and not just its missing end. A caption with a space
  // comes back in quotes, whether or not the quote was typed: both 'Test and Te give 'Test
  // &Action'. What is offered depends on the words before, so "reg set K N V --type d" gives a
  // value type, and "ans" gives nothing while no box is open.
  const struct {
    const char* typed;
    Words completions;
  } cases[] = {
      {"he", {"help"}},
      {"ans", {}},  // no message box is open
      {"menu &F", {"&File"}},
      {"click &Tools 'Test", {"'Test &Action'"}},
      {"click &Tools Te", {"'Test &Action'"}},
      {"menu &File E", {"E&xit"}},
      {"menu &Nope ", {}},
      {"expect --hid", {"--hidden"}},
      {"reg del", {"delete", "delete-key"}},
      {"reg set K N V --type d", {"dword"}},
      {"menu 'unterminated ", {}},
  };
  // The struct has no name, so the loop variable has to be auto.
  for (const auto& c : cases) EXPECT_EQ(commands.Complete(c.typed), c.completions) << c.typed;
}

TEST_F(IdeTest, EchoShowsEachLineBeforeItsOutputInTextModeOnly) {
  // A comment, a command, an empty line and another command: the four kinds of line that echo has
  // to treat.
  const std::string script = "# the Help menu\nmenu &Help\n\nrelease\n";
  {
    IdeRun text(dir, script, {"--echo"}, false, false);
    ASSERT_TRUE(text.Start());
    EXPECT_EQ(text.Run(), 0);
    // The comment is echoed as it stands, without the prompt that goes before a command.
    EXPECT_TRUE(text.out().starts_with(
        "# the Help menu\nqzhost> menu &Help\n&Contents  [HelpContentsItem]"))
        << text.out();
    // The first line break ends the menu's output and the second is the echoed empty line. No
    // add-in was loaded, so the release counts 0 experts.
    EXPECT_TRUE(text.out().ends_with("\n\nqzhost> release\nreleased 0 expert(s)\n")) << text.out();
  }
  IdeRun json(dir, script, {"--echo"}, true, false);
  ASSERT_TRUE(json.Start());
  EXPECT_EQ(json.Run(), 0);
  EXPECT_EQ(json.lines().size(), 4u) << "menu, done, release, done: JSON lines only";
}

TEST_F(IdeTest, MessageBoxReadsItsAnswerFromTheFollowingLines) {
  SetAddInBehaviour("ask");
  IdeRun run(dir,
             "click &Tools \"Test &Action\"\n"
             "answer maybe\n"
             "menu &Help\n"
             "click &File &Open...\n"
             "answer no\n"
             "menu &Tools\n");
  ASSERT_TRUE(run.Start());
  // The two refused lines fail the run even though the box was answered properly in the end.
  EXPECT_EQ(run.Run(), 1) << "two lines failed";
  const std::vector<Json> lines = run.lines();
  const std::vector<Json> errors = OfType(lines, "error");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0]["message"],
            "line 2: answer: the message box has no button 'maybe'; its buttons: yes|no|cancel");
  EXPECT_EQ(errors[1]["message"], "line 4: click: not available while a message box is open");
  EXPECT_EQ(OfType(lines, "message-box-close").at(0)["button"], "no");

  // Each line ends with its own done; the click that opened the box ends after the answer.
  std::vector<std::string> done;
  for (const Json& d : OfType(lines, "done")) done.push_back(d["command"]);
  EXPECT_EQ(done, (std::vector<std::string>{"answer", "menu", "click", "answer", "click", "menu"}));
  // The handler writes the button's result into a caption in the Tools menu, which proves that the
  // answer came back to the add-in.
  EXPECT_EQ(Captions(OfType(lines, "menu").back()["items"])[4],
            "Answer " + std::to_string(classlib::mrNo));
}

TEST_F(IdeTest, ModalFormTakesCloseAndTheCommandsThatMakeSense) {
  SetAddInBehaviour("modal");
  IdeRun run(dir,
             "click &Tools \"Test &Action\"\n"
             "editor\n"
             "release\n"
             "answer ok\n"
             "close\n"
             "close\n"
             "menu &Tools\n");
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.Run(), 1);
  const std::vector<Json> lines = run.lines();
  EXPECT_EQ(OfType(lines, "modal-open").at(0)["form"], "TestDialog");
  EXPECT_EQ(OfType(lines, "modal-open").at(0)["caption"], "Test Dialog");
  // The close command acts like the form's close button, so the result is mrCancel.
  EXPECT_EQ(OfType(lines, "modal-close").at(0)["result"], classlib::mrCancel);
  // The editor command ran inside the modal form, unlike release.
  EXPECT_EQ(OfType(lines, "editor").size(), 1u);
  const std::vector<Json> errors = OfType(lines, "error");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0]["message"],
            "line 3: release: not available while the modal form TestDialog is open");
  EXPECT_EQ(errors[1]["message"],
            "line 4: answer: the modal form TestDialog is open, not a message box");
  EXPECT_EQ(errors[2]["message"], "line 6: close: no modal form is open");
  EXPECT_EQ(Captions(OfType(lines, "menu").back()["items"])[4],
            "Modal " + std::to_string(classlib::mrCancel));
}

TEST_F(IdeTest, InputEndingWhileModalClosesItAndFailsTheSession) {
  struct Case {
    const char* behaviour;
    const char* closed;  // the event that reports the close
    std::string message;
    int result;
  };
  // Both cases end with mrCancel, by different ways: the box is answered with its cancel button
  // and the form is closed with its close button.
  const Case cases[] = {
      {"ask", "message-box-close",
       "the input ended while a message box was open; closed it with 'cancel'", classlib::mrCancel},
      {"modal", "modal-close",
       "the input ended while the modal form TestDialog was open; closed it with its close button",
       classlib::mrCancel},
  };
  for (const Case& c : cases) {
    SetAddInBehaviour(c.behaviour);
    // The script ends with the click, so the box or form finds no further line to read. Without
    // the forced close the session could not end.
    IdeRun run(dir, "click &Tools \"Test &Action\"\n");
    ASSERT_TRUE(run.Start());
    // The run fails because the script left a modal window unanswered, although the host could
    // close it.
    EXPECT_EQ(run.Run(), 1) << c.behaviour;
    const std::vector<Json> lines = run.lines();
    EXPECT_EQ(OfType(lines, "error").at(0)["message"], c.message);
    EXPECT_EQ(OfType(lines, c.closed).at(0)["result"], c.result);
    EXPECT_EQ(OfType(lines, "release").size(), 1u) << "released all the same";
  }
}

TEST_F(IdeTest, ClickRunsTheHandlerWithTheItemOnlyWhenAUserCould) {
  // The file must really exist, since opening a missing one would give ok false below.
  const std::string source = dir.File("unit1.pas", "unit unit1;");
  // Set before the IDE is made, so that the add-in finds it when it is loaded.
  testsupport::SetEnv("QZ_TEST_ADDIN_FILE", source);
  IdeRun run(dir, "");
  ASSERT_TRUE(run.Start());
  // The test goes through the same interface an add-in uses, which lets it change the flags of
  // items it did not create.
  ide::Ref<ide::TIMainMenuIntf> mainMenu = run.ide().toolServices().GetMainMenu();

  EXPECT_TRUE(run.ide().Execute("click &Tools 'Test &Action'"));
  EXPECT_EQ(OfType(run.lines(), "open-file").at(0)["path"], source) << "the handler read its hint";
  EXPECT_EQ(OfType(run.lines(), "open-file").at(0)["ok"], true);
  EXPECT_TRUE(run.ide().Execute("click &Tools 'Test &Action'")) << "opening it again is fine";
  // The file was opened twice but is listed once.
  EXPECT_EQ(run.ide().editor().files(), std::vector<std::string>{source});

  struct Case {
    const char* item;
    // The mask chooses the flags to change and flags gives their new values: mfEnabled with 0
    // switches enabled off and leaves visible alone. The last case has mask 0 and changes nothing,
    // because TestMenu cannot be clicked simply for being a submenu.
    int mask, flags;
    std::string path;
    const char* reason;
  };
  // The two ToolsMenu cases change the parent and click the child, which must be refused with the
  // same reason: a user could not reach it either.
  const Case cases[] = {
      {"TestActionItem", ide::mfEnabled, 0, "&Tools 'Test &Action'", "disabled"},
      {"TestActionItem", ide::mfVisible, 0, "&Tools 'Test &Action'", "hidden"},
      {"ToolsMenu", ide::mfEnabled, 0, "&Tools 'Test &Action'", "disabled"},
      {"ToolsMenu", ide::mfVisible, 0, "&Tools 'Test &Action'", "hidden"},
      {"TestMenu", 0, 0, "Te&st", "submenu"},
  };
  for (const Case& c : cases) {
    // Items are found by component name here, while the click command takes a path of captions.
    ide::Ref<ide::TIMenuItemIntf> item = mainMenu->FindMenuItem(c.item);
    const int before = item->GetFlags();
    item->SetFlags(c.mask, c.flags);
    // The output grows over the whole test, so the number of opened files is compared before and
    // after the click instead of with a fixed value.
    const std::size_t opened = OfType(run.lines(), "open-file").size();
    EXPECT_TRUE(run.ide().Execute("click " + c.path)) << "not clicking is no error";
    const Json click = OfType(run.lines(), "click").back();
    EXPECT_EQ(click["clicked"], false);
    EXPECT_EQ(click["reason"], c.reason) << c.item;
    EXPECT_EQ(OfType(run.lines(), "open-file").size(), opened) << "no handler ran";
    // Puts all the saved flags back, so that the next case starts with an item that can be
    // clicked.
    item->SetFlags(0xFF, before);
  }
  // The test's own reference is given back before Run ends the session, because references still
  // alive at the release are counted as left over.
  mainMenu.Free();
  run.Run();
}

TEST_F(IdeTest, CursorChangesAreEvents) {
  SetAddInBehaviour("cursor");
  IdeRun run(dir, "click &Tools 'Test &Action'\n");
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.Run(), 0);
  const std::vector<Json> cursors = OfType(run.lines(), "cursor");
  // One event for the change to the hourglass and one for the change back, so each change is
  // reported and not just the last state.
  ASSERT_EQ(cursors.size(), 2u);
  EXPECT_EQ(cursors[0]["cursor"], classlib::crHourGlass);
  EXPECT_EQ(cursors[1]["cursor"], classlib::crDefault);
}

TEST_F(IdeTest, CommandErrorsAreReportedAndTheSessionGoesOn) {
  struct Case {
    const char* line;
    const char* message;
  };
  // A suggestion is added when the typed name differs only in its ampersand or in letter case:
  // File gives '&File' and e&XIT gives 'E&xit', while Nope resembles nothing and gets none. In the
  // reg get case the script holds two backslashes, which become one because the word is not
  // quoted.
  const Case cases[] = {
      {"frobnicate", "line 1: unknown command 'frobnicate' (try 'help')"},
      {"menu &File Nope",
       "line 1: menu: no item 'Nope' in &File; its items: &New..., New Applica&tion, New &Form, "
       "New &Data Module, &Open..., Open P&roject..., &Reopen, &Save, Save &As..., Save Projec&t "
       "As..., Save A&ll, &Close, C&lose All, &Use Unit..., &Print..., E&xit"},
      {"click Nope",
       "line 1: click: no item 'Nope' in the menu bar; its items: &File, &Edit, &Search, &View, "
       "&Project, &Run, &Component, &Database, &Tools, &Help"},
      {"menu File",
       "line 1: menu: no item 'File' in the menu bar; its items: &File, &Edit, &Search, &View, "
       "&Project, &Run, &Component, &Database, &Tools, &Help; "
       "did you mean '&File'?"},
      {"menu &File e&XIT",
       "line 1: menu: no item 'e&XIT' in &File; its items: &New..., New Applica&tion, New &Form, "
       "New &Data Module, &Open..., Open P&roject..., &Reopen, &Save, Save &As..., Save Projec&t "
       "As..., Save A&ll, &Close, C&lose All, &Use Unit..., &Print..., E&xit; "
       "did you mean 'E&xit'?"},
      {"click", "line 1: click: usage: click PATH..."},
      {"editor now", "line 1: editor: usage: editor"},
      {"menu 'unterminated", "line 1: unterminated single quote"},
      {"answer ok", "line 1: answer: no message box is open"},
      {"native-menu &File",
       "line 1: native-menu: needs the IDE's window, which qzhost.exe opens on Windows when there "
       "is a display and --headless is not given; this host runs without windows"},
      {"native-click &File E&xit",
       "line 1: native-click: needs the IDE's window, which qzhost.exe opens on Windows when "
       "there is a display and --headless is not given; this host runs without windows"},
      {"reg get Software\\\\Nope X", "line 1: reg: no such key: Software\\Nope"},
      {"reg frob",
       "line 1: reg: unknown reg command 'frob'; reg list KEY | reg get KEY NAME | "
       "reg set KEY NAME VALUE [--type sz|expand_sz|dword|binary] | "
       "reg delete KEY NAME | reg delete-key KEY | reg export KEY FILE [--unicode] [--clean] | "
       "reg import FILE"},
  };
  for (const Case& c : cases) {
    // The failing line is followed by a comment, an empty line and a good command. This shows that
    // the session goes on, and that neither the comment nor the empty line gives a done event.
    IdeRun run(dir, std::string(c.line) + "\n# a comment\n\nmenu &Help\n", {}, true, false);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.Run(), 1) << c.line;
    const std::vector<Json> lines = run.lines();
    ASSERT_EQ(OfType(lines, "error").size(), 1u) << c.line;
    EXPECT_EQ(OfType(lines, "error")[0]["message"], c.message);
    EXPECT_EQ(OfType(lines, "menu").size(), 1u) << "the next command ran";
    const std::vector<Json> done = OfType(lines, "done");
    // One done for the failing line and one for menu &Help. An ASSERT, because both are read
    // below.
    ASSERT_EQ(done.size(), 2u) << "no done for comments and blank lines";
    EXPECT_EQ(done[0]["ok"], false);
    EXPECT_EQ(done[1]["ok"], true);
  }
  {
    // Help lists only what can be used now: without windows none of their commands, and
    // nothing of a modal scope that is not open.
    SetAddInBehaviour("ask");
    // The first help runs at the top level. The second is read by the message box that the click
    // opened, so the two lists show the two scopes; the answer then closes the box.
    IdeRun help(dir, "help\nclick &Tools 'Test &Action'\nhelp\nanswer yes\n");
    ASSERT_TRUE(help.Start());
    EXPECT_EQ(help.Run(), 0) << help.out();
    const std::vector<Json> lists = OfType(help.lines(), "help");
    ASSERT_EQ(lists.size(), 2u);
    // Collects the names in a set, since the tests ask whether a command is listed and not in
    // which place.
    auto names = [](const Json& list) {
      std::set<std::string> listed;
      for (const Json& c : list["commands"]) listed.insert(c["name"].get<std::string>());
      return listed;
    };
    const std::set<std::string> top = names(lists[0]);
    for (const char* name : {"menu", "click", "expect", "reg", "help"})
      EXPECT_TRUE(top.contains(name)) << name;
    for (const char* name : {"answer", "close", "dialog", "type", "select", "key", "mousedown",
                             "popup", "browse", "screenshot", "native-menu"})
      EXPECT_FALSE(top.contains(name)) << name;
    // Inside the box answer is listed and click is not, which agrees with what the box accepts
    // when the lines are really given.
    const std::set<std::string> inBox = names(lists[1]);
    EXPECT_TRUE(inBox.contains("answer"));
    for (const char* name : {"dialog", "close", "key", "click"})
      EXPECT_FALSE(inBox.contains(name)) << name;
  }
  {
    // In text mode, usage lines are wrapped to the output's width.
    IdeRun help(dir, "help\n", {}, false, false);
    ASSERT_TRUE(help.Start());
    help.Run();
    std::istringstream lines(help.out());
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count)
      EXPECT_LE(line.size(), OutputColumns()) << line;
    // Guards the loop above, which would also pass if help had printed nothing.
    EXPECT_GT(count, 20u);
    // The long usage of reg must break after a bar and go on with an indent, so this piece shows
    // that wrapping took place.
    EXPECT_NE(help.out().find("  reg list KEY | reg get KEY NAME |"), std::string::npos);
  }
  // Text mode: one line on standard error, nothing on standard output.
  IdeRun text(dir, "click Nope\n", {}, false, false);
  ASSERT_TRUE(text.Start());
  EXPECT_EQ(text.Run(), 1);
  EXPECT_EQ(text.err(),
            "qzhost: line 1: click: no item 'Nope' in the menu bar; its items: &File, &Edit, "
            "&Search, &View, &Project, &Run, &Component, &Database, &Tools, &Help\n");
  // The only line here comes from the release at the end of the session; the failing command adds
  // nothing to it.
  EXPECT_EQ(text.out(), "released 0 expert(s)\n");
}

TEST_F(IdeTest, TestAidsChangeWhatTheAddInFinds) {
  struct Case {
    std::vector<std::string> args;
    bool action;  // Test &Action in Tools
    bool menu;    // Te&st on the bar
  };
  // The add-in inserts its action and its menu independently: without the bar it still has the
  // action, without ToolsToolsItem it still has the menu. Without the main menu, or without the
  // tool services that lead to it, it has neither.
  const Case cases[] = {
      {{}, true, true},
      {{"--without", "MainMenu"}, false, false},
      {{"--without", "MenuBar"}, true, false},
      {{"--without", "ToolsToolsItem"}, false, true},
      {{"--no-tool-services"}, false, false},
  };
  for (const Case& c : cases) {
    IdeRun run(dir, "", c.args);
    ASSERT_TRUE(run.Start());
    // A missing menu must not make the load fail; the expert stays registered and merely inserts
    // less.
    EXPECT_EQ(run.ide().experts().ExpertCount(), 1u) << "loaded in every case";
    ide::Ref<ide::TIMainMenuIntf> mainMenu = run.ide().toolServices().GetMainMenu();
    // A reference that holds nothing converts to false, so an item that was not found compares
    // equal to an expected false.
    EXPECT_EQ(static_cast<bool>(mainMenu->FindMenuItem("TestActionItem")), c.action);
    EXPECT_EQ(static_cast<bool>(mainMenu->FindMenuItem("TestMenu")), c.menu);
  }

  {
    IdeRun noForm(dir, "splash\n", {"--no-splash-form"});
    ASSERT_TRUE(noForm.Start());
    // The splash form is normally the first component, so without it the application owns none.
    EXPECT_EQ(classlib::Application->ComponentCount(), 0);
    noForm.Run();
    EXPECT_TRUE(OfType(noForm.lines(), "splash").at(0)["form"].is_null());
  }
  // The command line refuses such a name (Options_test); options made in-process are refused
  // when the IDE starts.
  Options options =
      ParseOptions({"qzhost", "--json", "--registry", (dir.path() / "h.db").string()}, "");
  // Added after ParseOptions has returned, which gets the name past the check of the command line.
  options.without.push_back("NoSuchItem");
  std::istringstream in;
  StreamLineSource source(in);
  std::ostringstream out, err;
  Ide bogus(options, source, out, err);
  // Start itself must refuse the name, and report it on the normal output as a JSON line because
  // --json was given.
  EXPECT_FALSE(bogus.Start());
  EXPECT_EQ(OfType(JsonLines(out.str()), "error").at(0)["message"],
            "--without: the standard menus have no item named NoSuchItem");
}

TEST_F(IdeTest, OpenFileAndOpenProjectNeedAnExistingFile) {
  const std::string project = dir.File("demo.dpr", "program demo;");
  IdeRun run(dir, "", {}, true, false);
  ASSERT_TRUE(run.Start());
  ide::TIToolServices& services = run.ide().toolServices();
  EXPECT_TRUE(services.OpenProject(project));
  // A failed attempt must not replace the open project, which is checked two lines further down.
  EXPECT_FALSE(services.OpenProject((dir.path() / "none.dpr").string()));
  EXPECT_FALSE(services.OpenFile(dir.path().string())) << "a directory is no file";
  EXPECT_EQ(services.GetProjectName(), project);
  EXPECT_EQ(services.GetUnitCount(), 0);
  EXPECT_TRUE(run.ide().Execute("editor"));
  const std::vector<Json> lines = run.lines();
  ASSERT_EQ(OfType(lines, "open-project").size(), 2u);
  // An attempt that fails is reported too, with ok false, so there are two events for the two
  // calls.
  EXPECT_EQ(OfType(lines, "open-project")[1]["ok"], false);
  EXPECT_EQ(OfType(lines, "open-file").at(0)["ok"], false);
  EXPECT_EQ(OfType(lines, "editor").at(0)["project"], project);
}

TEST_F(IdeTest, RegistryCommandsRoundTripEveryType) {
  IdeRun run(dir,
             "reg set 'HKEY_CURRENT_USER\\Software\\T' S 'caf\xe9 ok'\n"
             "reg set 'Software\\T' D 0xFFFFFFFF --type dword\n"
             "reg set 'Software\\T' N -1 --type=dword\n"
             "reg set 'Software\\T' B 00ff10 --type binary\n"
             "reg set 'Software\\T' E '%PATH%' --type expand_sz\n"
             "reg set 'Software\\T\\Sub' X ''\n"
             "reg get 'Software\\T' d\n"
             "reg list 'Software\\T'\n"
             "reg delete 'Software\\T' S\n"
             "reg delete 'Software\\T' S\n"
             "reg delete-key 'Software\\T'\n"
             "reg list 'Software\\T'\n"
             "reg set K V x --type qword\n"
             "reg set K V 4294967296 --type dword\n"
             "reg set K V 0g --type binary\n",
             {}, true, false);
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.Run(), 1);
  const std::vector<Json> lines = run.lines();
  // 0xFFFFFFFF has to come back as an unsigned number and not as -1.
  EXPECT_EQ(OfType(lines, "reg-value").at(0)["data"], 4294967295u);
  // The event gives the name as it was stored, not as it was asked for.
  EXPECT_EQ(OfType(lines, "reg-value").at(0)["name"], "D");
  const Json list = OfType(lines, "reg-list").at(0);
  // Only the direct subkey is listed, by its own name and without the path.
  EXPECT_EQ(list["keys"], Json::array({"Sub"}));
  ASSERT_EQ(list["values"].size(), 5u);
  // The values stand in the order they were set. The single byte E9 comes out as the character
  // U+00E9, and the -1 of N is stored as 4294967295, the same 32 bits as D.
  const Json expected = Json::parse(R"([
    {"name":"S","type":"REG_SZ","data":"caf\u00e9 ok"},
    {"name":"D","type":"REG_DWORD","data":4294967295},
    {"name":"N","type":"REG_DWORD","data":4294967295},
    {"name":"B","type":"REG_BINARY","data":"00ff10"},
    {"name":"E","type":"REG_EXPAND_SZ","data":"%PATH%"}])");
  EXPECT_EQ(list["values"].dump(), expected.dump());
  const std::vector<Json> errors = OfType(lines, "error");
  ASSERT_EQ(errors.size(), 5u);
  EXPECT_EQ(errors[0]["message"], "line 10: reg: no value 'S' in key Software\\T");
  EXPECT_EQ(errors[1]["message"], "line 12: reg: no such key: Software\\T");
  EXPECT_EQ(errors[2]["message"],
            "line 13: reg: unknown value type 'qword' (sz, expand_sz, dword or binary)");
  EXPECT_TRUE(errors[3]["message"].get<std::string>().starts_with(
      "line 14: reg: '4294967296' is not a dword"));
  EXPECT_EQ(errors[4]["message"],
            "line 15: reg: '0g' is not binary data (hex digits, two per byte)");
}

TEST_F(IdeTest, RegistrySetTakesWordsThatBeginWithDashesAfterTheEndOfOptions) {
  struct Case {
    const char* words;  // after "reg set"
    const char* name;
    Json data;  // the value stored
  };
  // The first -- ends the options and whatever follows is a plain word: in "K A -- --" the second
  // one is the value. In the last case --type=dword comes after it and so becomes the name of the
  // value, stored as a string. In the fourth case --5 is taken as the value and then refused as a
  // dword, not read as an option.
  const Case cases[] = {
      {"K A -- --", "A", "--"},
      {"K B --x", "B", "--x"},
      {"K C -- --type", "C", "--type"},
      {"--type dword K D -- --5", "D", nullptr},  // not a dword: refused
      {"--type=dword -- K E 5", "E", 5},
      {"-- K --type=dword --", "--type=dword", "--"},
  };
  std::string script;
  for (const Case& c : cases) script += std::string("reg set ") + c.words + "\n";
  // The -- ends the options here and leaves no VALUE, so this seventh line must give the usage
  // text.
  script += "reg set K N --\n";
  IdeRun run(dir, script, {}, true, false);
  ASSERT_TRUE(run.Start());
  EXPECT_EQ(run.Run(), 1);
  const std::vector<Json> lines = run.lines();
  const std::vector<Json> set = OfType(lines, "reg-set");
  // Six cases less the refused one. An ASSERT, because the loop below indexes this list.
  ASSERT_EQ(set.size(), 5u);
  std::size_t next = 0;
  for (const Case& c : cases) {
    // The refused case has no reg-set event, so next must not advance for it; otherwise the later
    // cases would be compared with the wrong events.
    if (c.data.is_null()) continue;
    EXPECT_EQ(set[next]["name"], c.name) << c.words;
    EXPECT_EQ(set[next]["data"], c.data) << c.words;
    ++next;
  }
  const std::vector<Json> errors = OfType(lines, "error");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(
      errors[0]["message"].get<std::string>().starts_with("line 4: reg: '--5' is not a dword"));
  EXPECT_EQ(errors[1]["message"],
            "line 7: reg: usage: reg set KEY NAME VALUE [--type sz|expand_sz|dword|binary] (a "
            "word that is or begins with -- goes after a word -- that ends the options)");
}

}  // namespace
}  // namespace qzhost
