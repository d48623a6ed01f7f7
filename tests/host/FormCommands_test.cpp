// The commands of a modal form: its description and the user's actions on its controls,
// driven in-process on a small form read from a form text.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "classlib/FormReader.h"
#include "classlib/Forms.h"
#include "classlib/Grids.h"

namespace qzhost {
namespace {

using testing::IdeRun;
using testing::OfType;
using testing::TempDir;

// The tests look components up by these names, and the order of the objects matters too: it is the
// order of the dialog description and gives the first focus. A component added, moved or renamed
// needs the expected lists below changed with it. #233 is the ANSI code 0xE9, é, which the output
// carries as the UTF-8 bytes C3 A9.
constexpr const char* kFormText = R"(object TestForm: TForm
  Caption = 'Test '#233'dit'
  object Panel1: TPanel
    Left = 2
    Top = 3
    Width = 300
    Height = 200
    object NameEdit: TEdit
      Left = 10
      Top = 12
      Width = 100
      Height = 24
      Hint = 'your name'
      OnChange = Changed
    end
    object KindCombo: TComboBox
      Items.Strings = ( 'One' 'Two' )
      OnChange = Changed
    end
    object Grid: TStringGrid
      FixedCols = 0
      ColCount = 2
      RowCount = 3
      Options = [goFixedVertLine, goRowSelect]
      OnClick = Changed
    end
    object ShowXBX: TCheckBox
      Caption = '&Show'
      OnClick = Changed
    end
  end
  object HiddenPNL: TPanel
    Visible = False
    object HiddenBtn: TButton
      OnClick = Changed
    end
  end
  object Note: TLabel
    Caption = 'a'#10#13#9'b'
  end
  object Logo: TImage
    PopupMenu = Menu
    OnMouseDown = Mouse
  end
  object ReadOnlyEdit: TEdit
    ReadOnly = True
    OnChange = Changed
  end
  object OKBtn: TButton
    Caption = 'OK'
    Default = True
    ModalResult = mrOk
    OnClick = Changed
  end
  object CancelBtn: TButton
    Caption = 'Cancel'
    Cancel = True
    ModalResult = mrCancel
  end
  object OffBtn: TButton
    Enabled = False
    OnClick = Changed
  end
  object FailBtn: TButton
    OnClick = Fail
  end
  object Menu: TPopupMenu
    object MenuItem1: TMenuItem
      Caption = '&Item'
    end
  end
end
)";

// Gives the key under which a handler call is counted. The cast yields null for a null sender as
// well as for an object that is no component, so both count under "?" and show up as an unexpected
// entry when calls is compared.
std::string NameOf(classlib::TObject* sender) {
  auto* component = dynamic_cast<classlib::TComponent*>(sender);
  return component == nullptr ? "?" : component->Name();
}

// Shows the test form modally in a started IDE; the form reads its user's actions from the
// script, and the rest of the script runs after it has closed.
class FormCommandsTest : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE needs that. When Start fails it leaves just this function:
  // the calling test goes on, with result and status still at -1 or at the values of the previous
  // Show.
  void Show(const std::string& script, bool json = true) {
    run.reset();  // one started IDE at a time
    run = std::make_unique<IdeRun>(dir, script, std::vector<std::string>{}, json, false);
    ASSERT_TRUE(run->Start());
    form = new classlib::TForm(classlib::Application);
    // The table links the handler names of the form text to code, so it is filled before the
    // reader gets it. The counts in calls go on growing over several Show calls unless a test
    // clears them.
    classlib::TMethodTable methods;
    methods.Add("Changed", [this](classlib::TObject* sender) { ++calls[NameOf(sender)]; });
    methods.Add("Fail", [](classlib::TObject*) { throw std::runtime_error("the handler failed"); });
    methods.AddMouse("Mouse", [this](classlib::TObject*, classlib::TMouseButton button,
                                     classlib::TShiftState shift, int x, int y) {
      mouse.push_back({static_cast<int>(button), static_cast<int>(shift), x, y});
    });
    classlib::ReadComponentText(*form, kFormText, methods);
    // Column first, then row: this fills the second column of the last row.
    classlib::FindChild<classlib::TStringGrid>(*form, "Grid").SetCell(1, 2, "caf\xe9");
    // ShowModal takes script lines until one closes the form, so Run sees just what is left, such
    // as a dialog line after close. status still becomes 1 for lines that failed while the form
    // was open.
    result = form->ShowModal();
    status = run->Run();
  }
  std::vector<Json> Actions() const { return OfType(run->lines(), "action"); }

