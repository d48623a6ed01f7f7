#include "NativeMenu.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace qzhost::win32 {

namespace {
constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 0xFFFF;   // WM_COMMAND carries 16 bits of id
constexpr std::size_t kNamedItems = 3;  // items named in a report, the rest counted

// The captions from the top-level item down to node, e.g. "&File > Many".
std::string PathName(const MenuNode* node) {
  std::string path;
  for (const MenuNode* n = node; n != nullptr && n->parent != nullptr; n = n->parent)
    path = std::string(n->texts.caption()) + (path.empty() ? "" : " > ") + path;
  return path;
}

std::string LevelName(const MenuNode* node) {
  return node->parent == nullptr ? std::string("the menu bar") : "the menu " + PathName(node);
}
}  // namespace

NativeMenu::NativeMenu(MenuTree& tree, std::size_t menuLimit, Report report)
    : tree_(&tree), limit_(menuLimit), report_(std::move(report)) {
  std::string failure;
  bar_ = MakeMenu(false, failure);
  if (bar_ == nullptr) {
    Fail("the menu bar could not be shown: " + failure);
    return;
  }
  open_.push_back(Level{tree.Bar(), bar_, {}, {}, {}});
  tree_->SetObserver(this);
  if (!Fill(0, failure) || !failure.empty()) Fail(failure);
}

NativeMenu::~NativeMenu() {
  if (tree_ != nullptr) tree_->SetObserver(nullptr);
  if (bar_ == nullptr) return;
  // Every menu empty before any is destroyed, so that none is destroyed with the menu above.
  CloseFrom(0);
  for (auto& [node, popup] : topPopups_) DestroyMenu(popup);
  for (HMENU menu : shared_)
    if (menu != nullptr) DestroyMenu(menu);
  DestroyMenu(bar_);
}

void NativeMenu::TreeGone() {
  tree_ = nullptr;
  // The items are gone: nothing may be read of them any more.
  if (!open_.empty()) CloseFrom(1);
}

void NativeMenu::Fail(const std::string& message) const {
  if (!quiet_ && report_) report_(message);
}

std::size_t NativeMenu::LiveMenus() const {
  return (bar_ != nullptr ? 1 : 0) + topPopups_.size() +
         static_cast<std::size_t>(
             std::count_if(shared_.begin(), shared_.end(), [](HMENU m) { return m != nullptr; }));
}

HMENU NativeMenu::MakeMenu(bool popup, std::string& failure) {
  if (LiveMenus() >= limit_) {
    failure = "the limit of " + std::to_string(limit_) + " live native menus is reached";
  } else {
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    if (menu != nullptr) return menu;
    failure = SystemErrorText(GetLastError());
  }
  bareWhy_ = failure;
  return nullptr;
}

HMENU NativeMenu::SharedMenu(std::size_t depth, std::string& failure) {
  if (shared_.size() <= depth) shared_.resize(depth + 1, nullptr);
  if (shared_[depth] == nullptr) shared_[depth] = MakeMenu(true, failure);
  return shared_[depth];
}

HMENU NativeMenu::SubmenuAt(std::size_t depth, const MenuNode& node, std::string& failure) {
  if (depth > 0) return SharedMenu(depth, failure);
  const auto it = topPopups_.find(&node);
  if (it != topPopups_.end()) return it->second;
  HMENU popup = MakeMenu(true, failure);
  if (popup != nullptr) topPopups_[&node] = popup;
  return popup;
}

bool NativeMenu::HasShownChild(const MenuNode& node, const MenuNode* gone) {
  const int count = MenuTree::ChildCount(&node);
  for (int i = 0; i < count; ++i) {
    const MenuNode* child = MenuTree::Child(&node, i);
    if (child != gone && child->Visible()) return true;
  }
  return false;
}

int NativeMenu::PositionOf(const MenuNode* node) {
  for (const MenuNode* n = node; n->parent != nullptr; n = n->parent)
    if (!n->Visible()) return -1;
  const int index = MenuTree::IndexOf(node);
  int position = 0;
  for (int i = 0; i < index; ++i)
    if (MenuTree::Child(node->parent, i)->Visible()) ++position;
  return position;
}

