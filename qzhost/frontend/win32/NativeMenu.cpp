/*
 * Mirrors a menu tree in Win32 menus: as the tree's observer it turns each insertion, change and
 * removal of a node into an edit of the matching native item. items_ keeps an entry for a known
 * node with its command id, its submenu and whether it now sits in its parent's menu; an invisible
 * node keeps its entry but has no native position. Native items are addressed by position, so the
 * shown flags and the hidden counters must change together. A parent has to be inserted before its
 * children, and Removing has to run while the node is still linked in the tree.
 */
#include "NativeMenu.h"

#include <string>

namespace qzhost::win32 {

namespace {
constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 0xFFFF;  // WM_COMMAND carries 16 bits of id
}  // namespace

NativeMenu::NativeMenu(MenuTree& tree) : tree_(&tree), barNode_(tree.Bar()), bar_(CreateMenu()) {
  tree_->SetObserver(this);
  // Items already in the tree, in order, as if inserted now.
  tree_->ForEachItem([&](const MenuNode* node) { Inserted(*node); });
}

NativeMenu::~NativeMenu() {
  if (tree_ != nullptr) tree_->SetObserver(nullptr);
  // Submenus of hidden items hang on no menu: destroy every one on its own, bottom up, after
  // taking it off its parent so that no HMENU is destroyed twice.
  for (auto& [node, native] : items_) {
    if (native.submenu == nullptr) continue;
    // Goes from the last item down, so a removal doesn't shift the positions still to be visited.
    for (int i = GetMenuItemCount(native.submenu) - 1; i >= 0; --i)
      RemoveMenu(native.submenu, static_cast<UINT>(i), MF_BYPOSITION);
  }
  for (int i = GetMenuItemCount(bar_) - 1; i >= 0; --i)
    RemoveMenu(bar_, static_cast<UINT>(i), MF_BYPOSITION);
  // Starts only once every menu is emptied, because DestroyMenu also destroys the submenus still
  // attached to a menu.
  for (auto& [node, native] : items_)
    if (native.submenu != nullptr) DestroyMenu(native.submenu);
  DestroyMenu(bar_);
}

NativeMenu::Native* NativeMenu::Find(const MenuNode* node) {
  const auto it = items_.find(node);
  return it != items_.end() ? &it->second : nullptr;
}

const NativeMenu::Native* NativeMenu::Find(const MenuNode* node) const {
  const auto it = items_.find(node);
  return it != items_.end() ? &it->second : nullptr;
}

// Id 1 is slot 0 of commands_. Id 0 and ids past the end give null; a slot freed by Forget holds
// an empty handle until its id is reused.
MenuNode* NativeMenu::ItemOfCommand(UINT id) const {
  if (id < kFirstCommand || id - kFirstCommand >= commands_.size()) return nullptr;
  return commands_[id - kFirstCommand].get();
}

HMENU NativeMenu::SubmenuOf(const MenuNode* node) const {
  if (node == barNode_) return bar_;
  const Native* native = Find(node);
  return native != nullptr ? native->submenu : nullptr;
}

int NativeMenu::NativePosition(const MenuNode* node) const {
  const Native* native = Find(node);
  return native != nullptr && native->shown ? PositionOf(*node) : -1;
}

// Turns the index among all children into the index among the shown ones, which is what the native
// menu counts. With children A, B and C where B is hidden, C has index 2 but position 1.
int NativeMenu::PositionOf(const MenuNode& node) const {
  const int index = MenuTree::IndexOf(&node);
  const MenuNode* parent = node.parent;
  const Native* parentNative = Find(parent);
  const int hidden = parent == barNode_        ? barHidden_
                     : parentNative != nullptr ? parentNative->hiddenChildren
                                               : 0;
  const Native* self = Find(&node);
  // The node itself is left out of the hidden count, so an item about to be shown can still take
  // the short way: if B is the only hidden child, its tree index 1 is also its insertion position.
  if (hidden - (self != nullptr && !self->shown ? 1 : 0) == 0) return index;  // all are shown
  int position = 0;
  for (int i = 0; i < index; ++i) {
    const Native* sibling = Find(MenuTree::Child(parent, i));
    if (sibling != nullptr && sibling->shown) ++position;
  }
  return position;
}

// Creates a popup only when a first child has to be shown in it. For a parent that is itself
// hidden the handle is merely stored, and Describe attaches it when that parent is shown.
HMENU NativeMenu::EnsureSubmenu(const MenuNode& parent) {
  if (&parent == barNode_) return bar_;
  Native* native = Find(&parent);
  if (native == nullptr) return nullptr;
  if (native->submenu != nullptr) return native->submenu;
  native->submenu = CreatePopupMenu();
  if (native->shown) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_SUBMENU;
    info.hSubMenu = native->submenu;
    SetMenuItemInfoA(SubmenuOf(parent.parent), static_cast<UINT>(PositionOf(parent)), TRUE, &info);
  }
  return native->submenu;
}

