#include "Exprt.h"

#include <utility>

#include "ConfigureCommand.h"
#include "DestructionGuard.h"
#include "HourGlass.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Resources.h"
#include "classlib/SysUtils.h"

namespace qz {

namespace {

constexpr ide::TIMenuFlags kEnabledVisible = ide::mfEnabled | ide::mfVisible;
constexpr std::string_view kNoSplashSwitch = "-QZNOSPLASH";
constexpr std::string_view kInfoLabelResource = "INFO_LABEL";

// An address inside the add-in, for the handle of its own module (and so its resources).
constexpr char kModuleAnchor = 0;

// Inserts one own entry with an empty hint, no shortcut, context 0 and flags enabled+visible.
ide::Ref<ide::TIMenuItemIntf> InsertOwnItem(ide::TIMenuItemIntf& menu, int index,
                                            std::string_view caption, std::string_view name,
                                            ide::TIMenuClickEvent onClick) {
  return menu.InsertItem(index, std::string(caption), std::string(name), "", 0, 0, 0,
                         kEnabledVisible, std::move(onClick));
}

}  // namespace

TQZExpert::TQZExpert() {
  try {
    AddSplashLabel();
    RebuildMenus(true);
  } catch (...) {
    // As when an expert is destroyed: what was already inserted is removed before the
    // exception goes on to the caller.
    DestroyMenus();
    throw;
  }
}

TQZExpert::~TQZExpert() { DestroyMenus(); }

void TQZExpert::DestroyMenus() {
  GuardDestruction([this] {
    FreeDirectoryMenus();
    FreeOwnMenuItems();
  });
}

std::string TQZExpert::GetName() { return "QZExpert"; }
std::string TQZExpert::GetAuthor() { return {}; }
std::string TQZExpert::GetComment() { return {}; }
std::string TQZExpert::GetPage() { return {}; }
ide::HICON TQZExpert::GetGlyph() { return 0; }
ide::TExpertStyle TQZExpert::GetStyle() { return ide::esAddIn; }
ide::TExpertState TQZExpert::GetState() { return 0; }
std::string TQZExpert::GetIDString() { return "Kendrow.QZExpert"; }
std::string TQZExpert::GetMenuText() { return {}; }
void TQZExpert::Execute() {}

void TQZExpert::FreeDirectoryMenus() {
  // Last built first; each one removes its items from the IDE's menu as it ends.
  while (!FDirectoryMenus.empty()) {
    FDirectoryMenus.back().reset();
    FDirectoryMenus.pop_back();
  }
}

void TQZExpert::RebuildMenus(bool RebuildOwn) {
  // The directory menus go before the own entries: those inside the own top-level menu must
  // be gone before that menu is released.
  FreeDirectoryMenus();
  {
    // One opening of the settings key serves the own entries and the directory menus, and the
    // list is read whole before any menu is built: one save's list, never a mix of two.
    SettingsKey key;
    const StoredSettings settings = key.Snapshot().Decoded();
    if (RebuildOwn) CreateOwnMenuItems(settings.ParentMenu.value_or(std::string()));
    // Each new root lands directly below the anchor, above the roots built before it: building
    // from the last entry to the first leaves them in configured order.
    for (auto it = settings.Entries.rbegin(); it != settings.Entries.rend(); ++it) {
      const DirectoryMenuEntry& entry = *it;
      if (entry.Directory.empty() || !classlib::DirectoryExists(entry.Directory)) continue;
      FDirectoryMenus.push_back(
          std::make_unique<TDirectoryMenuItems>(entry.Directory, entry.Caption, entry.FileTypes));
    }
  }
  // Only Configure, Refresh and the separator in the own menu: hide the separator. Nothing
  // shows it again until a full rebuild inserts a new one.
  if (FSeparatorItem1 && FParentMenu && FParentMenu->GetItemCount() < 4) {
    FSeparatorItem1->SetFlags(ide::mfVisible, 0);
  }
}

void TQZExpert::CreateOwnMenuItems(const std::string& parentMenu) {
  FreeOwnMenuItems();
  if (ide::ToolServices == nullptr) return;
  ide::Ref<ide::TIMainMenuIntf> mainMenu = ide::ToolServices->GetMainMenu();
  if (!mainMenu) return;

  if (!parentMenu.empty()) {
    // The own top-level menu, directly to the right of the File menu. A caption of blanks is
    // a caption: there is no trimming.
    ide::Ref<ide::TIMenuItemIntf> menuBar = mainMenu->GetMenuItems();
    ide::Ref<ide::TIMenuItemIntf> fileMenu = mainMenu->FindMenuItem(std::string(kFileMenu));
    if (!menuBar || !fileMenu) return;
    FParentMenu =
        InsertOwnItem(*menuBar, fileMenu->GetIndex() + 1, parentMenu, kQZExpertParentMenu, nullptr);
    if (!FParentMenu) return;
    FConfigureItem = InsertOwnItem(*FParentMenu, -1, kConfigureCaption, kConfigQZExpertItem,
                                   ide::BindClick(this, &TQZExpert::ConfigureClick));
    FRefreshItem = InsertOwnItem(*FParentMenu, -1, kRefreshCaption, kRefreshQZExpertItem,
                                 ide::BindClick(this, &TQZExpert::RefreshClick));
    FSeparatorItem1 = InsertOwnItem(*FParentMenu, -1, kSeparatorCaption, kSeparatorItem1, nullptr);
    return;
  }

  // The Tools menu, directly above "ToolsToolsItem". Each insertion at the anchor's current
  // index moves the anchor down, so each entry lands below the one inserted before it.
  ide::Ref<ide::TIMenuItemIntf> toolsMenu = mainMenu->FindMenuItem(std::string(kToolsMenu));
  ide::Ref<ide::TIMenuItemIntf> anchor = mainMenu->FindMenuItem(std::string(kToolsToolsItem));
  if (!toolsMenu || !anchor) return;
  FSeparatorItem2 =
      InsertOwnItem(*toolsMenu, anchor->GetIndex(), kSeparatorCaption, kSeparatorItem2, nullptr);
  FRefreshItem =
      InsertOwnItem(*toolsMenu, anchor->GetIndex(), kRefreshCaption, kRefreshQZExpertItem,
                    ide::BindClick(this, &TQZExpert::RefreshClick));
  FConfigureItem =
      InsertOwnItem(*toolsMenu, anchor->GetIndex(), kConfigureCaption, kConfigQZExpertItem,
                    ide::BindClick(this, &TQZExpert::ConfigureClick));
  FSeparatorItem3 =
      InsertOwnItem(*toolsMenu, anchor->GetIndex(), kSeparatorCaption, kSeparatorItem3, nullptr);
}

void TQZExpert::FreeOwnMenuItems() {
  // The entries before the top-level menu that holds them.
  FConfigureItem.Free();
  FRefreshItem.Free();
  FSeparatorItem1.Free();
  FSeparatorItem2.Free();
  FSeparatorItem3.Free();
  FParentMenu.Free();
}

void TQZExpert::ConfigureClick(ide::TIMenuItemIntf* /*Sender*/) { RunConfigureCommand(*this); }

void TQZExpert::RefreshClick(ide::TIMenuItemIntf* /*Sender*/) {
  const HourGlassCursor hourGlass;
  RebuildMenus(false);
}

void TQZExpert::AddSplashLabel() {
  classlib::TApplication* application = classlib::Application;
  if (application == nullptr) return;
  for (int i = 1; i <= application->ParamCount(); ++i) {
    if (classlib::UpperCase(application->ParamStr(i)) == kNoSplashSwitch) return;
  }
  for (int i = 0; i < application->ComponentCount(); ++i) {
    auto* form = dynamic_cast<classlib::TForm*>(application->Component(i));
    if (form == nullptr) continue;
    // The form owns the image and frees it; until the label is complete this scope holds it,
    // so a picture that cannot be loaded leaves no empty image behind.
    auto image = std::make_unique<classlib::TImage>(form);
    image->SetAutoSize(true);
    image->SetLeft(6);
    image->SetTop(form->Height() - 67);
    image->SetTransparent(true);
    image->Picture().LoadFromResourceName(classlib::HInstanceOf(&kModuleAnchor),
                                          std::string(kInfoLabelResource));
    image->SetParent(form);
    static_cast<void>(image.release());
    application->ProcessMessages();
    return;
  }
}

}  // namespace qz
