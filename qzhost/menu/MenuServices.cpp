#include "qzhost/menu/MenuServices.h"

#include <utility>

namespace qzhost {

// --- MenuServices -----------------------------------------------------------------------------

MenuServices::~MenuServices() {
  if (tree_.services() == this) tree_.SetServices(nullptr);
}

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
  return ide::Ref<ide::TIMenuItemIntf>(ref);
}

ide::Ref<ide::TIMenuItemIntf> MenuServices::Owning(MenuNode* node) {
  if (node == nullptr) return {};
  ++node->ownedRefs;
  ++counters_.referencesMade;
  return ide::Ref<ide::TIMenuItemIntf>(node);
}

std::size_t MenuServices::AllocatedBytes() const {
  return chunks_.size() * kChunk * sizeof(MenuItemRef) + free_.capacity() * sizeof(void*);
}

// --- The calls of a reference -----------------------------------------------------------------
// A lookup and an item's own owning reference answer every call alike: on item (null once it is
// gone), made through services, by owner.

namespace {

bool DestroyItem(MenuServices& services, MenuNode* item) {
  if (item == nullptr || item == services.tree().Bar()) return false;
  services.tree().Remove(item);
  return true;
}

int IndexOfItem(const MenuNode* item) { return item != nullptr ? MenuTree::IndexOf(item) : -1; }

int CountOf(const MenuNode* item) { return item != nullptr ? MenuTree::ChildCount(item) : 0; }

ide::Ref<ide::TIMenuItemIntf> ItemAt(MenuServices& services, const MenuNode* item, int index,
                                     OwnerTag owner) {
  ++services.counters().getItem;
  if (item == nullptr) return {};
  return services.Lookup(MenuTree::ChildHandle(item, index), owner);
}

std::string NameOf(const MenuNode* item) {
  return item != nullptr ? std::string(item->texts.name()) : std::string();
}

ide::Ref<ide::TIMenuItemIntf> ParentOf(MenuServices& services, const MenuNode* item,
                                       OwnerTag owner) {
  if (item == nullptr) return {};
  return services.Lookup(item->parent, owner);
}

std::string CaptionOf(const MenuNode* item) {
  return item != nullptr ? std::string(item->texts.caption()) : std::string();
}

bool SetCaptionOf(MenuServices& services, MenuNode* item, const std::string& caption) {
  if (item == nullptr) return false;
  services.tree().SetCaption(item, caption);
  services.tree().NotifyChanged(item);
  return true;
}

int ShortCutOf(MenuServices& services, const MenuNode* item) {
  return item != nullptr ? services.tree().ShortCut(item) : 0;
}

bool SetShortCutOf(MenuServices& services, MenuNode* item, int shortCut) {
  if (item == nullptr) return false;
  services.tree().SetShortCut(item, shortCut);
  return true;
}

ide::TIMenuFlags FlagsOf(const MenuNode* item) { return item != nullptr ? item->flags : 0; }

bool SetFlagsOf(MenuServices& services, MenuNode* item, ide::TIMenuFlags mask,
                ide::TIMenuFlags flags) {
  if (item == nullptr) return false;
  item->flags = (item->flags & ~mask) | (flags & mask);
  services.tree().NotifyChanged(item);
  return true;
}

int GroupIndexOf(MenuServices& services, const MenuNode* item) {
  return item != nullptr ? services.tree().GroupIndex(item) : 0;
}

bool SetGroupIndexOf(MenuServices& services, MenuNode* item, int groupIndex) {
  if (item == nullptr) return false;
  services.tree().SetGroupIndex(item, groupIndex);
  return true;
}

std::string HintOf(const MenuNode* item) {
  return item != nullptr ? MenuTree::Hint(item) : std::string();
}

bool SetHintOf(MenuServices& services, MenuNode* item, const std::string& hint) {
  if (item == nullptr) return false;
  services.tree().SetHint(item, hint);
  return true;
}

int ContextOf(const MenuNode* item) { return item != nullptr ? item->context : 0; }

bool SetContextOf(MenuNode* item, int context) {
  if (item == nullptr) return false;
  item->context = context;
  return true;
}

ide::TIMenuClickEvent OnClickOf(const MenuNode* item) {
  return item != nullptr ? item->onClick : ide::TIMenuClickEvent();
}

bool SetOnClickOf(MenuNode* item, ide::TIMenuClickEvent onClick) {
  if (item == nullptr) return false;
  // Swap first: the old handler's destructor runs after the item holds the new one.
  ide::TIMenuClickEvent old = std::exchange(item->onClick, std::move(onClick));
  return true;
}

ide::Ref<ide::TIMenuItemIntf> InsertBelow(MenuServices& services, MenuNode* parent, OwnerTag owner,
                                          int index, const std::string& caption,
                                          const std::string& name, const std::string& hint,
                                          int shortCut, int context, int groupIndex,
                                          ide::TIMenuFlags flags, ide::TIMenuClickEvent onClick) {
  ++services.counters().insertItem;
  if (parent == nullptr) return {};
  NewItem item{caption, name, hint, shortCut, context, groupIndex, flags, std::move(onClick),
               owner};
  return services.Owning(services.tree().Insert(parent, index, std::move(item)));
}

}  // namespace

