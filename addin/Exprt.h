// TQZExpert: the add-in's expert object, registered with the IDE by the entry point.
//
// It owns everything the add-in puts into the IDE's menus: its own Configure and Refresh
// entries with their separators (in the Tools menu, or in a top-level menu of its own when the
// ParentMenu setting is not empty), and one TDirectoryMenuItems per configured entry whose
// directory exists. RebuildMenus ties the settings key to the menus. The IDE holds the expert
// and ends it with Release(); the destructor removes every item the add-in inserted, the
// directory menus first, then the own entries, the top-level menu last.
//
// Borrows the host's tool services (ide::ToolServices) and the class library's Application
// and Screen.
//
// The unit's two plain functions, ReadParentMenu and FileTypesFromString, come from the
// settings unit (settings/SettingsKey.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DirItemU.h"
#include "ide/ExptIntf.h"
#include "settings/SettingsKey.h"

namespace qz {

class TQZExpert : public ide::TIExpert {
 public:
  // Puts the splash label on the IDE's splash form, then runs RebuildMenus(true). An exception
  // on the way removes what was already inserted and passes on to the caller.
  TQZExpert();

  std::string GetName() override;
  std::string GetAuthor() override;
  std::string GetComment() override;
  std::string GetPage() override;
  ide::HICON GetGlyph() override;
  ide::TExpertStyle GetStyle() override;
  ide::TExpertState GetState() override;
  std::string GetIDString() override;
  std::string GetMenuText() override;
  void Execute() override;

  // Frees the directory menus, re-creates the own entries when RebuildOwn, builds the
  // directory menus again from the settings (last entry first) and hides the own menu's
  // separator when no directory menu stands below it.
  virtual void RebuildMenus(bool RebuildOwn);

  // Releases the own entries, then inserts them where parentMenu (the stored ParentMenu text,
  // "" when there is none) says.
  void CreateOwnMenuItems(const std::string& parentMenu);
  // Releases the own entries, the top-level menu last.
  void FreeOwnMenuItems();

  // Click handlers of the Configure and Refresh entries; Sender is not used.
  void ConfigureClick(ide::TIMenuItemIntf* Sender);
  void RefreshClick(ide::TIMenuItemIntf* Sender);

  // Adds the "INFO_LABEL" bitmap to the application's first form, unless the IDE's command
  // line holds the switch -QZNOSPLASH (in any letter case).
  void AddSplashLabel();

  // The directory menus now built, highest entry number first. Borrowed.
  const std::vector<std::unique_ptr<TDirectoryMenuItems>>& DirectoryMenus() const {
    return FDirectoryMenus;
  }

 protected:
  // The IDE ends the expert through Release(). An exception raised while the menus are
  // removed is shown as a "Destruction Error " box and goes no further.
  ~TQZExpert() override;

 private:
  void FreeDirectoryMenus();
  void DestroyMenus();

  std::vector<std::unique_ptr<TDirectoryMenuItems>> FDirectoryMenus;
  ide::Ref<ide::TIMenuItemIntf> FParentMenu;
  ide::Ref<ide::TIMenuItemIntf> FConfigureItem;
  ide::Ref<ide::TIMenuItemIntf> FRefreshItem;
  ide::Ref<ide::TIMenuItemIntf> FSeparatorItem1;
  ide::Ref<ide::TIMenuItemIntf> FSeparatorItem2;
  ide::Ref<ide::TIMenuItemIntf> FSeparatorItem3;
};

}  // namespace qz
