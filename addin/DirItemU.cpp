#include "DirItemU.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "DestructionGuard.h"
#include "SubmenuOrder.h"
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

  // The directory is listed whole first: its entries in the order of the search, each with its
  // name and caption in one buffer. Inserting them then goes in that same order, each
  // sub-directory searched when its entry is reached; the order in memory ranks the listing
  // once, and no directory handle stays open while the sub-directories are searched.
  struct Listed {
    std::uint32_t name;  // in text, followed by the caption
    std::uint16_t nameLength;
    std::uint16_t captionLength;
    int kind;
  };
  std::vector<Listed> listing;
  std::string text;
  SubmenuOrder order;
  {
    classlib::TSearchRec rec;
    if (classlib::FindFirst(path + "*.*", classlib::faReadOnly | classlib::faDirectory, rec,
                            classlib::TFindDetail::fdKindsOnly) == 0) {
      do {
        int kind = ikDirectory;
        if ((rec.Attr & classlib::faDirectory) != 0) {
          if (!FFileTypes.ShowSubDirs || rec.Name == "." || rec.Name == "..") continue;
        } else {
          kind = FileKind(rec.Name, FFileTypes);
          if (kind == 0) continue;  // not a listed kind of file
        }
        if (rec.Name.empty()) continue;
        const std::string caption = MakeCaption(rec.Name, kind);
        if (rec.Name.size() > UINT16_MAX || text.size() + 2 * rec.Name.size() > UINT32_MAX)
          throw std::length_error("too long a name or too many names in " + path);
        listing.push_back({static_cast<std::uint32_t>(text.size()),
                           static_cast<std::uint16_t>(rec.Name.size()),
                           static_cast<std::uint16_t>(caption.size()), kind});
        text.append(rec.Name).append(caption);
        order.Add(kind == ikDirectory, caption);
      } while (classlib::FindNext(rec) == 0);
    }
    classlib::FindClose(rec);
  }
  order.Rank();
  // Room for this directory's items at once, growing geometrically across directories.
  if (FItems.capacity() < FItems.size() + listing.size())
    FItems.reserve(std::max(FItems.size() + listing.size(), 2 * FItems.capacity()));

  // The order in memory matches the live submenu while Parent is new and empty here and only
  // this scan changes it.
  SubmenuOrder* known = Parent.GetItemCount() == 0 ? &order : nullptr;
  std::string caption;
  std::string fullPath;
  for (std::size_t entry = 0; entry < listing.size(); ++entry) {
    const Listed& listed = listing[entry];
    fullPath.assign(path).append(text, listed.name, listed.nameLength);
    caption.assign(text, listed.name + listed.nameLength, listed.captionLength);
    const int number = static_cast<int>(entry);
    ide::TIMenuItemIntf* item = InsertSorted(Parent, known, number, caption, fullPath, listed.kind);
    if (item == nullptr || listed.kind != ikDirectory)
      continue;  // a directory not inserted is not searched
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
      if (known != nullptr) known->Erase(number);
    }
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