// --- MenuItemRef ------------------------------------------------------------------------------

int MenuItemRef::Release() {
  const int count = --count_;
  if (count > 0) return count;
  services_->Recycle(this);
  return 0;
}

bool MenuItemRef::DestroyMenuItem() { return DestroyItem(*services_, node()); }
int MenuItemRef::GetIndex() { return IndexOfItem(node()); }
int MenuItemRef::GetItemCount() { return CountOf(node()); }
ide::Ref<ide::TIMenuItemIntf> MenuItemRef::GetItem(int index) {
  return ItemAt(*services_, node(), index, owner_);
}
std::string MenuItemRef::GetName() { return NameOf(node()); }
ide::Ref<ide::TIMenuItemIntf> MenuItemRef::GetParent() {
  return ParentOf(*services_, node(), owner_);
}
std::string MenuItemRef::GetCaption() { return CaptionOf(node()); }
bool MenuItemRef::SetCaption(const std::string& caption) {
  return SetCaptionOf(*services_, node(), caption);
}
int MenuItemRef::GetShortCut() { return ShortCutOf(*services_, node()); }
bool MenuItemRef::SetShortCut(int shortCut) { return SetShortCutOf(*services_, node(), shortCut); }
ide::TIMenuFlags MenuItemRef::GetFlags() { return FlagsOf(node()); }
bool MenuItemRef::SetFlags(ide::TIMenuFlags mask, ide::TIMenuFlags flags) {
  return SetFlagsOf(*services_, node(), mask, flags);
}
int MenuItemRef::GetGroupIndex() { return GroupIndexOf(*services_, node()); }
bool MenuItemRef::SetGroupIndex(int groupIndex) {
  return SetGroupIndexOf(*services_, node(), groupIndex);
}
std::string MenuItemRef::GetHint() { return HintOf(node()); }
bool MenuItemRef::SetHint(const std::string& hint) { return SetHintOf(*services_, node(), hint); }
int MenuItemRef::GetContext() { return ContextOf(node()); }
bool MenuItemRef::SetContext(int context) { return SetContextOf(node(), context); }
ide::TIMenuClickEvent MenuItemRef::GetOnClick() { return OnClickOf(node()); }
bool MenuItemRef::SetOnClick(ide::TIMenuClickEvent onClick) {
  return SetOnClickOf(node(), std::move(onClick));
}
ide::Ref<ide::TIMenuItemIntf> MenuItemRef::InsertItem(int index, const std::string& caption,
                                                      const std::string& name,
                                                      const std::string& hint, int shortCut,
                                                      int context, int groupIndex,
                                                      ide::TIMenuFlags flags,
                                                      ide::TIMenuClickEvent onClick) {
  return InsertBelow(*services_, node(), owner_, index, caption, name, hint, shortCut, context,
                     groupIndex, flags, std::move(onClick));
}

