// TDirectoryMenuItems: one configured directory menu in the IDE's menus.
//
// The object inserts one root item below its anchor ("SeparatorItem1" in the add-in's own
// top-level menu, else "FileClosedFilesItem" in the File menu), fills it with the project
// files, package sources and unit sources of its directory and, when asked, with nested
// submenus for the sub-directories, and opens the file of an item the user clicks.
//
// Ownership: the object owns the references of every item it inserted (FRootItem and FItems);
// ending it releases them, latest first and the root last, which removes the items from the
// menu. References it obtains by lookup (GetItem, FindMenuItem) are released at once and own
// nothing. It borrows the host's tool services (ide::ToolServices) for every host call.
//
// Each item carries its own data: its ItemKind in the context value and the full path in the
// hint; a click is resolved from the clicked item alone.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "FolderScan.h"
#include "QZConsts.h"
#include "classlib/Classes.h"
#include "ide/ToolIntf.h"
#include "os/FileSystem.h"

namespace qz {

class TDirectoryMenuItems : public classlib::TObject {
 public:
  // Places the root item and builds the whole menu. An exception during the build removes
  // what was already inserted and passes on to the caller.
  TDirectoryMenuItems(const std::string& Directory, const std::string& Caption,
                      const TFileTypes& FileTypes);
  // Removes every inserted item, then the root. An exception raised on the way is shown in an
  // error box ("Destruction Error " CR LF message) and goes no further.
  ~TDirectoryMenuItems() override;

  // The click handler of file items: opens the file (units, packages) or the project of the
  // clicked item's hint.
  virtual void MenuItemClick(ide::TIMenuItemIntf* Sender);

  // The caption rule: a unit source loses its extension and is all lower case; any other name
  // keeps its extension, with its first character in upper case and the rest in lower case.
  static std::string MakeCaption(const std::string& Name, int Kind);

  // The root item, or null when no anchor was found. Borrowed.
  ide::TIMenuItemIntf* RootItem() const { return FRootItem.get(); }
  // The number of items inserted below the root that still exist.
  std::size_t ItemCount() const { return FItems.size(); }

 protected:
  void CreateRootItem();
  void Rebuild(const std::string& Directory, const std::string& Caption,
               const TFileTypes& FileTypes);
  void ClearItems();
  // Builds the submenu of Parent from Dir and, when sub-directories are shown, everything below
  // it.
  void ScanDirectory(const std::string& Dir, ide::TIMenuItemIntf& Parent);
  // Inserts one item at its sorted place in Parent and records it in FItems. Returns the new
  // item (owned by FItems), or null when Name is empty or the host inserted nothing.
  ide::TIMenuItemIntf* AddItem(ide::TIMenuItemIntf& Parent, const std::string& Name,
                               const std::string& FullPath, int Kind);

 private:
  // Inserts the item of the listed entry with this caption at its sorted place in Parent and
  // records it in FItems: the position comes from order, the order of Parent in memory, while
  // order is given and in step with the live submenu; else (and from then on: order becomes
  // null) from the forward scan over the host's items. Returns the new item, or null when the
  // host inserted nothing.
  ide::TIMenuItemIntf* InsertSorted(ide::TIMenuItemIntf& Parent, SubmenuOrder*& order, int entry,
                                    const std::string& caption, const std::string& FullPath,
                                    int Kind);
  // Inserts the entries of task's folder into Parent, searching each sub-directory inserted.
  void ScanFolder(FolderPrefetch& prefetch, FolderPrefetch::Task* task,
                  ide::TIMenuItemIntf& Parent);
  // Runs the destruction steps; shared by the destructor and a failed construction.
  void DestroyItems();

  ide::Ref<ide::TIMenuItemIntf> FRootItem;
  // In blocks: no copy of the whole as it grows, no room reserved far beyond the items.
  std::deque<ide::Ref<ide::TIMenuItemIntf>> FItems;
  std::string FCaption;
  std::string FDirectory;
  TFileTypes FFileTypes;
  // The directories being searched on the current path of the scan, outermost first.
  std::vector<os::FileId> FSearchPath;
};

}  // namespace qz
