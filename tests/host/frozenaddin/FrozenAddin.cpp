// An add-in compiled against the frozen copy of the SDK headers in ../frozen-abi-v3, never
// against the live ones: to the host it is an add-in built long ago. It calls every slot of
// the host's interfaces once and writes what it saw into the hint of the item it inserts, so
// that a slot which moved, or changed its parameters, in a live header shows up as a wrong
// answer; its expert answers each of its own slots with a distinct value for the host to check.
//
// It uses nothing but the SDK. QZ_FROZEN_UNIT and QZ_FROZEN_PROJECT name an existing unit
// and project file for the tool services to open.
#include <cstdlib>
#include <string>

#include "ide/ExptIntf.h"
#include "ide/MenuNames.h"

namespace {

using ide::Ref;
using ide::TIMenuItemIntf;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string Bit(bool value) { return value ? "1" : "0"; }

class FrozenExpert final : public ide::TIExpert {
 public:
  FrozenExpert() {
    ide::TIToolServices* services = ide::ToolServices;
    if (services == nullptr) return;
    Note("parent", std::to_string(services->GetParentHandle()));

    const std::string unit = Env("QZ_FROZEN_UNIT");
    const std::string project = Env("QZ_FROZEN_PROJECT");
    Note("open", Bit(services->OpenFile(unit)));
    Note("isOpen", Bit(services->IsFileOpen(unit)));
    Note("units", std::to_string(services->GetUnitCount()));
    Note("unit0", Same(services->GetUnitName(0), unit, "unit"));
    Note("save", Bit(services->SaveFile(unit)));
    Note("reload", Bit(services->ReloadFile(unit)));
    Note("close", Bit(services->CloseFile(unit)));
    Note("isOpenAfter", Bit(services->IsFileOpen(unit)));
    Note("openProject", Bit(services->OpenProject(project)));
    Note("project", Same(services->GetProjectName(), project, "project"));
    Note("saveProject", Bit(services->SaveProject()));
    Note("closeProject", Bit(services->CloseProject()));
    Note("projectAfter", services->GetProjectName());

    Ref<ide::TIMainMenuIntf> mainMenu = services->GetMainMenu();
    if (!mainMenu) return;
    Ref<TIMenuItemIntf> bar = mainMenu->GetMenuItems();
    Ref<TIMenuItemIntf> tools = mainMenu->FindMenuItem(ide::menu::kToolsMenu);
    Ref<TIMenuItemIntf> anchor = mainMenu->FindMenuItem(ide::menu::kToolsToolsItem);
    if (!bar || !tools || !anchor) return;
    Note("bar", std::to_string(bar->GetItemCount()) + "|" + std::to_string(bar->GetIndex()));
    Note("tools", tools->GetName() + "|" + tools->GetCaption() + "|" +
                      std::to_string(tools->GetIndex()) + "|" +
                      bar->GetItem(tools->GetIndex())->GetName());
    Note("anchor", anchor->GetCaption() + "|" + std::to_string(anchor->GetIndex()) + "|" +
                       anchor->GetParent()->GetName() + "|" + tools->GetItem(0)->GetName());

    const int flags = ide::mfEnabled | ide::mfVisible;
    action_ = tools->InsertItem(anchor->GetIndex(), "Frozen &Action", "FrozenActionItem", "hint", 0,
                                5, 0, flags, ide::BindClick(this, &FrozenExpert::Click));
    if (!action_) return;
    Note("inserted", action_->GetName() + "|" + action_->GetCaption() + "|" + action_->GetHint() +
                         "|" + std::to_string(action_->GetContext()) + "|" +
                         std::to_string(action_->GetFlags()) + "|" +
                         std::to_string(action_->GetShortCut()) + "|" +
                         std::to_string(action_->GetGroupIndex()) + "|" +
                         (action_->GetOnClick() ? "click" : "none"));
    Note("set", Bit(action_->SetShortCut(0x4341)) + Bit(action_->SetGroupIndex(3)) +
                    Bit(action_->SetContext(6)) +
                    Bit(action_->SetFlags(ide::mfChecked, ide::mfChecked)) +
                    Bit(action_->SetCaption("Frozen &Item")));
    Note("got", std::to_string(action_->GetShortCut()) + "|" +
                    std::to_string(action_->GetGroupIndex()) + "|" +
                    std::to_string(action_->GetContext()) + "|" +
                    std::to_string(action_->GetFlags()) + "|" + action_->GetCaption());

    Ref<TIMenuItemIntf> extra =
        tools->InsertItem(-1, "Extra", "FrozenExtraItem", "", 0, 0, 0, flags, nullptr);
    Note("destroy", Bit(extra && extra->DestroyMenuItem()));
    Note("extraAfter", mainMenu->FindMenuItem("FrozenExtraItem") ? "found" : "gone");
    extra.Free();
    Note("handlerSwap", Bit(action_->SetOnClick(ide::BindClick(this, &FrozenExpert::Click))));
    action_->SetHint(log_);
  }

  ~FrozenExpert() override { action_.Free(); }

  std::string GetName() override { return "FrozenExpert"; }
  std::string GetAuthor() override { return "Frozen Author"; }
  std::string GetComment() override { return "Frozen Comment"; }
  std::string GetPage() override { return "Frozen Page"; }
  ide::HICON GetGlyph() override { return 17; }
  ide::TExpertStyle GetStyle() override { return ide::esForm; }
  ide::TExpertState GetState() override { return ide::esEnabled | ide::esChecked; }
  std::string GetIDString() override { return "Frozen.Expert"; }
  std::string GetMenuText() override { return "Frozen &Menu Text"; }
  void Execute() override {
    if (action_) action_->SetCaption("Frozen &Executed");
  }

 private:
  void Click(TIMenuItemIntf* sender) { sender->SetCaption("Frozen &Clicked"); }
  void Note(const std::string& what, const std::string& value) { log_ += what + "=" + value + ";"; }
  static std::string Same(const std::string& seen, const std::string& expected,
                          const std::string& name) {
    return seen == expected ? name : "'" + seen + "'";
  }

  std::string log_;
  Ref<TIMenuItemIntf> action_;
};

}  // namespace

QZ_EXPERT_ENTRY_POINT {
  static_cast<void>(terminate);
  ide::ToolServices = toolServices;
  return registerProc(new FrozenExpert());
}
