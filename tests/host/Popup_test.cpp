// Pop-up menus: a right mouse-down opens a control's menu, which is modal until an item is
// chosen or the menu is closed; the chosen item runs after the menu has closed.
#include <memory>
#include <string>
#include <vector>

#include "HostTestSupport.h"
#include "classlib/FormReader.h"
#include "classlib/Forms.h"

namespace qzhost {
namespace {

using testing::IdeRun;
using testing::OfType;
using testing::TempDir;

// Runs scripts against a real modal form inside the test's own process. Show starts an IDE, builds
// the form from this text and shows it; the script then opens, inspects and answers the menu from
// within ShowModal, and Run reads what is left. The tests compare the host's JSON lines with what
// the handlers noted in chosen and mouse. The handler names in this text, Chosen and Mouse, have
// to match those that Show registers. Logo has the menu and Plain has none, which shows that the
// menu depends on the control.
constexpr const char* kFormText = R"(object PopupForm: TForm
  object Logo: TImage
    PopupMenu = Menu
    OnMouseDown = Mouse
  end
  object Plain: TLabel
    OnMouseDown = Mouse
  end
  object Menu: TPopupMenu
    object ListItem: TMenuItem
      Caption = 'Create &List'
      OnClick = Chosen
    end
    object OffItem: TMenuItem
      Caption = 'Off'
      Enabled = False
      OnClick = Chosen
    end
    object Line: TMenuItem
      Caption = '-'
    end
    object MoreItem: TMenuItem
      Caption = 'More'
      object DeepItem: TMenuItem
        Caption = 'Deep'
        OnClick = Chosen
      end
    end
  end
end
)";

class PopupTest : public ::testing::Test {
 protected:
  // Shows the form modally on script; the rest of the script runs after it has closed.
  void Show(const std::string& script) {
    // Destroys the previous run first; the assignment below would build the new one while the old
    // one still existed. With the clearing of both lists this lets a test call Show repeatedly.
    run.reset();
    chosen.clear();
    mouse.clear();
    run = std::make_unique<IdeRun>(dir, script, std::vector<std::string>{}, true, false);
    // A failure here leaves only Show, not the calling test, so result and status then keep their
    // earlier values.
    ASSERT_TRUE(run->Start());
    auto* form = new classlib::TForm(classlib::Application);
    classlib::TMethodTable methods;
    // An item records what the user saw when it ran: what was open, and how many pop-ups
    // had been reported closed.
    methods.Add("Chosen", [this](classlib::TObject* sender) {
      // Gives, for example, "ListItem in the modal form PopupForm after 1 close": the current
      // scope is the form's again and popup-close has been printed. An item run too early would
      // name another scope or count 0.
      chosen.push_back(dynamic_cast<classlib::TComponent*>(sender)->Name() + " in " +
                       run->ide().interpreter().currentScope()->Description() + " after " +
                       std::to_string(OfType(run->lines(), "popup-close").size()) + " close");
    });
    methods.AddMouse("Mouse", [this](classlib::TObject* sender, classlib::TMouseButton button,
                                     classlib::TShiftState, int x, int y) {
      // "Logo 1 5,6" is the right button at 5,6; the left button is 0.
      mouse.push_back(dynamic_cast<classlib::TComponent*>(sender)->Name() + " " +
                      std::to_string(static_cast<int>(button)) + " " + std::to_string(x) + "," +
                      std::to_string(y));
    });
    classlib::ReadComponentText(*form, kFormText, methods);
    // Returns once the script or the end of input has closed the form, so Run sees only the lines
    // after that.
    result = form->ShowModal();
    status = run->Run();
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> messages;
    for (const Json& e : OfType(run->lines(), "error")) messages.push_back(e["message"]);
    return messages;
  }