  TempDir dir;
  std::map<std::string, int> calls;
  std::vector<std::vector<int>> mouse;  // button, shift, x, y
  std::unique_ptr<IdeRun> run;
  classlib::TForm* form = nullptr;  // owned by the application
  int result = -1;
  int status = -1;
};

TEST_F(FormCommandsTest, DialogDescribesEveryComponentInCreationOrder) {
  Show("dialog\nclose\n");
  EXPECT_EQ(status, 0) << run->out();
  const Json d = OfType(run->lines(), "dialog").at(0);
  EXPECT_EQ(d["form"], "TestForm");
  EXPECT_EQ(d["class"], "TForm");
  // The literal is split because a hex escape takes in the hex digits that follow it: in one
  // piece, the d of dit would become part of \xa9.
  EXPECT_EQ(d["caption"],
            "Test \xc3\xa9"
            "dit")
      << "ANSI text as its characters";
  EXPECT_EQ(d["modalResult"], 0);
  EXPECT_EQ(d["focus"], "NameEdit") << "a form opens on its first control in tab order";

  std::vector<std::string> names;
  for (const auto& [name, value] : d["controls"].items()) names.push_back(name);
  // A parent comes before its children, as in the form text. The names are not in alphabetical
  // order, so the comparison also fails if the JSON object sorts its keys.
  EXPECT_EQ(names, (std::vector<std::string>{"Panel1", "NameEdit", "KindCombo", "Grid", "ShowXBX",
                                             "HiddenPNL", "HiddenBtn", "Note", "Logo",
                                             "ReadOnlyEdit", "OKBtn", "CancelBtn", "OffBtn",
                                             "FailBtn", "Menu", "MenuItem1"}));

  const Json& c = d["controls"];
  EXPECT_EQ(c["Note"]["caption"], "a\n\r\tb") << "control characters intact";
  EXPECT_EQ(c["Note"]["parent"], "TestForm");
  const Json edit = c["NameEdit"];
  EXPECT_EQ(edit["class"], "TEdit");
  EXPECT_EQ(edit["parent"], "Panel1");
  EXPECT_EQ(std::vector<int>({edit["left"], edit["top"], edit["width"], edit["height"]}),
            std::vector<int>({10, 12, 100, 24}));
  EXPECT_EQ(edit["text"], "");
  EXPECT_EQ(edit["hint"], "your name");
  EXPECT_EQ(c["KindCombo"]["items"], Json::array({"One", "Two"}));
  EXPECT_EQ(c["KindCombo"]["itemIndex"], -1);
  EXPECT_EQ(c["Grid"]["rowCount"], 3);
  EXPECT_EQ(c["Grid"]["colCount"], 2);
  // The form text sets no FixedRows, so this is the grid's default. Row 0 is thus fixed, and the
  // selection checked below starts at row 1, the first one that can be selected.
  EXPECT_EQ(c["Grid"]["fixedRows"], 1);
  // The outer array holds rows, the inner ones columns: 3 rows of 2 cells, with the cell set at
  // column 1, row 2 as the last entry.
  EXPECT_EQ(c["Grid"]["cells"], Json::parse(R"([["",""],["",""],["","caf\u00e9"]])"));
  EXPECT_EQ(c["Grid"]["selectedRow"], 1);
  EXPECT_EQ(c["ShowXBX"]["caption"], "&Show");
  EXPECT_EQ(c["ShowXBX"]["checked"], false);
  EXPECT_EQ(c["OKBtn"]["default"], true);
  EXPECT_EQ(c["OKBtn"]["cancel"], false);
  EXPECT_EQ(c["OKBtn"]["modalResult"], classlib::mrOk);
  EXPECT_EQ(c["CancelBtn"]["cancel"], true);
  EXPECT_EQ(c["OffBtn"]["enabled"], false);
  EXPECT_EQ(c["OffBtn"]["usable"], false);
  EXPECT_EQ(c["HiddenBtn"]["visible"], true);
  EXPECT_EQ(c["HiddenBtn"]["usable"], false) << "on a hidden panel";
  EXPECT_EQ(c["Logo"]["popupMenu"], "Menu");
  EXPECT_TRUE(c["Logo"]["picture"].is_null());
  EXPECT_TRUE(c["NameEdit"]["popupMenu"].is_null());
  EXPECT_EQ(c["Menu"]["items"][0]["caption"], "&Item");
  EXPECT_EQ(c["Menu"]["items"][0]["name"], "MenuItem1");
  EXPECT_TRUE(c["Menu"]["left"].is_null()) << "not a control";
  EXPECT_EQ(c["MenuItem1"]["parent"], "Menu");
}