// info.dwTypeData points into caption, so the caller must keep caption alive and unchanged until
// the menu call that uses info has returned.
void NativeMenu::Describe(const MenuNode& node, const Native& native, MENUITEMINFOA& info,
                          std::string& caption) const {
  info = MENUITEMINFOA{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
  info.wID = native.id;
  info.hSubMenu = native.submenu;
  if (node.IsSeparator()) {
    info.fType = MFT_SEPARATOR;
  } else {
    info.fMask |= MIIM_STRING;
    info.fType = MFT_STRING;
    caption = node.texts.caption();
    info.dwTypeData = caption.data();
    info.cch = static_cast<UINT>(caption.size());
  }
  // A bar break wins when both break flags are set.
  if ((node.flags & ide::mfBarBreak) != 0)
    info.fType |= MFT_MENUBARBREAK;
  else if ((node.flags & ide::mfBreak) != 0)
    info.fType |= MFT_MENUBREAK;
  if ((node.flags & ide::mfRadioItem) != 0) info.fType |= MFT_RADIOCHECK;
  info.fState = (node.Enabled() ? MFS_ENABLED : MFS_GRAYED) |
                ((node.flags & ide::mfChecked) != 0 ? MFS_CHECKED : MFS_UNCHECKED);
}

void NativeMenu::Show(const MenuNode& node, Native& native) {
  HMENU parentMenu = EnsureSubmenu(*node.parent);
  if (parentMenu == nullptr) return;
  MENUITEMINFOA info;
  std::string caption;
  Describe(node, native, info, caption);
  const int position = PositionOf(node);  // before it counts as shown
  // On failure the flag and the counter stay as they were, so the item still counts as hidden and
  // a later Changed tries again.
  if (!InsertMenuItemA(parentMenu, static_cast<UINT>(position), TRUE, &info)) return;
  native.shown = true;
  Native* parent = Find(node.parent);
  // parent is used unchecked: EnsureSubmenu returned a menu, so the parent is either the bar or
  // has an entry.
  int& hidden = node.parent == barNode_ ? barHidden_ : parent->hiddenChildren;
  --hidden;
  Redraw(*node.parent);
}

// The position is computed while the item is still linked and marked shown. The entry keeps its id
// and submenu, so Show can put the same item back with its children.
void NativeMenu::Hide(const MenuNode& node, Native& native) {
  HMENU parentMenu = SubmenuOf(node.parent);
  // RemoveMenu leaves the item's submenu alive: it stays the item's own.
  RemoveMenu(parentMenu, static_cast<UINT>(PositionOf(node)), MF_BYPOSITION);
  native.shown = false;
  Native* parent = Find(node.parent);
  int& hidden = node.parent == barNode_ ? barHidden_ : parent->hiddenChildren;
  ++hidden;
  Redraw(*node.parent);
}

void NativeMenu::Redraw(const MenuNode& parent) const {
  // Windows doesn't repaint a window's menu bar by itself when its items change; popups are drawn
  // when they open.
  if (&parent == barNode_ && window_ != nullptr) DrawMenuBar(window_);
}

void NativeMenu::Inserted(const MenuNode& node) {
  Native native;
  // Reuses a freed id before taking a new one, so the range lasts through many insertions and
  // removals. New ids run from 1, for an empty commands_, to 65535, after which an item gets no id
  // of its own.
  if (!freeIds_.empty()) {
    native.id = freeIds_.back();
    freeIds_.pop_back();
    commands_[native.id - kFirstCommand] = NodeHandle::Of(const_cast<MenuNode*>(&node));
  } else if (commands_.size() <= kLastCommand - kFirstCommand) {
    native.id = static_cast<UINT>(kFirstCommand + commands_.size());
    commands_.push_back(NodeHandle::Of(const_cast<MenuNode*>(&node)));
  }
  // The entry must be stored and counted before Show, since PositionOf looks it up and Show takes
  // one off the counter.
  Native& stored = items_[&node] = native;
  // Counted hidden until shown.
  if (node.parent == barNode_)
    ++barHidden_;
  else if (Native* parent = Find(node.parent))
    ++parent->hiddenChildren;
  if (node.Visible()) Show(node, stored);
}

// Drops a node and its whole subtree, children first, by walking the tree's own links. The entry
// is erased last because native points into it.
void NativeMenu::Forget(const MenuNode& node) {
  Native* native = Find(&node);
  if (native == nullptr) return;
  // Off this submenu first, so that destroying it destroys no child's submenu with it.
  if (native->submenu != nullptr)
    for (int i = GetMenuItemCount(native->submenu) - 1; i >= 0; --i)
      RemoveMenu(native->submenu, static_cast<UINT>(i), MF_BYPOSITION);
  for (int i = MenuTree::ChildCount(&node) - 1; i >= 0; --i) Forget(*MenuTree::Child(&node, i));
  if (native->submenu != nullptr) DestroyMenu(native->submenu);
  if (native->id != 0) {
    commands_[native->id - kFirstCommand] = NodeHandle{};
    freeIds_.push_back(native->id);
  }
  items_.erase(&node);
}

void NativeMenu::Removing(const MenuNode& node) {
  Native* native = Find(&node);
  if (native == nullptr) return;
  // Hide raises the parent's hidden count and the step below lowers it, so removing a shown item
  // leaves the count as it was: 0, 1, 0. An item already hidden just lowers it by one.
  if (native->shown) Hide(node, *native);
  // Not shown any more, and about to leave the parent's children altogether.
  if (node.parent == barNode_)
    --barHidden_;
  else if (Native* parent = Find(node.parent))
    --parent->hiddenChildren;
  Forget(node);
  // A parent whose last child goes is a plain item again, without a submenu arrow.
  const MenuNode* parent = node.parent;
  Native* parentNative = Find(parent);
  // The node is still among its parent's children here, so a count of 1 means it is the last one.
  if (parentNative != nullptr && MenuTree::ChildCount(parent) == 1 &&
      parentNative->submenu != nullptr) {
    // The item lets go of the submenu before it is destroyed, so it never refers to a dead handle.
    // The next child shown gets a new one from EnsureSubmenu.
    if (parentNative->shown) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_SUBMENU;
      info.hSubMenu = nullptr;
      SetMenuItemInfoA(SubmenuOf(parent->parent), static_cast<UINT>(PositionOf(*parent)), TRUE,
                       &info);
    }
    DestroyMenu(parentNative->submenu);
    parentNative->submenu = nullptr;
  }
}

// Compares the node's visibility with the shown flag to choose between removing, inserting and
// updating in place. An item that stays hidden needs nothing, because Describe reads its current
// state when it is next shown.
void NativeMenu::Changed(const MenuNode& node) {
  Native* native = Find(&node);
  if (native == nullptr) return;
  if (native->shown && !node.Visible()) {
    Hide(node, *native);
  } else if (!native->shown && node.Visible()) {
    Show(node, *native);
  } else if (native->shown) {
    MENUITEMINFOA info;
    std::string caption;
    Describe(node, *native, info, caption);
    SetMenuItemInfoA(SubmenuOf(node.parent), static_cast<UINT>(PositionOf(node)), TRUE, &info);
    Redraw(*node.parent);
  }
}

}  // namespace qzhost::win32