  TempDir dir;
  std::unique_ptr<IdeRun> run;
  std::vector<std::string> chosen;
  std::vector<std::string> mouse;
  int result = -1;
  int status = -1;
};

TEST_F(PopupTest, RightMouseDownOpensTheMenuAndTheItemRunsAfterItClosed) {
  Show(
      "mousedown Plain right\n"
      "mousedown Logo left\n"
      "mousedown Logo right 5 6\n"
      "dialog\n"
      "click Logo\n"
      "popup Off\n"
      "popup More\n"
      "popup -\n"
      "popup Nope\n"
      "popup 'Create &List'\n"
      "close\n");
  EXPECT_EQ(result, classlib::mrCancel);
  // Both buttons reach the handler, with or without a menu, and coordinates left out are 0,0.
  EXPECT_EQ(mouse, (std::vector<std::string>{"Plain 1 0,0", "Logo 0 0,0", "Logo 1 5,6"}));

  const std::vector<Json> opened = OfType(run->lines(), "popup-open");
  ASSERT_EQ(opened.size(), 1u) << "only the right button on a control with a menu";
  EXPECT_EQ(opened[0]["menu"], "Menu");
  EXPECT_EQ(opened[0]["component"], "Logo");
  EXPECT_EQ(opened[0]["x"], 5);
  EXPECT_EQ(opened[0]["y"], 6);
  std::vector<std::string> items;
  for (const Json& item : opened[0]["items"])
    items.push_back(item["name"].get<std::string>() + (item["enabled"] ? "" : " disabled"));
  EXPECT_EQ(items, (std::vector<std::string>{"ListItem", "OffItem disabled", "Line", "MoreItem"}));
  EXPECT_EQ(opened[0]["items"][3]["items"][0]["caption"], "Deep");

  EXPECT_EQ(OfType(run->lines(), "dialog").at(0)["form"], "PopupForm") << "inspection works";
  // The list of items in the second message holds the top level only: Deep is not named, though it
  // can be chosen.
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "line 5: click: not available while the pop-up menu Menu is open",
                          "line 9: popup: the pop-up menu Menu has no item 'Nope'; its items: "
                          "Create &List|Off|-|More"}));

  std::vector<std::string> actions;
  for (const Json& a : OfType(run->lines(), "action"))
    actions.push_back(a["action"].get<std::string>() + " " + a["control"].get<std::string>() +
                      (a["done"] ? "" : " " + a["reason"].get<std::string>()));
  // The right mouse-down on Logo comes last because its action is reported only after the menu it
  // opened has closed. The two commands that gave errors have no action.
  EXPECT_EQ(actions,
            (std::vector<std::string>{"mousedown Plain", "mousedown Logo", "popup Menu disabled",
                                      "popup Menu submenu", "popup Menu separator", "popup Menu",
                                      "mousedown Logo"}));
  EXPECT_EQ(OfType(run->lines(), "popup-close").at(0)["chosen"], "ListItem");
  EXPECT_EQ(chosen, std::vector<std::string>{"ListItem in the modal form PopupForm after 1 close"});
}

TEST_F(PopupTest, ItemsAreChosenByCaptionOrName) {
  struct Case {
    const char* line;
    const char* item;
  };
  // Names match in any case, and an item inside More is chosen directly, without opening More
  // first.
  for (const Case& c : {Case{"popup listitem", "ListItem"}, Case{"popup Deep", "DeepItem"},
                        Case{"popup deepitem", "DeepItem"}}) {
    Show(std::string("mousedown Logo right\n") + c.line + "\nclose\n");
    EXPECT_EQ(status, 0) << c.line;
    EXPECT_EQ(OfType(run->lines(), "popup-close").at(0)["chosen"], c.item) << c.line;
    ASSERT_EQ(chosen.size(), 1u) << c.line;
    EXPECT_TRUE(chosen[0].starts_with(c.item)) << chosen[0];
  }
}

TEST_F(PopupTest, CloseOrTheEndOfInputChoosesNothing) {
  // The first close goes to the menu, as the innermost modal thing, and the second to the form.
  Show("mousedown Logo right\nclose\nclose\n");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(OfType(run->lines(), "popup-close").at(0)["chosen"].is_null());
  EXPECT_EQ(result, classlib::mrCancel) << "the second close closed the form";
  EXPECT_TRUE(chosen.empty());

  Show("mousedown Logo right\n");
  // Running out of input with a menu open counts as a failure, though menu and form are both
  // closed in order.
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(OfType(run->lines(), "popup-close").at(0)["chosen"].is_null());
  EXPECT_TRUE(chosen.empty());
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors()[0],
            "the input ended while the pop-up menu Menu was open; closed it, nothing chosen");
  EXPECT_EQ(result, classlib::mrCancel);
}

}  // namespace
}  // namespace qzhost
