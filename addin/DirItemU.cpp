#include "DirItemU.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "DestructionGuard.h"
#include "FolderScan.h"
#include "SubmenuOrder.h"
#include "classlib/SysUtils.h"

namespace qz {

namespace {

constexpr ide::TIMenuFlags kEnabledVisible = ide::mfEnabled | ide::mfVisible;
// Every 20th position of a submenu starts a new column.
constexpr int kColumnLength = 20;

// Whether the forward scan of the sorted insertion takes the position of existing for a new
// item: a new sub-directory goes before the first file item and before the first sub-directory
// whose caption compares greater; a new file before the first file whose caption compares
// greater. Equal captions go after, so equal captions keep the order of the search.
bool TakesPosition(ide::TIMenuItemIntf& existing, const std::string& newCaption, int kind) {
  const bool existingIsFile = existing.GetContext() != ikDirectory;
  if (kind == ikDirectory) {
    return existingIsFile || classlib::CompareText(newCaption, existing.GetCaption()) < 0;
  }
  return existingIsFile && classlib::CompareText(newCaption, existing.GetCaption()) < 0;
}

// The forward scan over the positions from first on, passing over positions where the host
// gives no item.
int ScanForPosition(ide::TIMenuItemIntf& parent, const std::string& newCaption, int kind, int count,
                    int first = 0) {
  for (int i = first; i < count; ++i) {
    ide::Ref<ide::TIMenuItemIntf> existing = parent.GetItem(i);
    if (existing && TakesPosition(*existing, newCaption, kind)) return i;
  }
  return -1;
}

}  // namespace

TDirectoryMenuItems::TDirectoryMenuItems(const std::string& Directory, const std::string& Caption,
                                         const TFileTypes& FileTypes)
    : FCaption(Caption), FDirectory(Directory), FFileTypes(FileTypes) {
  try {
    CreateRootItem();
    Rebuild(FDirectory, FCaption, FFileTypes);
  } catch (...) {
    // A failed build removes what it had inserted before the exception goes on.
    DestroyItems();
    throw;
  }
}

TDirectoryMenuItems::~TDirectoryMenuItems() { DestroyItems(); }

void TDirectoryMenuItems::DestroyItems() {
  GuardDestruction([this] {
    ClearItems();
    FRootItem.Free();
  });
}

void TDirectoryMenuItems::CreateRootItem() {
  if (ide::ToolServices == nullptr) return;
  // Lookups own nothing; they are released in reverse order of their lookup (anchor first,
  // main menu last) when this scope ends, on every path.
  ide::Ref<ide::TIMainMenuIntf> mainMenu = ide::ToolServices->GetMainMenu();
  if (!mainMenu) return;
  ide::Ref<ide::TIMenuItemIntf> menu = mainMenu->FindMenuItem(std::string(kQZExpertParentMenu));
  if (menu) {
    ide::Ref<ide::TIMenuItemIntf> anchor = mainMenu->FindMenuItem(std::string(kSeparatorItem1));
    if (!anchor) return;  // the add-in's own menu without its separator: no root at all
    FRootItem = menu->InsertItem(anchor->GetIndex() + 1, FCaption, "", FDirectory, 0, ikDirectory,
                                 0, kEnabledVisible, nullptr);
    return;
  }
  menu = mainMenu->FindMenuItem(std::string(kFileMenu));
  if (!menu) return;
  ide::Ref<ide::TIMenuItemIntf> anchor = mainMenu->FindMenuItem(std::string(kFileClosedFilesItem));
  if (!anchor) return;
  FRootItem = menu->InsertItem(anchor->GetIndex() + 1, FCaption, "", FDirectory, 0, ikDirectory, 0,
                               kEnabledVisible, nullptr);
}

void TDirectoryMenuItems::Rebuild(const std::string& Directory, const std::string& Caption,
                                  const TFileTypes& FileTypes) {
  ClearItems();
  FDirectory = Directory;
  FCaption = Caption;
  FFileTypes = FileTypes;
  if (FDirectory.empty() || !FRootItem) return;
  FRootItem->SetCaption(FCaption);
  ScanDirectory(FDirectory, *FRootItem);
  // Nothing listed: the root stays visible but greyed, with no submenu.
  if (FRootItem->GetItemCount() == 0) FRootItem->SetFlags(kEnabledVisible, ide::mfVisible);
}

void TDirectoryMenuItems::ClearItems() {
  while (!FItems.empty()) {
    FItems.back().Free();
    FItems.pop_back();
  }
}

void TDirectoryMenuItems::ScanDirectory(const std::string& Dir, ide::TIMenuItemIntf& Parent) {
  if (Dir.empty()) return;
  std::string path = Dir;
  if (path.back() != classlib::PathDelim) path += classlib::PathDelim;
  // The folders are read ahead on the pool's threads while the menu is built here; the threads
  // end with the pool, before this returns.
  const unsigned threads = FFileTypes.ShowSubDirs ? FolderPrefetch::DefaultThreads() : 1;
  FolderPrefetch prefetch(threads - 1, FFileTypes);
  ScanFolder(prefetch, prefetch.Root(path), Parent);
}

void TDirectoryMenuItems::ScanFolder(FolderPrefetch& prefetch, FolderPrefetch::Task* task,
                                     ide::TIMenuItemIntf& Parent) {
  // The folder is listed whole first: its entries in the order of the search. Inserting them
  // then goes in that same order, each sub-directory searched when its entry is reached; the
  // order in memory was ranked from the whole listing, and no directory handle stays open while
  // the sub-directories are searched.
  const std::unique_ptr<PreparedFolder> folder = prefetch.Take(task);
  struct DoneOnExit {
    FolderPrefetch& prefetch;
    FolderPrefetch::Task* task;
    ~DoneOnExit() { prefetch.Done(task); }
  } doneOnExit{prefetch, task};

  // A symbolic link that leads back to a directory already being searched on this path would
  // make the scan recurse forever: such a directory is not searched again, so its item stays
  // empty and is pruned like any empty sub-directory.
  if (folder->hasIdentity) {
    if (std::find(FSearchPath.begin(), FSearchPath.end(), folder->identity) != FSearchPath.end())
      return;
    FSearchPath.push_back(folder->identity);
  }
  struct PopOnExit {
    std::vector<os::FileId>* path;
    ~PopOnExit() {
      if (path != nullptr) path->pop_back();
    }
  } popOnExit{folder->hasIdentity ? &FSearchPath : nullptr};

  // The order in memory matches the live submenu while Parent is new and empty here and only
  // this scan changes it.
  SubmenuOrder* known = Parent.GetItemCount() == 0 ? &folder->order : nullptr;
  std::string caption;
  std::string fullPath;
  for (std::size_t entry = 0; entry < folder->count; ++entry) {
    const std::string_view name = folder->Name(entry);
    const int kind = folder->At(entry).kind;
    fullPath.assign(folder->path).append(name);
    caption.clear();
    AppendCaption(caption, name, kind);
    const int number = static_cast<int>(entry);
    ide::TIMenuItemIntf* item = InsertSorted(Parent, known, number, caption, fullPath, kind);
    if (item != nullptr && kind == ikDirectory) {
      ScanFolder(prefetch, prefetch.Sub(task, entry), *item);
      if (item->GetItemCount() == 0) {
        // Prune the empty sub-directory: release its owning reference, which removes it.
        for (auto it = FItems.end(); it != FItems.begin();) {
          --it;
          if (it->get() == item) {
            it->Free();
            FItems.erase(it);
            break;
          }
        }
        if (known != nullptr) known->Erase(number);
      }
    }
    // A directory not inserted is not searched. Whole blocks of the listing that are done go.
    if ((entry + 1) % PreparedFolder::kBlock == 0) folder->ReleaseBefore(entry + 1);
  }

  for (int position = kColumnLength; Parent.GetItemCount() > position; position += kColumnLength) {
    ide::Ref<ide::TIMenuItemIntf> item = Parent.GetItem(position);
    if (item) item->SetFlags(ide::mfBarBreak, ide::mfBarBreak);
  }
}

ide::TIMenuItemIntf* TDirectoryMenuItems::AddItem(ide::TIMenuItemIntf& Parent,
                                                  const std::string& Name,
                                                  const std::string& FullPath, int Kind) {
  if (Name.empty()) return nullptr;
  SubmenuOrder* unknown = nullptr;
  return InsertSorted(Parent, unknown, -1, MakeCaption(Name, Kind), FullPath, Kind);
}

ide::TIMenuItemIntf* TDirectoryMenuItems::InsertSorted(ide::TIMenuItemIntf& Parent,
                                                       SubmenuOrder*& order, int entry,
                                                       const std::string& caption,
                                                       const std::string& FullPath, int Kind) {
  const bool isDirectory = Kind == ikDirectory;
  int index = -1;
  bool placed = false;
  if (order != nullptr) {
    const int count = Parent.GetItemCount();
    if (count != order->Count()) order = nullptr;  // the submenu changed behind the scan
    if (order != nullptr) {
      const int position = order->PositionFor(entry);
      placed = true;
      if (position < count) {
        // The forward scan takes the first position from here on where the host gives an
        // item. Where it gives none, the scan passes over it and the new item lands out of
        // the sorted place, which the order in memory cannot follow.
        if (Parent.GetItem(position)) {
          index = position;
        } else {
          index = ScanForPosition(Parent, caption, Kind, count, position + 1);
          order = nullptr;
        }
      }
    }
  }
  // Without the order in memory the submenu may be out of order (after a position without an
  // item): only the forward scan over every position gives the item's place then (after the
  // last item that sorts before it).
  if (!placed) index = ScanForPosition(Parent, caption, Kind, Parent.GetItemCount());
  ide::TIMenuClickEvent onClick;
  // Bound through this alone, which the handler stores without an allocation of its own.
  if (!isDirectory) onClick = [this](ide::TIMenuItemIntf* sender) { MenuItemClick(sender); };
  ide::Ref<ide::TIMenuItemIntf> item = Parent.InsertItem(index, caption, "", FullPath, 0, Kind, 0,
                                                         kEnabledVisible, std::move(onClick));
  if (!item) return nullptr;
  if (order != nullptr) order->Insert(entry);
  ide::TIMenuItemIntf* inserted = item.get();
  FItems.push_back(std::move(item));
  return inserted;
}

std::string TDirectoryMenuItems::MakeCaption(const std::string& Name, int Kind) {
  std::string caption;
  AppendCaption(caption, Name, Kind);
  return caption;
}

void TDirectoryMenuItems::MenuItemClick(ide::TIMenuItemIntf* Sender) {
  if (Sender == nullptr || ide::ToolServices == nullptr) return;
  switch (Sender->GetContext()) {
    case ikUnit:
    case ikPackage:
      ide::ToolServices->OpenFile(Sender->GetHint());
      break;
    case ikProject:
      ide::ToolServices->OpenProject(Sender->GetHint());
      break;
    default:
      break;
  }
}

}  // namespace qz