TEST_F(FormCommandsTest, DialogInTextModeEscapesControlCharacters) {
  Show("dialog\nclose\n", false);
  const std::string out = run->out();
  EXPECT_NE(out.find("form TestForm (TForm) \"Test \xc3\xa9"
                     "dit\", modal result 0, focus NameEdit\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  Note (TLabel) on TestForm at 0,0 size 0x0 caption=\"a\\n\\r\\tb\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("      2: \"\" \"caf\xc3\xa9\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  OffBtn (TButton) on TestForm at 0,0 size 0x0 disabled"), std::string::npos);
  EXPECT_NE(out.find("    \"&Item\" [MenuItem1]\n"), std::string::npos) << out;
}

TEST_F(FormCommandsTest, ActionsWorkTheControlsAndReportAfterTheyReturn) {
  // Each line works on the state the earlier ones left. Three is not among the combo box's items,
  // yet typing it is accepted; selecting item 1 then replaces it with Two. The handler of FailBtn
  // throws, which opens a message box, so answer ok must follow directly. dialog records the state
  // before OKBtn closes the form.
  Show(
      "type NameEdit abc\n"
      "type KindCombo Three\n"
      "select KindCombo 1\n"
      "select Grid 2\n"
      "click ShowXBX\n"
      "mousedown Logo left 3 4\n"
      "click FailBtn\n"
      "answer ok\n"
      "dialog\n"
      "click OKBtn\n");
  EXPECT_EQ(result, classlib::mrOk) << run->out();
  EXPECT_EQ(status, 0);
  // KindCombo counts twice, once for type and once for select. FailBtn is absent because its
  // handler throws instead of counting, and Logo because its handler fills mouse.
  EXPECT_EQ(calls,
            (std::map<std::string, int>{
                {"NameEdit", 1}, {"KindCombo", 2}, {"Grid", 1}, {"ShowXBX", 1}, {"OKBtn", 1}}));
  EXPECT_EQ(mouse, (std::vector<std::vector<int>>{{0, classlib::ssLeft, 3, 4}}));

  const Json c = OfType(run->lines(), "dialog").at(0)["controls"];
  EXPECT_EQ(c["NameEdit"]["text"], "abc");
  EXPECT_EQ(c["KindCombo"]["text"], "Two");
  EXPECT_EQ(c["KindCombo"]["itemIndex"], 1);
  EXPECT_EQ(c["Grid"]["selectedRow"], 2);
  EXPECT_EQ(c["ShowXBX"]["checked"], true);

  std::vector<std::string> actions;
  for (const Json& a : Actions()) {
    // An action counts as done once the control took it, so even the click whose handler threw
    // reports true.
    EXPECT_EQ(a["done"], true) << a;
    actions.push_back(a["action"].get<std::string>() + " " + a["control"].get<std::string>());
  }
  EXPECT_EQ(actions, (std::vector<std::string>{"type NameEdit", "type KindCombo",
                                               "select KindCombo", "select Grid", "click ShowXBX",
                                               "mousedown Logo", "click FailBtn", "click OKBtn"}));
  EXPECT_EQ(Actions()[0]["text"], "abc");
  EXPECT_EQ(Actions()[3]["index"], 2);
  EXPECT_EQ(Actions()[5]["button"], "left");

  // What an action causes prints while it runs; its own line follows when it has returned.
  std::vector<std::string> order;
  // The box raised by FailBtn opens and closes before that click's line. The click on OKBtn
  // reports before modal-close, so the form closes after the click has returned, not within it.
  for (const Json& line : run->lines()) {
    const std::string type = line["type"];
    if (type == "message-box" || type == "message-box-close" || type == "modal-close")
      order.push_back(type);
    if (type == "action" && (line["control"] == "FailBtn" || line["control"] == "OKBtn"))
      order.push_back("action " + line["control"].get<std::string>());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"message-box", "message-box-close", "action FailBtn",
                                             "action OKBtn", "modal-close"}));
  EXPECT_EQ(OfType(run->lines(), "message-box").at(0)["text"], "the handler failed");
}

TEST_F(FormCommandsTest, UnusableControlsTakeNoActionAndSaySo) {
  // HiddenBtn is visible in itself but sits on a hidden panel, and row 0 of Grid is its fixed row.
  // Refused actions leave the form open, so close has to end it.
  Show(
      "click OffBtn\n"
      "click HiddenBtn\n"
      "mousedown HiddenBtn right\n"
      "type ReadOnlyEdit x\n"
      "select Grid 0\n"
      "close\n");
  EXPECT_EQ(status, 0) << "refusals are no errors: " << run->out();
  EXPECT_TRUE(calls.empty()) << "no handler ran";
  const std::vector<std::vector<std::string>> expected = {{"click", "OffBtn", "disabled"},
                                                          {"click", "HiddenBtn", "hidden"},
                                                          {"mousedown", "HiddenBtn", "hidden"},
                                                          {"type", "ReadOnlyEdit", "read-only"},
                                                          {"select", "Grid", "fixed row"}};
  std::vector<std::vector<std::string>> refused;
  for (const Json& a : Actions()) {
    EXPECT_EQ(a["done"], false);
    refused.push_back({a["action"].get<std::string>(), a["control"].get<std::string>(),
                       a["reason"].get<std::string>()});
  }
  EXPECT_EQ(refused, expected);
}

