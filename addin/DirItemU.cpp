#include "DirItemU.h"

#include <algorithm>
#include <utility>

#include "DestructionGuard.h"
#include "classlib/SysUtils.h"

namespace qz {

namespace {

constexpr ide::TIMenuFlags kEnabledVisible = ide::mfEnabled | ide::mfVisible;
// Every 20th position of a submenu starts a new column.
constexpr int kColumnLength = 20;

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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

// The forward scan over every position, passing over positions where the host gives no item.
int ScanForPosition(ide::TIMenuItemIntf& parent, const std::string& newCaption, int kind,
                    int count) {
  for (int i = 0; i < count; ++i) {
    ide::Ref<ide::TIMenuItemIntf> existing = parent.GetItem(i);
    if (existing && TakesPosition(*existing, newCaption, kind)) return i;
  }
  return -1;
}

// The kind of a file from its extension, each test made only when its flag is set; 0 when the
// file is not listed.
int FileKind(const std::string& name, const TFileTypes& types) {
  const std::string extension = classlib::ExtractFileExt(name);
  if (types.ShowDpr && classlib::CompareText(extension, ".DPR") == 0) return ikProject;
  if (types.ShowDpk && classlib::CompareText(extension, ".DPK") == 0) return ikPackage;
  if (types.ShowPas && classlib::CompareText(extension, ".PAS") == 0) return ikUnit;
  return 0;
}

}  // namespace

int FindInsertPosition(ide::TIMenuItemIntf& Parent, const std::string& NewCaption, int Kind) {
  // The submenu is sorted at every step (sub-directories, then files, each group ascending),
  // so the positions the forward scan would take form one run at the end: a binary search for
  // its start finds the same place with O(log n) host calls instead of O(n).
  const int count = Parent.GetItemCount();
  int low = 0;
  int high = count;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    ide::Ref<ide::TIMenuItemIntf> existing = Parent.GetItem(middle);
    // Without an item at a probed position the order cannot be relied on there: fall back to
    // the forward scan, which passes over such positions.
    if (!existing) return ScanForPosition(Parent, NewCaption, Kind, count);
    if (TakesPosition(*existing, NewCaption, Kind)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low < count ? low : -1;
}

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

  // A symbolic link that leads back to a directory already being searched on this path would
  // make the scan recurse forever: such a directory is not searched again, so its item stays
  // empty and is pruned like any empty sub-directory.
  const std::optional<os::FileId> identity = os::IdentityOf(path);
  if (identity) {
    if (std::find(FSearchPath.begin(), FSearchPath.end(), *identity) != FSearchPath.end()) return;
    FSearchPath.push_back(*identity);
  }
  struct PopOnExit {
    std::vector<os::FileId>* path;
    ~PopOnExit() {
      if (path != nullptr) path->pop_back();
    }
  } popOnExit{identity ? &FSearchPath : nullptr};

  {
    classlib::TSearchRec rec;
    if (classlib::FindFirst(path + "*.*", classlib::faReadOnly | classlib::faDirectory, rec) == 0) {
      do {
        if ((rec.Attr & classlib::faDirectory) != 0) {
          if (!FFileTypes.ShowSubDirs || rec.Name == "." || rec.Name == "..") continue;
          std::string fullPath = path + rec.Name;
          ide::TIMenuItemIntf* item = AddItem(Parent, rec.Name, fullPath, ikDirectory);
          if (item == nullptr) continue;  // not inserted: not searched, nothing to prune
          ScanDirectory(fullPath, *item);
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
          }
        } else if (const int kind = FileKind(rec.Name, FFileTypes); kind != 0) {
          AddItem(Parent, rec.Name, path + rec.Name, kind);
        }
      } while (classlib::FindNext(rec) == 0);
    }
    classlib::FindClose(rec);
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
  const std::string caption = MakeCaption(Name, Kind);
  const int index = FindInsertPosition(Parent, caption, Kind);
  ide::TIMenuClickEvent onClick;
  if (Kind != ikDirectory) onClick = ide::BindClick(this, &TDirectoryMenuItems::MenuItemClick);
  ide::Ref<ide::TIMenuItemIntf> item = Parent.InsertItem(index, caption, "", FullPath, 0, Kind, 0,
                                                         kEnabledVisible, std::move(onClick));
  if (!item) return nullptr;
  ide::TIMenuItemIntf* inserted = item.get();
  FItems.push_back(std::move(item));
  return inserted;
}

std::string TDirectoryMenuItems::MakeCaption(const std::string& Name, int Kind) {
  constexpr char kCaptionStops[] = {'.', classlib::PathDelim, ':', '\0'};
  const std::size_t last = Name.find_last_of(kCaptionStops);
  if (Kind == ikUnit && last != std::string::npos && Name[last] == '.') {
    return classlib::LowerCase(std::string_view(Name).substr(0, last));
  }
  std::string caption = classlib::LowerCase(Name);
  if (!caption.empty()) caption.front() = UpperAscii(Name.front());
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
