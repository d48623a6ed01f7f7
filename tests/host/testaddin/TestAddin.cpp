// A small add-in for the host's tests, driven by the environment variable QZ_TEST_ADDIN: a
// comma-separated list of behaviours.
//
//   (always)     the expert "TestExpert" inserts "Test &Action" (TestActionItem, context 42,
//                hint = $QZ_TEST_ADDIN_FILE) above ToolsToolsItem, and a top-level menu
//                "Te&st" (TestMenu) after the File menu with "&One" and "&Two" in it
//   throw-entry  the entry point throws "entry point failed" before registering
//   throw-ctor   the expert's constructor throws "constructor failed"
//   throw-late   the entry point throws "entry point failed late" after registering
//   no-register  the entry point returns false without registering
//   refuse       the entry point gives the reason "needs a licence" (SetRefusalReason) and
//                returns false without registering
//   same-id      every expert's ID string is "Test.Same"
//   two          a second expert "TestExpert2" is registered; each expert reports its
//                release as OpenFile("released:NAME")
//   leak         one more item, "Leaked" at the end of the Tools menu, whose owning
//                reference the add-in gives up
//   throw-click  the action throws "click failed"
//   ask          the action asks a Yes/No/Cancel question and captions itself "Answer N"
//   modal        the action shows the form TestDialog modally and captions itself "Modal N"
//   cursor       the action sets the hourglass cursor and then the default one
//   args         the action's hint is ParamStr(1..ParamCount) joined with "|"
//   splash       a TImage "TestLabel" goes onto the application's first form
//   old-version  the expert reports the interface version before this SDK's, as one built
//                against older headers would
// Otherwise the action opens the file named by its hint.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "ide/ExptIntf.h"
#include "ide/MenuNames.h"

namespace {

bool Has(const char* word) {
  const char* env = std::getenv("QZ_TEST_ADDIN");
  if (env == nullptr) return false;
  const std::string list = std::string(",") + env + ",";
  return list.find(std::string(",") + word + ",") != std::string::npos;
}

using ide::Ref;
using ide::TIMenuItemIntf;

class TestExpert final : public ide::TIExpert {
 public:
  explicit TestExpert(std::string name) : name_(std::move(name)) {
    if (Has("throw-ctor")) throw std::runtime_error("constructor failed");
    if (Has("splash")) AddSplashLabel();
    if (ide::ToolServices == nullptr) return;
    Ref<ide::TIMainMenuIntf> mainMenu = ide::ToolServices->GetMainMenu();
    if (!mainMenu) return;
    const int flags = ide::mfEnabled | ide::mfVisible;
    {
      Ref<TIMenuItemIntf> tools = mainMenu->FindMenuItem(ide::menu::kToolsMenu);
      Ref<TIMenuItemIntf> anchor = mainMenu->FindMenuItem(ide::menu::kToolsToolsItem);
      if (tools && anchor) {
        std::string hint;
        if (const char* file = std::getenv("QZ_TEST_ADDIN_FILE")) hint = file;
        if (Has("args")) {
          hint.clear();
          for (int i = 1; i <= classlib::Application->ParamCount(); ++i)
            hint += (i > 1 ? "|" : "") + classlib::Application->ParamStr(i);
        }
        action_ = tools->InsertItem(anchor->GetIndex(), "Test &Action", "TestActionItem", hint, 0,
                                    42, 0, flags, ide::BindClick(this, &TestExpert::ActionClick));
      }
      if (Has("leak") && tools) {
        Ref<TIMenuItemIntf> leaked = tools->InsertItem(-1, "Leaked", "", "", 0, 0, 0, flags, {});
        if (leaked.Detach() == nullptr) return;
      }
    }
    {
      Ref<TIMenuItemIntf> bar = mainMenu->GetMenuItems();
      Ref<TIMenuItemIntf> file = mainMenu->FindMenuItem(ide::menu::kFileMenu);
      if (bar && file) {
        menu_ = bar->InsertItem(file->GetIndex() + 1, "Te&st", "TestMenu", "", 0, 0, 0, flags, {});
        if (menu_) {
          one_ = menu_->InsertItem(-1, "&One", "TestOneItem", "", 0, 1, 0, flags, {});
          two_ = menu_->InsertItem(-1, "&Two", "TestTwoItem", "", 0, 2, 0, flags, {});
        }
      }
    }
  }

