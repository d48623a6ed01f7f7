#include "qzhost/menu/MenuTree.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "ChildList.h"
#include "classlib/SysUtils.h"
#include "os/LargePages.h"

namespace qzhost {

// --- ItemTexts --------------------------------------------------------------------------------

namespace {
bool EqualNoCase(std::string_view a, std::string_view b) {
  return classlib::CompareText(a, b) == 0;
}
}  // namespace

ItemTexts::ItemTexts(std::string_view caption, std::string_view name, std::string_view hint) {
  const std::string_view parts[kParts] = {caption, name, hint};
  std::size_t total = 0;
  for (std::string_view part : parts) total += part.size();
  if (total == 0) return;
  constexpr std::size_t kHeader = kParts * sizeof(std::uint32_t);
  data_ = std::make_unique_for_overwrite<char[]>(kHeader + total);
  char* p = data_.get() + kHeader;
  for (std::size_t i = 0; i < kParts; ++i) {
    const auto length = static_cast<std::uint32_t>(parts[i].size());
    std::memcpy(data_.get() + i * sizeof(std::uint32_t), &length, sizeof length);
    if (length != 0) std::memcpy(p, parts[i].data(), length);
    p += length;
  }
}

std::uint32_t ItemTexts::Length(std::size_t which) const {
  std::uint32_t length = 0;
  std::memcpy(&length, data_.get() + which * sizeof(std::uint32_t), sizeof length);
  return length;
}

std::string_view ItemTexts::Part(std::size_t which) const {
  if (!data_) return {};
  std::size_t offset = kParts * sizeof(std::uint32_t);
  for (std::size_t i = 0; i < which; ++i) offset += Length(i);
  return {data_.get() + offset, Length(which)};
}

std::size_t ItemTexts::AllocatedBytes() const {
  if (!data_) return 0;
  return kParts * sizeof(std::uint32_t) + Length(0) + Length(1) + Length(2);
}

// --- MenuTree ---------------------------------------------------------------------------------

MenuTree::MenuTree() : ownerCounts_(1, 0) {
  bar_ = Allocate();
  bar_->alive = true;
  bar_->flags = ide::mfEnabled | ide::mfVisible;
  bar_->texts = ItemTexts("", "MenuBar", "");
}

// Child lists are owned by their nodes, the nodes by the pool's chunks.
MenuTree::~MenuTree() {
  if (observer_ != nullptr) observer_->TreeGone();
}

void MenuTree::PoolChunkDeleter::operator()(MenuNode* nodes) const {
  if (!large) {
    delete[] nodes;
    return;
  }
  std::destroy_n(nodes, kPoolChunk);
}

MenuNode* MenuTree::Allocate() {
  if (!free_.empty()) {
    MenuNode* node = free_.back();
    free_.pop_back();
    return node;
  }
  if (poolUsed_ == kPoolChunk) {
    if (pool_.size() < kHeapChunks) {
      pool_.emplace_back(new MenuNode[kPoolChunk]());
    } else {
      void* memory = poolLarge_.Allocate(kPoolChunk * sizeof(MenuNode), alignof(MenuNode));
      MenuNode* nodes = static_cast<MenuNode*>(memory);
      std::uninitialized_value_construct_n(nodes, kPoolChunk);
      pool_.emplace_back(nodes, PoolChunkDeleter{true});
    }
    poolUsed_ = 0;
  }
  return &pool_.back()[poolUsed_++];
}

namespace {

// Whether the whole hint of node begins text; *length receives that hint's length.
bool HintBegins(const MenuNode* node, std::string_view text, std::size_t* length) {
  std::size_t before = 0;
  if (node->hintFromParent && !HintBegins(node->parent, text, &before)) return false;
  const std::string_view own = node->texts.hint();
  if (text.substr(before, own.size()) != own) return false;
  *length = before + own.size();
  return true;
}

}  // namespace

std::string MenuTree::Hint(const MenuNode* node) {
  if (!node->hintFromParent) return std::string(node->texts.hint());
  std::string hint = Hint(node->parent);
  hint += node->texts.hint();
  return hint;
}

void MenuTree::SetHint(MenuNode* node, std::string_view hint) {
  // Children that keep only the rest of their hint keep their whole hint from now on.
  if (node->children != nullptr) {
    node->children->ForEach([](MenuNode* child) {
      if (!child->hintFromParent) return;
      child->texts.SetHint(Hint(child));
      child->hintFromParent = false;
    });
  }
  node->texts.SetHint(hint);
  node->hintFromParent = false;
}

MenuNode* MenuTree::Insert(MenuNode* parent, int index, NewItem item) {
  MenuNode* node = Allocate();
  // Below the bar, a hint that begins with the parent's whole hint keeps only the rest.
  std::size_t parentHint = 0;
  node->hintFromParent =
      parent != bar_ && HintBegins(parent, item.hint, &parentHint) && parentHint > 0;
  node->texts = ItemTexts(item.caption, item.name,
                          node->hintFromParent ? item.hint.substr(parentHint) : item.hint);
  node->onClick = std::move(item.onClick);
  node->parent = parent;
  node->shortCut = item.shortCut;
  node->context = item.context;
  node->groupIndex = item.groupIndex;
  node->flags = item.flags;
  node->owner = item.owner;
  node->alive = true;
  if (parent->children == nullptr) parent->children.reset(new ChildList);
  ChildList& list = *parent->children;
  list.Insert(index < 0 || index > list.Count() ? list.Count() : index, node);
  if (item.owner >= ownerCounts_.size()) ownerCounts_.resize(item.owner + 1u, 0);
  ++ownerCounts_[item.owner];
  ++liveItems_;
  if (observer_ != nullptr) observer_->Inserted(*node);
  return node;
}

void MenuTree::Remove(MenuNode* node) {
  if (node == nullptr || !node->alive || node == bar_) return;
  if (observer_ != nullptr) observer_->Removing(*node);
  if (node->parent != nullptr && node->parent->children != nullptr)
    node->parent->children->Erase(node);

  if (node->children == nullptr || node->children->Count() == 0) {
    // A leaf, the usual case (an add-in frees children before their parent): no list needed.
    Forget(node);
    Release(node);
    free_.push_back(node);
    return;
  }
  // Detach the whole subtree first, then let go of what the items held.
  std::vector<MenuNode*> removed{node};
  for (std::size_t i = 0; i < removed.size(); ++i) {
    MenuNode* n = removed[i];
    Forget(n);
    if (n->children != nullptr) n->children->ForEach([&](MenuNode* c) { removed.push_back(c); });
  }
  for (MenuNode* n : removed) Release(n);
  free_.insert(free_.end(), removed.begin(), removed.end());
}

void MenuTree::Forget(MenuNode* node) {
  node->alive = false;
  ++node->generation;
  --ownerCounts_[node->owner];
  --liveItems_;
}

void MenuTree::Release(MenuNode* node) {
  node->children.reset();
  node->texts = ItemTexts();
  node->hintFromParent = false;
  node->parent = nullptr;
  node->block = nullptr;
  ide::TIMenuClickEvent handler = std::move(node->onClick);
  node->onClick = nullptr;
}

int MenuTree::ChildCount(const MenuNode* node) {
  return node->children != nullptr ? node->children->Count() : 0;
}

MenuNode* MenuTree::Child(const MenuNode* node, int index) {
  return node->children != nullptr ? node->children->At(index) : nullptr;
}

NodeHandle MenuTree::ChildHandle(const MenuNode* node, int index) {
  return node->children != nullptr ? node->children->HandleAt(index) : NodeHandle{};
}

int MenuTree::IndexOf(const MenuNode* node) {
  if (node->parent == nullptr || node->parent->children == nullptr) return -1;
  return node->parent->children->IndexOf(node);
}

namespace {
void VisitBelow(const MenuNode* node, ItemVisitor visit) {
  if (node->children == nullptr) return;
  node->children->ForEach([&](MenuNode* child) {
    visit(child);
    VisitBelow(child, visit);
  });
}

const MenuNode* FindBelow(const MenuNode* node, std::string_view name) {
  if (node->children == nullptr) return nullptr;
  const int count = node->children->Count();
  for (int i = 0; i < count; ++i) {
    const MenuNode* child = node->children->At(i);
    if (EqualNoCase(child->texts.name(), name)) return child;
    if (const MenuNode* found = FindBelow(child, name)) return found;
  }
  return nullptr;
}
}  // namespace

void MenuTree::ForEachItem(ItemVisitor visit) const { VisitBelow(bar_, visit); }

MenuNode* MenuTree::FindByName(std::string_view name) const {
  if (name.empty()) return nullptr;
  return const_cast<MenuNode*>(FindBelow(bar_, name));
}

MenuNode* MenuTree::FindChildByCaption(const MenuNode* parent, std::string_view caption) {
  MenuNode* found = nullptr;
  if (parent->children == nullptr) return nullptr;
  const int count = parent->children->Count();
  for (int i = 0; i < count && found == nullptr; ++i) {
    MenuNode* child = parent->children->At(i);
    if (child->texts.caption() == caption) found = child;
  }
  return found;
}

std::size_t MenuTree::CountOwnedBy(OwnerTag owner) const {
  return owner < ownerCounts_.size() ? ownerCounts_[owner] : 0;
}

std::size_t MenuTree::RemoveAddInItems() {
  const std::size_t before = liveItems_;
  std::vector<NodeHandle> tops;
  // The topmost add-in items: removing them takes whatever lies below.
  auto collect = [&](auto& self, MenuNode* parent) -> void {
    if (parent->children == nullptr) return;
    parent->children->ForEach([&](MenuNode* child) {
      if (child->owner != kHostOwner)
        tops.push_back(NodeHandle::Of(child));
      else
        self(self, child);
    });
  };
  collect(collect, bar_);
  for (const NodeHandle& handle : tops) Remove(handle.get());
  return before - liveItems_;
}

std::size_t MenuTree::AllocatedBytes() const {
  std::size_t bytes = std::min(pool_.size(), kHeapChunks) * kPoolChunk * sizeof(MenuNode) +
                      poolLarge_.MappedBytes() + free_.capacity() * sizeof(MenuNode*);
  for (const auto& chunk : pool_) {
    for (std::size_t i = 0; i < kPoolChunk; ++i) {
      const MenuNode& node = chunk[i];
      bytes += node.texts.AllocatedBytes();
      if (node.children != nullptr) bytes += node.children->AllocatedBytes();
    }
  }
  return bytes;
}

}  // namespace qzhost