// --- MenuNode: the item's own owning reference ------------------------------------------------

int MenuNode::AddRef() { return static_cast<int>(++ownedRefs); }

int MenuNode::Release() {
  if (ownedRefs == 0) return 0;
  const auto count = static_cast<int>(--ownedRefs);
  if (count > 0) return count;
  MenuTree& tree = MenuTree::Of(this);
  MenuServices& services = *tree.services();
  ++services.counters_.referencesEnded;
  if (alive) {
    ++services.counters_.ownedRemovals;
    tree.Remove(this);  // reuses the node, which no reference holds now
  } else {
    tree.Reclaim(this);  // removed while held: reused from now on
  }
  return 0;
}

bool MenuNode::DestroyMenuItem() { return DestroyItem(*MenuTree::Of(this).services(), Live()); }
int MenuNode::GetIndex() { return IndexOfItem(Live()); }
int MenuNode::GetItemCount() { return CountOf(Live()); }
ide::Ref<ide::TIMenuItemIntf> MenuNode::GetItem(int index) {
  return ItemAt(*MenuTree::Of(this).services(), Live(), index, owner);
}
std::string MenuNode::GetName() { return NameOf(Live()); }
ide::Ref<ide::TIMenuItemIntf> MenuNode::GetParent() {
  return ParentOf(*MenuTree::Of(this).services(), Live(), owner);
}
std::string MenuNode::GetCaption() { return CaptionOf(Live()); }
bool MenuNode::SetCaption(const std::string& caption) {
  return SetCaptionOf(*MenuTree::Of(this).services(), Live(), caption);
}
int MenuNode::GetShortCut() { return ShortCutOf(*MenuTree::Of(this).services(), Live()); }
bool MenuNode::SetShortCut(int shortCut) {
  return SetShortCutOf(*MenuTree::Of(this).services(), Live(), shortCut);
}
ide::TIMenuFlags MenuNode::GetFlags() { return FlagsOf(Live()); }
bool MenuNode::SetFlags(ide::TIMenuFlags mask, ide::TIMenuFlags newFlags) {
  return SetFlagsOf(*MenuTree::Of(this).services(), Live(), mask, newFlags);
}
int MenuNode::GetGroupIndex() { return GroupIndexOf(*MenuTree::Of(this).services(), Live()); }
bool MenuNode::SetGroupIndex(int groupIndex) {
  return SetGroupIndexOf(*MenuTree::Of(this).services(), Live(), groupIndex);
}
std::string MenuNode::GetHint() { return HintOf(Live()); }
bool MenuNode::SetHint(const std::string& hint) {
  return SetHintOf(*MenuTree::Of(this).services(), Live(), hint);
}
int MenuNode::GetContext() { return ContextOf(Live()); }
bool MenuNode::SetContext(int newContext) { return SetContextOf(Live(), newContext); }
ide::TIMenuClickEvent MenuNode::GetOnClick() { return OnClickOf(Live()); }
bool MenuNode::SetOnClick(ide::TIMenuClickEvent newOnClick) {
  return SetOnClickOf(Live(), std::move(newOnClick));
}
ide::Ref<ide::TIMenuItemIntf> MenuNode::InsertItem(int index, const std::string& caption,
                                                   const std::string& name, const std::string& hint,
                                                   int shortCut, int newContext, int groupIndex,
                                                   ide::TIMenuFlags newFlags,
                                                   ide::TIMenuClickEvent newOnClick) {
  return InsertBelow(*MenuTree::Of(this).services(), Live(), owner, index, caption, name, hint,
                     shortCut, newContext, groupIndex, newFlags, std::move(newOnClick));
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