TEST_F(FormCommandsTest, BadNamesAndArgumentsAreErrors) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The position in this table gives the line number in the message: the script has one line for
  // each case, so entry i is reported as line i + 1. A new case must therefore stay a single
  // script line.
  const Case cases[] = {
      {"click Nope", "click: the form TestForm has no control named 'Nope'"},
      {"click Menu", "click: Menu is a TPopupMenu, not a control"},
      {"type OKBtn x", "type: OKBtn is a TButton; type takes an edit box or a combo box"},
      {"type NameEdit", "type: usage: type CONTROL TEXT"},
      {"select Grid 3", "select: Grid has no row 3 (rows 0 to 2)"},
      {"select KindCombo 2", "select: KindCombo has no item 2 (items 0 to 1)"},
      {"select KindCombo x", "select: INDEX must be a whole number, not 'x'"},
      {"select ShowXBX 0",
       "select: ShowXBX is a TCheckBox; select takes a string grid or a combo box"},
      {"mousedown Logo up", "mousedown: usage: mousedown CONTROL left|right|middle [X Y]"},
      {"key f1", "key: usage: key enter|escape|tab|shift+tab|alt+LETTER"},
      {"popup x", "popup: the modal form TestForm is open, not a pop-up menu"},
      {"browse ok", "browse: the modal form TestForm is open, not a folder dialog"},
  };
  std::string script;
  for (const Case& c : cases) script += std::string(c.line) + "\n";
  Show(script + "close\ndialog\n");
  EXPECT_EQ(status, 1);
  const std::vector<Json> errors = OfType(run->lines(), "error");
  ASSERT_EQ(errors.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(errors[i]["message"], "line " + std::to_string(i + 1) + ": " + cases[i].message);
  EXPECT_EQ(errors.back()["message"],
            "line " + std::to_string(std::size(cases) + 2) + ": dialog: no modal form is open");
  EXPECT_TRUE(Actions().empty());
  EXPECT_TRUE(calls.empty());
}

TEST_F(FormCommandsTest, KeysPressTheFormsButtonsAndMoveTheFocus) {
  struct Case {
    const char* line;
    int result;
  };
  for (const Case& c :
       {Case{"key enter", classlib::mrOk}, Case{"key escape", classlib::mrCancel}}) {
    // Cleared in each pass, so that after the loop calls holds the escape run alone, without the
    // click on OKBtn that enter caused.
    calls.clear();
    Show(std::string(c.line) + "\n");
    EXPECT_EQ(result, c.result) << c.line;
    EXPECT_EQ(status, 0) << c.line;
    EXPECT_EQ(Actions().at(0)["done"], true);
  }
  EXPECT_EQ(calls["OKBtn"], 0) << "escape clicked Cancel";

  // The three descriptions give the focus before tab, after tab and after alt+s. The S comes from
  // the caption &Show, and the jump passes over Grid, which lies between.
  Show("dialog\nkey tab\ndialog\nkey alt+s\ndialog\nclose\n");
  const std::vector<Json> dialogs = OfType(run->lines(), "dialog");
  EXPECT_EQ(dialogs.at(0)["focus"], "NameEdit") << "first in focus order";
  EXPECT_EQ(dialogs.at(1)["focus"], "KindCombo") << "tab moves to the next one";
  EXPECT_EQ(dialogs.at(2)["focus"], "ShowXBX") << "its accelerator focuses and clicks it";
  EXPECT_EQ(dialogs.at(2)["controls"]["ShowXBX"]["checked"], true);

  // Without a usable default button Enter does nothing, which the action says.
  run.reset();
  // Built without Show, which would read the test form with its default button. bare has no
  // controls, so enter finds nothing to press and the form stays open until close, whose result is
  // mrCancel.
  run =
      std::make_unique<IdeRun>(dir, "key enter\nclose\n", std::vector<std::string>{}, true, false);
  ASSERT_TRUE(run->Start());
  classlib::TForm bare(classlib::Application);
  EXPECT_EQ(bare.ShowModal(), classlib::mrCancel);
  EXPECT_EQ(Actions().at(0)["reason"], "no default button");
}

}  // namespace
}  // namespace qzhost