  ~TestExpert() override {
    two_.Free();
    one_.Free();
    menu_.Free();
    action_.Free();
    if (Has("two") && ide::ToolServices != nullptr)
      ide::ToolServices->OpenFile("released:" + name_);
  }

  int GetVersion() override {
    return Has("old-version") ? ide::kInterfaceVersion - 1 : ide::kInterfaceVersion;
  }
  std::string GetName() override { return name_; }
  std::string GetAuthor() override { return ""; }
  std::string GetComment() override { return ""; }
  std::string GetPage() override { return ""; }
  ide::HICON GetGlyph() override { return 0; }
  ide::TExpertStyle GetStyle() override { return ide::esAddIn; }
  ide::TExpertState GetState() override { return 0; }
  std::string GetIDString() override { return Has("same-id") ? "Test.Same" : "Test." + name_; }
  std::string GetMenuText() override { return ""; }
  void Execute() override {}

 private:
  void ActionClick(TIMenuItemIntf* sender) {
    if (Has("throw-click")) throw std::runtime_error("click failed");
    if (Has("ask")) {
      const int answer = classlib::MessageDlg("Continue?", classlib::TMsgDlgType::mtConfirmation,
                                              classlib::mbYesNoCancel, 0);
      sender->SetCaption("Answer " + std::to_string(answer));
      return;
    }
    if (Has("modal")) {
      auto* form = new classlib::TForm(classlib::Application);
      form->SetName("TestDialog");
      form->SetCaption("Test Dialog");
      const int result = form->ShowModal();
      delete form;
      sender->SetCaption("Modal " + std::to_string(result));
      return;
    }
    if (Has("cursor")) {
      classlib::Screen->SetCursor(classlib::crHourGlass);
      classlib::Screen->SetCursor(classlib::crDefault);
      return;
    }
    if (ide::ToolServices != nullptr) ide::ToolServices->OpenFile(sender->GetHint());
  }

  static void AddSplashLabel() {
    for (int i = 0; i < classlib::Application->ComponentCount(); ++i) {
      auto* form = dynamic_cast<classlib::TForm*>(classlib::Application->Component(i));
      if (form == nullptr) continue;
      auto* image = new classlib::TImage(form);
      image->SetName("TestLabel");
      image->SetAutoSize(true);
      image->SetLeft(6);
      image->SetTop(form->Height() - 67);
      image->SetTransparent(true);
      image->SetParent(form);
      return;
    }
  }

  std::string name_;
  Ref<TIMenuItemIntf> action_;
  Ref<TIMenuItemIntf> menu_;
  Ref<TIMenuItemIntf> one_;
  Ref<TIMenuItemIntf> two_;
};

}  // namespace

QZ_EXPERT_ENTRY_POINT {
  (void)terminate;
  ide::ToolServices = toolServices;
  if (toolServices != nullptr && classlib::Application != nullptr)
    classlib::Application->SetHandle(toolServices->GetParentHandle());
  if (Has("throw-entry")) throw std::runtime_error("entry point failed");
  if (Has("no-register")) return false;
  if (Has("refuse")) {
    if (toolServices != nullptr) toolServices->SetRefusalReason("needs a licence");
    return false;
  }
  bool ok = registerProc(new TestExpert("TestExpert"));
  if (Has("two")) ok = registerProc(new TestExpert("TestExpert2")) && ok;
  if (Has("throw-late")) throw std::runtime_error("entry point failed late");
  return ok;
}