UINT NativeMenu::TakeId(const MenuNode& node) {
  UINT id = 0;
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
    commands_[id - kFirstCommand] = NodeHandle::Of(const_cast<MenuNode*>(&node));
  } else if (commands_.size() <= kLastCommand - kFirstCommand) {
    id = static_cast<UINT>(kFirstCommand + commands_.size());
    commands_.push_back(NodeHandle::Of(const_cast<MenuNode*>(&node)));
  }
  return id;
}

void NativeMenu::RetireId(UINT id) {
  if (id != 0) retired_.push_back(id);
}

// Id 1 is slot 0 of commands_. Id 0 and ids past the end give null; a slot freed by Forget holds
// an empty handle until its id is reused.
MenuNode* NativeMenu::ItemOfCommand(UINT id) const {
  if (id < kFirstCommand || id - kFirstCommand >= commands_.size()) return nullptr;
  return commands_[id - kFirstCommand].get();
}

void NativeMenu::Describe(const MenuNode& node, UINT id, HMENU submenu, MENUITEMINFOA& info,
                          std::string& caption) const {
  info = MENUITEMINFOA{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
  info.wID = id;
  info.hSubMenu = submenu;
  if (node.IsSeparator()) {
    info.fType = MFT_SEPARATOR;
  } else {
    info.fMask |= MIIM_STRING;
    info.fType = MFT_STRING;
    caption = node.texts.caption();
    info.dwTypeData = caption.data();
    info.cch = static_cast<UINT>(caption.size());
  }
  if ((node.flags & ide::mfBarBreak) != 0)
    info.fType |= MFT_MENUBARBREAK;
  else if ((node.flags & ide::mfBreak) != 0)
    info.fType |= MFT_MENUBREAK;
  if ((node.flags & ide::mfRadioItem) != 0) info.fType |= MFT_RADIOCHECK;
  info.fState = (node.Enabled() ? MFS_ENABLED : MFS_GRAYED) |
                ((node.flags & ide::mfChecked) != 0 ? MFS_CHECKED : MFS_UNCHECKED);
}

bool NativeMenu::Fill(std::size_t depth, std::string& failure) {
  Level& level = open_[depth];
  const MenuNode* node = level.node;
  const int count = MenuTree::ChildCount(node);
  std::vector<const MenuNode*> bare;  // shown without the submenu that could not be made
  std::string bareWhy;
  MENUITEMINFOA info;
  std::string caption;
  for (int i = 0; i < count; ++i) {
    const MenuNode* child = MenuTree::Child(node, i);
    if (!child->Visible()) continue;
    HMENU submenu = nullptr;
    UINT id = 0;
    if (HasShownChild(*child)) {
      std::string why;
      submenu = SubmenuAt(depth, *child, why);
      if (submenu == nullptr) {
        bare.push_back(child);
        bareWhy = why;
      }
    }
    if (submenu == nullptr) {
      id = TakeId(*child);
      if (id == 0) {
        Empty(level);
        failure = LevelName(node) + " could not be shown: its items need more command ids " +
                  "than the " + std::to_string(kLastCommand) + " a window's menus have";
        return false;
      }
    }
    Describe(*child, id, submenu, info, caption);
    if (submenu == nullptr && !bare.empty() && bare.back() == child) info.fState |= MFS_GRAYED;
    if (!InsertMenuItemA(level.menu, static_cast<UINT>(level.shown.size()), TRUE, &info)) {
      const DWORD error = GetLastError();
      RetireId(id);
      Empty(level);
      failure = LevelName(node) + " could not be shown: " + SystemErrorText(error);
      return false;
    }
    level.shown.push_back(child);
    level.ids.push_back(id);
    level.bare.push_back(!bare.empty() && bare.back() == child);
  }
  if (!bare.empty()) {
    std::string names;
    for (std::size_t i = 0; i < bare.size() && i < kNamedItems; ++i)
      names += (i == 0 ? "" : ", ") + PathName(bare[i]);
    if (bare.size() > kNamedItems)
      names += " and " + std::to_string(bare.size() - kNamedItems) + " more";
    failure = "the submenus of " + names + " could not be shown (greyed): " + bareWhy;
  }
  Redraw(level);
  return true;
}

void NativeMenu::Empty(Level& level) {
  // RemoveMenu leaves the submenus alive: they are the bar's pop-ups and the shared menus.
  for (std::size_t i = level.shown.size(); i-- > 0;)
    RemoveMenu(level.menu, static_cast<UINT>(i), MF_BYPOSITION);
  for (UINT id : level.ids) RetireId(id);
  level.shown.clear();
  level.ids.clear();
  level.bare.clear();
}

void NativeMenu::CloseFrom(std::size_t depth) {
  while (open_.size() > depth) {
    Empty(open_.back());
    open_.pop_back();
  }
}

bool NativeMenu::OpenLevel(std::size_t depth, const MenuNode* node, HMENU menu,
                           std::string& failure) {
  ++stamp_;
  CloseFrom(depth);
  open_.push_back(Level{node, menu, {}, {}, {}});
  if (!Fill(depth, failure)) {
    open_.pop_back();
    return false;
  }
  return true;
}

bool NativeMenu::Opening(HMENU menu, UINT position) {
  if (tree_ == nullptr || menu == nullptr || open_.empty()) return false;
  std::size_t depth = 0;
  const MenuNode* node = nullptr;
  for (const auto& [top, popup] : topPopups_)
    if (popup == menu) {
      depth = 1;
      node = top;
    }
  for (std::size_t d = 1; node == nullptr && d < shared_.size() && d < open_.size(); ++d) {
    if (shared_[d] != menu) continue;
    // The item of the level above that opens it: at position, else the highlighted one.
    const Level& above = open_[d];
    if (position < above.shown.size() && above.ids[position] == 0) {
      node = above.shown[position];
    } else {
      for (std::size_t i = 0; i < above.shown.size(); ++i)
        if (above.ids[i] == 0 &&
            (GetMenuState(above.menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) != 0)
          node = above.shown[i];
    }
    depth = d + 1;
  }
  if (node == nullptr) return false;
  std::string failure;
  OpenLevel(depth, node, menu, failure);
  if (!failure.empty()) Fail(failure);
  return true;
}

void NativeMenu::LoopEnded() {
  if (open_.empty()) return;
  CloseFrom(1);
  ++stamp_;
  releasing_.emplace_back(stamp_, std::move(retired_));
  retired_.clear();
  // Without a window no choice can be on its way: release at once.
  if (window_ == nullptr || !PostMessageA(window_, kReleaseMessage, stamp_, 0)) Release(stamp_);
}

void NativeMenu::Release(WPARAM stamp) {
  for (auto& [posted, ids] : releasing_)
    if (posted <= stamp) freeIds_.insert(freeIds_.end(), ids.begin(), ids.end());
  std::erase_if(releasing_, [&](const auto& batch) { return batch.first <= stamp; });
  if (stamp != stamp_ || open_.size() > 1) return;
  // Nothing has opened since the loop ended: the shared menus are empty and hang on no item.
  for (HMENU& menu : shared_)
    if (menu != nullptr) DestroyMenu(std::exchange(menu, nullptr));
  shared_.clear();
}

HMENU NativeMenu::Open(const MenuNode* node) {
  if (tree_ == nullptr || open_.empty()) throw std::runtime_error("the window shows no menu");
  if (node->parent == nullptr) return bar_;
  std::vector<const MenuNode*> chain;
  for (const MenuNode* n = node; n->parent != nullptr; n = n->parent) chain.push_back(n);
  std::reverse(chain.begin(), chain.end());
  struct Quiet {
    bool& quiet;
    ~Quiet() { quiet = false; }
  } quiet{quiet_ = true};
  for (std::size_t depth = 1; depth <= chain.size(); ++depth) {
    const MenuNode* n = chain[depth - 1];
    if (depth < open_.size() && open_[depth].node == n) continue;
    CloseFrom(depth);
    const Level& above = open_[depth - 1];
    bool present = false;
    const std::size_t slot = SlotOf(above, *n, present);
    if (!present)
      throw std::runtime_error("the item " + PathName(n) + " is not in the window's menu");
    if (above.ids[slot] != 0)
      throw std::runtime_error(
          HasShownChild(*n) ? "the submenu " + PathName(n) + " could not be shown: " + bareWhy_
                            : "the item " + PathName(n) + " has no submenu to open");
    HMENU menu = depth == 1 ? topPopups_.at(n) : shared_.at(depth - 1);
    std::string failure;
    if (!OpenLevel(depth, n, menu, failure)) throw std::runtime_error(failure);
    if (!failure.empty()) {
      // Some items are shown without their submenus: when the next menu on the way is one of
      // them, it cannot open; else the menu is shown as it could be, and what it lacks reported.
      if (depth < chain.size()) {
        bool next = false;
        const std::size_t at = SlotOf(open_.back(), *chain[depth], next);
        if (next && open_.back().ids[at] != 0 && HasShownChild(*chain[depth]))
          throw std::runtime_error(failure);
      }
      quiet_ = false;
      Fail(failure);
      quiet_ = true;
    }
  }
  return open_.back().menu;
}

const MenuNode* NativeMenu::ItemAt(HMENU menu, int position) const {
  for (const Level& level : open_)
    if (level.menu == menu && position >= 0 &&
        static_cast<std::size_t>(position) < level.shown.size())
      return level.shown[static_cast<std::size_t>(position)];
  return nullptr;
}

HMENU NativeMenu::MenuFor(const MenuNode* node) {
  if (bar_ == nullptr) throw std::runtime_error("the menu bar could not be shown");
  if (node->parent == nullptr) return bar_;
  ++stamp_;
  std::size_t depth = 0;
  for (const MenuNode* n = node; n->parent != nullptr; n = n->parent) ++depth;
  std::string failure;
  HMENU menu = nullptr;
  if (depth == 1) {
    const auto it = topPopups_.find(node);
    if (it == topPopups_.end())
      throw std::runtime_error("the submenu " + PathName(node) + " could not be shown");
    menu = it->second;
  } else {
    menu = SharedMenu(depth - 1, failure);
  }
  if (menu == nullptr)
    throw std::runtime_error("the submenu " + PathName(node) + " could not be shown: " + failure);
  return menu;
}

NativeMenu::Level* NativeMenu::LevelOf(const MenuNode* node) {
  for (Level& level : open_)
    if (level.node == node) return &level;
  return nullptr;
}

std::size_t NativeMenu::DepthOf(const Level& level) const {
  return static_cast<std::size_t>(&level - open_.data());
}

std::size_t NativeMenu::SlotOf(const Level& level, const MenuNode& node, bool& present) {
  const int index = MenuTree::IndexOf(&node);
  const auto it =
      std::lower_bound(level.shown.begin(), level.shown.end(), index,
                       [](const MenuNode* shown, int i) { return MenuTree::IndexOf(shown) < i; });
  present = it != level.shown.end() && *it == &node;
  return static_cast<std::size_t>(it - level.shown.begin());
}

void NativeMenu::Redraw(const Level& level) const {
  if (level.menu == bar_ && window_ != nullptr) DrawMenuBar(window_);
}

void NativeMenu::Refresh(const MenuNode& node, const MenuNode* gone, bool arrowOnly) {
  Level* level = LevelOf(node.parent);
  if (level == nullptr) return;
  const std::size_t depth = DepthOf(*level);
  bool present = false;
  const std::size_t slot = SlotOf(*level, node, present);
  const auto position = static_cast<UINT>(slot);
  if (&node == gone || !node.Visible()) {
    if (!present) return;
    RemoveMenu(level->menu, position, MF_BYPOSITION);
    RetireId(level->ids[slot]);
    level->shown.erase(level->shown.begin() + static_cast<std::ptrdiff_t>(slot));
    level->ids.erase(level->ids.begin() + static_cast<std::ptrdiff_t>(slot));
    level->bare.erase(level->bare.begin() + static_cast<std::ptrdiff_t>(slot));
    Redraw(*level);
    return;
  }
  const bool hasChildren = HasShownChild(node, gone);
  // A child came or went: only whether the item opens a submenu can change.
  // A child came or went: only whether the item opens a submenu can change (an item already
  // shown without the submenu it could not have stays so until its menu is filled again).
  if (arrowOnly && present &&
      (hasChildren == (level->ids[slot] == 0) || (hasChildren && level->bare[slot])))
    return;
  std::string failure;
  HMENU submenu = hasChildren ? SubmenuAt(depth, node, failure) : nullptr;

  const UINT old = present ? level->ids[slot] : 0;
  UINT id = 0;
  if (submenu == nullptr) id = old != 0 ? old : TakeId(node);
  if (submenu == nullptr && id == 0) {
    if (present) Refresh(node, &node, false);
    Defer(false, node, "every command id of the window's menus is taken");
    return;
  }
  if (old != 0 && old != id) RetireId(old);
  MENUITEMINFOA info;
  std::string caption;
  Describe(node, id, submenu, info, caption);
  if (hasChildren && submenu == nullptr) info.fState |= MFS_GRAYED;
  const BOOL done = present ? SetMenuItemInfoA(level->menu, position, TRUE, &info)
                            : InsertMenuItemA(level->menu, position, TRUE, &info);
  if (!done) {
    const std::string error = SystemErrorText(GetLastError());
    if (present) {
      // Shown as it was no longer: off the menu rather than wrong.
      Refresh(node, &node, false);
    } else {
      RetireId(id);
    }
    Defer(false, node, error);
    return;
  }
  if (present) {
    level->ids[slot] = id;
    level->bare[slot] = hasChildren && submenu == nullptr;
  } else {
    level->shown.insert(level->shown.begin() + static_cast<std::ptrdiff_t>(slot), &node);
    level->ids.insert(level->ids.begin() + static_cast<std::ptrdiff_t>(slot), id);
    level->bare.insert(level->bare.begin() + static_cast<std::ptrdiff_t>(slot),
                       hasChildren && submenu == nullptr);
  }
  if (depth == 0 && !hasChildren) {
    // A top-level item without children keeps no pop-up.
    if (const auto it = topPopups_.find(&node); it != topPopups_.end()) {
      if (open_.size() > 1 && open_[1].node == &node) CloseFrom(1);
      DestroyMenu(it->second);
      topPopups_.erase(it);
    }
  }
  if (!failure.empty()) Defer(true, node, failure);
  Redraw(*level);
}

void NativeMenu::SetWindow(HWND window) {
  window_ = window;
  if (!unshown_.empty() && !flushPosted_)
    flushPosted_ = window_ != nullptr && PostMessageA(window_, kReportMessage, 0, 0);
}

void NativeMenu::Defer(bool submenu, const MenuNode& node, const std::string& why) {
  unshown_.push_back({submenu, PathName(&node), why});
  if (!flushPosted_)
    flushPosted_ = window_ != nullptr && PostMessageA(window_, kReportMessage, 0, 0);
}

void NativeMenu::Flush() {
  flushPosted_ = false;
  std::vector<Unshown> unshown = std::move(unshown_);
  unshown_.clear();
  // One message for each kind and reason, the first few named.
  while (!unshown.empty()) {
    const bool submenu = unshown.front().submenu;
    const std::string why = unshown.front().why;
    std::string names;
    std::size_t count = 0;
    std::erase_if(unshown, [&](const Unshown& u) {
      if (u.submenu != submenu || u.why != why) return false;
      if (count < kNamedItems) names += (count == 0 ? "" : ", ") + u.path;
      ++count;
      return true;
    });
    if (count > kNamedItems) names += " and " + std::to_string(count - kNamedItems) + " more";
    Fail((submenu ? (count == 1 ? "the submenu of " : "the submenus of ")
                  : (count == 1 ? "the item " : "the items ")) +
         names + " could not be shown" + (submenu ? " (greyed): " : ": ") + why);
  }
}

void NativeMenu::Inserted(const MenuNode& node) {
  Refresh(node, nullptr, false);
  if (node.parent->parent != nullptr) Refresh(*node.parent, nullptr, true);
}

void NativeMenu::CloseBelow(const MenuNode& node) {
  for (std::size_t depth = 1; depth < open_.size(); ++depth) {
    bool below = false;
    for (const MenuNode* n = open_[depth].node; n != nullptr && !below; n = n->parent)
      below = n == &node;
    if (below) {
      CloseFrom(depth);
      return;
    }
  }
}

void NativeMenu::Removing(const MenuNode& node) {
  CloseBelow(node);
  Refresh(node, &node, false);
  if (const auto it = topPopups_.find(&node); it != topPopups_.end()) {
    DestroyMenu(it->second);
    topPopups_.erase(it);
  }
  if (node.parent->parent != nullptr) Refresh(*node.parent, &node, true);
}

void NativeMenu::Changed(const MenuNode& node) {
  // A hidden or greyed item's submenu does not stay open.
  if (!node.Visible() || !node.Enabled()) CloseBelow(node);
  Refresh(node, nullptr, false);
  if (node.parent->parent != nullptr) Refresh(*node.parent, nullptr, true);
}

}  // namespace qzhost::win32
