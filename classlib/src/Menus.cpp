#include "classlib/Menus.h"

#include <algorithm>
#include <utility>

namespace classlib {

namespace {

TPopupHandler& InstalledPopupHandler() {
  static TPopupHandler handler;
  return handler;
}

// A doubled ampersand becomes one and a single one is dropped: "&Save && E&xit" gives "Save &
// Exit".
std::string WithoutAmpersands(const std::string& caption) {
  std::string plain;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') plain += '&', ++i;
      continue;
    }
    plain += caption[i];
  }
  return plain;
}

}  // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

// Children without an owner are deleted here; the others are just detached and left to their
// owner. Clearing parent_ before the delete keeps the child's destructor from calling back into
// Remove.
TMenuItem::~TMenuItem() {
  if (parent_ != nullptr) parent_->Remove(this);
  std::vector<TMenuItem*> items;
  items.swap(items_);
  for (TMenuItem* item : items) {
    item->parent_ = nullptr;
    if (item->Owner() == nullptr) delete item;
  }
}

int TMenuItem::MenuIndex() const { return parent_ == nullptr ? -1 : parent_->IndexOf(this); }

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw EMenuError("Menu index out of range (" + std::to_string(index) + ")");
  }
  return items_[static_cast<std::size_t>(index)];
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (item == nullptr) throw EMenuError("Cannot insert a null menu item");
  // Walks up from this item, so that neither the item itself nor one of its ancestors can become
  // its child and close a loop.
  for (const TMenuItem* up = this; up != nullptr; up = up->parent_) {
    if (up == item) throw EMenuError("A menu item cannot be inserted into itself");
  }
  // Taking the item out of this very item shifts the positions behind it.
  int limit = Count() - (item->parent_ == this ? 1 : 0);
  // Moving an item within a parent of three gives a limit of 2, which puts it last. The checks
  // precede Remove, so a refused insert leaves the tree as it was.
  if (index < 0 || index > limit) {
    throw EMenuError("Menu index out of range (" + std::to_string(index) + ")");
  }
  if (item->parent_ != nullptr) item->parent_->Remove(item);
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
}

// Searches the direct children and returns the first match.
TMenuItem* TMenuItem::Find(const std::string& caption) const {
  for (TMenuItem* item : items_) {
    if (CompareText(WithoutAmpersands(item->caption_), WithoutAmpersands(caption)) == 0) {
      return item;
    }
  }
  return nullptr;
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

bool TMenuItem::UserClick() {
  if (ChooseRefusal() != nullptr) return false;
  Click();
  return true;
}

// Hidden takes precedence over disabled along the whole path, hence two walks: a disabled item
// under a hidden parent answers "hidden".
const char* TMenuItem::ChooseRefusal() const {
  for (const TMenuItem* up = this; up != nullptr; up = up->parent_) {
    if (!up->visible_) return "hidden";
  }
  for (const TMenuItem* up = this; up != nullptr; up = up->parent_) {
    if (!up->enabled_) return "disabled";
  }
  if (!items_.empty()) return "submenu";
  if (IsLine()) return "separator";
  return nullptr;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::Popup(int x, int y) {
  popupX_ = x;
  popupY_ = y;
  if (OnPopup) OnPopup(this);
  // A copy, so that a handler that replaces itself while it runs stays alive until it returns.
  TPopupHandler handler = InstalledPopupHandler();
  if (handler) handler(*this, x, y);
}

TPopupHandler SetPopupHandler(TPopupHandler handler) {
  return std::exchange(InstalledPopupHandler(), std::move(handler));
}

}  // namespace classlib
