// A minimal add-in: one item, "&Hello", in the IDE's Tools menu directly above
// "Configure Tools...". Each click counts itself in the item's caption.
#include <string>

#include "ide/ExptIntf.h"
#include "ide/MenuNames.h"

namespace {

class HelloExpert final : public ide::TIExpert {
 public:
  HelloExpert() {
    if (ide::ToolServices == nullptr) return;
    // Lookups give references that own nothing: ending them leaves the items alone.
    ide::Ref<ide::TIMainMenuIntf> mainMenu = ide::ToolServices->GetMainMenu();
    if (!mainMenu) return;
    ide::Ref<ide::TIMenuItemIntf> tools = mainMenu->FindMenuItem(ide::menu::kToolsMenu);
    ide::Ref<ide::TIMenuItemIntf> anchor = mainMenu->FindMenuItem(ide::menu::kToolsToolsItem);
    if (!tools || !anchor) return;
    // The reference InsertItem returns owns the new item: it stays while item_ holds it.
    item_ = tools->InsertItem(anchor->GetIndex(), "&Hello", "HelloItem", "Says hello", 0, 0, 0,
                              ide::mfEnabled | ide::mfVisible,
                              ide::BindClick(this, &HelloExpert::Click));
  }
  // Ending the owning reference takes the item out of the menu again.
  ~HelloExpert() override { item_.Free(); }

  std::string GetName() override { return "HelloExpert"; }
  std::string GetAuthor() override { return "Example"; }
  std::string GetComment() override { return "Says hello from the Tools menu"; }
  std::string GetPage() override { return ""; }
  ide::HICON GetGlyph() override { return 0; }
  ide::TExpertStyle GetStyle() override { return ide::esAddIn; }
  ide::TExpertState GetState() override { return ide::esEnabled; }
  std::string GetIDString() override { return "Example.HelloExpert"; }
  std::string GetMenuText() override { return ""; }
  void Execute() override {}

 private:
  void Click(ide::TIMenuItemIntf* sender) {
    sender->SetCaption("&Hello (" + std::to_string(++clicks_) + ")");
  }

  ide::Ref<ide::TIMenuItemIntf> item_;
  int clicks_ = 0;
};

}  // namespace

QZ_EXPERT_ENTRY_POINT {
  static_cast<void>(terminate);
  ide::ToolServices = toolServices;
  // The IDE takes the expert's reference and ends it with Release when it unloads the add-in.
  return registerProc(new HelloExpert());
}
