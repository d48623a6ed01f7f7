#include "qzhost/menu/MenuServices.h"

#include <utility>

namespace qzhost {

// --- MenuServices -----------------------------------------------------------------------------

MenuServices::~MenuServices() = default;

MenuItemRef* MenuServices::Acquire() {
  MenuItemRef* ref = nullptr;
  if (!free_.empty()) {
    ref = free_.back();
    free_.pop_back();
  } else {
    if (chunkUsed_ == kChunk) {
      chunks_.push_back(std::make_unique<MenuItemRef[]>(kChunk));
      chunkUsed_ = 0;
    }
    ref = &chunks_.back()[chunkUsed_++];
    ref->services_ = this;
  }
  ref->count_ = 1;
  ++counters_.referencesMade;
  return ref;
}

void MenuServices::Recycle(MenuItemRef* ref) {
  ref->handle_ = NodeHandle{};
  ref->owning_ = false;
  ++counters_.referencesEnded;
  free_.push_back(ref);
}

ide::Ref<ide::TIMenuItemIntf> MenuServices::Lookup(MenuNode* node, OwnerTag owner) {
  return Lookup(NodeHandle::Of(node), owner);
}

ide::Ref<ide::TIMenuItemIntf> MenuServices::Lookup(NodeHandle handle, OwnerTag owner) {
  if (handle.node == nullptr) return {};
  MenuItemRef* ref = Acquire();
  ref->handle_ = handle;
  ref->owner_ = owner;
  ref->owning_ = false;
  return ide::Ref<ide::TIMenuItemIntf>(ref);
}

ide::Ref<ide::TIMenuItemIntf> MenuServices::Owning(MenuNode* node, OwnerTag owner) {
  ide::Ref<ide::TIMenuItemIntf> ref = Lookup(node, owner);
  static_cast<MenuItemRef*>(ref.get())->owning_ = true;
  return ref;
}

std::size_t MenuServices::AllocatedBytes() const {
  return chunks_.size() * kChunk * sizeof(MenuItemRef) + free_.capacity() * sizeof(void*);
}

// --- MenuItemRef ------------------------------------------------------------------------------

int MenuItemRef::Release() {
  const int count = --count_;
  if (count > 0) return count;
  if (owning_) {
    if (MenuNode* item = handle_.get()) {
      ++services_->counters_.ownedRemovals;
      services_->tree_.Remove(item);
    }
  }
  services_->Recycle(this);
  return 0;
}

bool MenuItemRef::DestroyMenuItem() {
  MenuNode* item = node();
  if (item == nullptr || item == services_->tree_.Bar()) return false;
  services_->tree_.Remove(item);
  return true;
}

int MenuItemRef::GetIndex() {
  const MenuNode* item = node();
  return item != nullptr ? MenuTree::IndexOf(item) : -1;
}

int MenuItemRef::GetItemCount() {
  const MenuNode* item = node();
  return item != nullptr ? MenuTree::ChildCount(item) : 0;
}

ide::Ref<ide::TIMenuItemIntf> MenuItemRef::GetItem(int index) {
  ++services_->counters_.getItem;
  const MenuNode* item = node();
  if (item == nullptr) return {};
  return services_->Lookup(MenuTree::ChildHandle(item, index), owner_);
}

std::string MenuItemRef::GetName() {
  const MenuNode* item = node();
  return item != nullptr ? std::string(item->texts.name()) : std::string();
}

ide::Ref<ide::TIMenuItemIntf> MenuItemRef::GetParent() {
  const MenuNode* item = node();
  if (item == nullptr) return {};
  return services_->Lookup(item->parent, owner_);
}

std::string MenuItemRef::GetCaption() {
  const MenuNode* item = node();
  return item != nullptr ? std::string(item->texts.caption()) : std::string();
}

bool MenuItemRef::SetCaption(const std::string& caption) {
  MenuNode* item = node();
  if (item == nullptr) return false;
  item->texts.SetCaption(caption);
  services_->tree_.NotifyChanged(item);
  return true;
}

int MenuItemRef::GetShortCut() {
  const MenuNode* item = node();
  return item != nullptr ? item->shortCut : 0;
}

bool MenuItemRef::SetShortCut(int shortCut) {
  MenuNode* item = node();
  if (item == nullptr) return false;
  item->shortCut = shortCut;
  return true;
}

ide::TIMenuFlags MenuItemRef::GetFlags() {
  const MenuNode* item = node();
  return item != nullptr ? item->flags : 0;
}

bool MenuItemRef::SetFlags(ide::TIMenuFlags mask, ide::TIMenuFlags flags) {
  MenuNode* item = node();
  if (item == nullptr) return false;
  item->flags = (item->flags & ~mask) | (flags & mask);
  services_->tree_.NotifyChanged(item);
  return true;
}

int MenuItemRef::GetGroupIndex() {
  const MenuNode* item = node();
  return item != nullptr ? item->groupIndex : 0;
}

bool MenuItemRef::SetGroupIndex(int groupIndex) {
  MenuNode* item = node();
  if (item == nullptr) return false;
  item->groupIndex = groupIndex;
  return true;
}

std::string MenuItemRef::GetHint() {
  const MenuNode* item = node();
  return item != nullptr ? MenuTree::Hint(item) : std::string();
}

bool MenuItemRef::SetHint(const std::string& hint) {
  MenuNode* item = node();
  if (item == nullptr) return false;
  MenuTree::SetHint(item, hint);
  return true;
}

int MenuItemRef::GetContext() {
  const MenuNode* item = node();
  return item != nullptr ? item->context : 0;
}

bool MenuItemRef::SetContext(int context) {
  MenuNode* item = node();
  if (item == nullptr) return false;
  item->context = context;
  return true;
}

ide::TIMenuClickEvent MenuItemRef::GetOnClick() {
  const MenuNode* item = node();
  return item != nullptr ? item->onClick : ide::TIMenuClickEvent();
}

bool MenuItemRef::SetOnClick(ide::TIMenuClickEvent onClick) {
  MenuNode* item = node();
  if (item == nullptr) return false;
  // Swap first: the old handler's destructor runs after the item holds the new one.
  ide::TIMenuClickEvent old = std::exchange(item->onClick, std::move(onClick));
  return true;
}

ide::Ref<ide::TIMenuItemIntf> MenuItemRef::InsertItem(int index, const std::string& caption,
                                                      const std::string& name,
                                                      const std::string& hint, int shortCut,
                                                      int context, int groupIndex,
                                                      ide::TIMenuFlags flags,
                                                      ide::TIMenuClickEvent onClick) {
  ++services_->counters_.insertItem;
  MenuNode* parent = node();
  if (parent == nullptr) return {};
  NewItem item{caption, name, hint, shortCut, context, groupIndex, flags, std::move(onClick),
               owner_};
  MenuNode* inserted = services_->tree_.Insert(parent, index, std::move(item));
  return services_->Owning(inserted, owner_);
}

// --- MainMenuImpl -----------------------------------------------------------------------------

ide::Ref<ide::TIMenuItemIntf> MainMenuImpl::GetMenuItems() {
  if (withoutMenuBar_) return {};
  return services_.Lookup(services_.tree().Bar(), owner_);
}

ide::Ref<ide::TIMenuItemIntf> MainMenuImpl::FindMenuItem(const std::string& name) {
  ++services_.counters().findMenuItem;
  return services_.Lookup(services_.tree().FindByName(name), owner_);
}

}  // namespace qzhost
