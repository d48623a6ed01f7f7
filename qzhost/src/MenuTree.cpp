#include "qzhost/MenuTree.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "classlib/SysUtils.h"

namespace qzhost {

// --- ItemTexts --------------------------------------------------------------------------------

namespace {
constexpr std::size_t kHeader = 2 * sizeof(std::uint32_t);

bool EqualNoCase(std::string_view a, std::string_view b) {
  return classlib::CompareText(a, b) == 0;
}
}  // namespace

ItemTexts::ItemTexts(std::string_view caption, std::string_view name, std::string_view hint)
    : caption_(caption) {
  const std::size_t total = name.size() + hint.size();
  if (total == 0) return;
  data_ = new char[kHeader + total];
  const std::uint32_t lengths[2] = {static_cast<std::uint32_t>(name.size()),
                                    static_cast<std::uint32_t>(hint.size())};
  std::memcpy(data_, lengths, kHeader);
  char* p = data_ + kHeader;
  for (std::string_view part : {name, hint}) {
    if (!part.empty()) std::memcpy(p, part.data(), part.size());
    p += part.size();
  }
}

ItemTexts::ItemTexts(ItemTexts&& other) noexcept
    : caption_(std::move(other.caption_)), data_(std::exchange(other.data_, nullptr)) {}

ItemTexts& ItemTexts::operator=(ItemTexts&& other) noexcept {
  if (this != &other) {
    delete[] data_;
    caption_ = std::move(other.caption_);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

ItemTexts::~ItemTexts() { delete[] data_; }

std::uint32_t ItemTexts::Length(int which) const {
  std::uint32_t length = 0;
  std::memcpy(&length, data_ + static_cast<std::size_t>(which) * sizeof(std::uint32_t),
              sizeof length);
  return length;
}

std::string_view ItemTexts::name() const {
  if (data_ == nullptr) return {};
  return {data_ + kHeader, Length(0)};
}

std::string_view ItemTexts::hint() const {
  if (data_ == nullptr) return {};
  return {data_ + kHeader + Length(0), Length(1)};
}

std::size_t ItemTexts::AllocatedBytes() const {
  // A caption longer than the string's own small buffer has a block of its own.
  const std::size_t captionBytes =
      caption_.capacity() > std::string().capacity() ? caption_.capacity() + 1 : 0;
  if (data_ == nullptr) return captionBytes;
  return captionBytes + kHeader + Length(0) + Length(1);
}

// --- ChildList --------------------------------------------------------------------------------

std::size_t ChildList::BlockOf(int index) const {
  // The usual access pattern is a scan from the top: try the last block and its successor
  // before searching.
  const std::size_t n = blocks_.size();
  for (std::size_t b = hint_; b < n && b <= hint_ + 1; ++b) {
    const int start = starts_[b];
    if (index >= start && index < start + static_cast<int>(blocks_[b]->items.size())) {
      hint_ = b;
      return b;
    }
  }
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
  hint_ = static_cast<std::size_t>(it - starts_.begin()) - 1;
  return hint_;
}

MenuNode* ChildList::At(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  const std::size_t b = BlockOf(index);
  return blocks_[b]->items[static_cast<std::size_t>(index - starts_[b])];
}

void ChildList::Insert(int index, MenuNode* node) {
  if (blocks_.empty()) {
    blocks_.push_back(std::make_unique<ChildBlock>());
    starts_.push_back(0);
  }
  // An index at the end goes into the last block; any other into the block that holds it.
  const std::size_t b = index >= count_ ? blocks_.size() - 1 : BlockOf(index);
  ChildBlock& block = *blocks_[b];
  const auto offset = static_cast<std::ptrdiff_t>(std::min(index, count_) - starts_[b]);
  block.items.insert(block.items.begin() + offset, node);
  node->block = &block;
  for (std::size_t later = b + 1; later < starts_.size(); ++later) ++starts_[later];
  ++count_;

  if (block.items.size() > kBlockSize) {
    // Split the full block in two halves.
    auto second = std::make_unique<ChildBlock>();
    const std::size_t half = block.items.size() / 2;
    second->items.assign(block.items.begin() + static_cast<std::ptrdiff_t>(half),
                         block.items.end());
    block.items.resize(half);
    for (MenuNode* moved : second->items) moved->block = second.get();
    const int secondStart = starts_[b] + static_cast<int>(half);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(second));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b) + 1, secondStart);
  }
}

std::size_t ChildList::BlockIndex(const ChildBlock* block) const {
  if (hint_ < blocks_.size() && blocks_[hint_].get() == block) return hint_;
  for (std::size_t b = 0; b < blocks_.size(); ++b)
    if (blocks_[b].get() == block) return b;
  return blocks_.size();
}

void ChildList::Erase(MenuNode* node) {
  const std::size_t b = BlockIndex(node->block);
  if (b == blocks_.size()) return;
  auto& items = blocks_[b]->items;
  const auto it = std::find(items.begin(), items.end(), node);
  if (it == items.end()) return;
  items.erase(it);
  node->block = nullptr;
  for (std::size_t later = b + 1; later < starts_.size(); ++later) --starts_[later];
  --count_;
  if (items.empty()) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(b));
    hint_ = 0;
  }
}

int ChildList::IndexOf(const MenuNode* node) const {
  const std::size_t b = BlockIndex(node->block);
  if (b == blocks_.size()) return -1;
  const auto& items = blocks_[b]->items;
  const auto it = std::find(items.begin(), items.end(), node);
  if (it == items.end()) return -1;
  return starts_[b] + static_cast<int>(it - items.begin());
}

std::size_t ChildList::AllocatedBytes() const {
  std::size_t bytes = sizeof(ChildList) + blocks_.capacity() * sizeof(blocks_[0]) +
                      starts_.capacity() * sizeof(int);
  for (const auto& block : blocks_)
    bytes += sizeof(ChildBlock) + block->items.capacity() * sizeof(MenuNode*);
  return bytes;
}

// --- MenuTree ---------------------------------------------------------------------------------

MenuTree::MenuTree() : ownerCounts_(1, 0) {
  bar_ = Allocate();
  bar_->alive = true;
  bar_->flags = ide::mfEnabled | ide::mfVisible;
  bar_->texts = ItemTexts("", "MenuBar", "");
}

MenuTree::~MenuTree() {
  // Child lists are owned by their nodes; the pool's chunks free the nodes themselves.
  for (auto& chunk : pool_)
    for (std::size_t i = 0; i < kPoolChunk; ++i) delete chunk[i].children;
}

MenuNode* MenuTree::Allocate() {
  if (!free_.empty()) {
    MenuNode* node = free_.back();
    free_.pop_back();
    return node;
  }
  if (poolUsed_ == kPoolChunk) {
    pool_.push_back(std::make_unique<MenuNode[]>(kPoolChunk));
    poolUsed_ = 0;
  }
  return &pool_.back()[poolUsed_++];
}

MenuNode* MenuTree::Insert(MenuNode* parent, int index, NewItem item) {
  MenuNode* node = Allocate();
  node->texts = ItemTexts(item.caption, item.name, item.hint);
  node->onClick = std::move(item.onClick);
  node->parent = parent;
  node->shortCut = item.shortCut;
  node->context = item.context;
  node->groupIndex = item.groupIndex;
  node->flags = item.flags;
  node->owner = item.owner;
  node->alive = true;
  if (parent->children == nullptr) parent->children = new ChildList;
  ChildList& list = *parent->children;
  list.Insert(index < 0 || index > list.Count() ? list.Count() : index, node);
  if (item.owner >= ownerCounts_.size()) ownerCounts_.resize(item.owner + 1u, 0);
  ++ownerCounts_[item.owner];
  ++liveItems_;
  return node;
}

void MenuTree::Remove(MenuNode* node) {
  if (node == nullptr || !node->alive || node == bar_) return;
  if (node->parent != nullptr && node->parent->children != nullptr)
    node->parent->children->Erase(node);

  // Detach the whole subtree first, then let go of what the items held.
  std::vector<MenuNode*> removed{node};
  for (std::size_t i = 0; i < removed.size(); ++i) {
    MenuNode* n = removed[i];
    n->alive = false;
    ++n->generation;
    --ownerCounts_[n->owner];
    --liveItems_;
    if (n->children != nullptr) n->children->ForEach([&](MenuNode* c) { removed.push_back(c); });
  }
  for (MenuNode* n : removed) {
    delete std::exchange(n->children, nullptr);
    n->texts = ItemTexts();
    n->parent = nullptr;
    n->block = nullptr;
    ide::TIMenuClickEvent handler = std::move(n->onClick);
    n->onClick = nullptr;
  }
  free_.insert(free_.end(), removed.begin(), removed.end());
}

int MenuTree::ChildCount(const MenuNode* node) {
  return node->children != nullptr ? node->children->Count() : 0;
}

MenuNode* MenuTree::Child(const MenuNode* node, int index) {
  return node->children != nullptr ? node->children->At(index) : nullptr;
}

int MenuTree::IndexOf(const MenuNode* node) {
  if (node->parent == nullptr || node->parent->children == nullptr) return -1;
  return node->parent->children->IndexOf(node);
}

namespace {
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
  std::size_t bytes =
      pool_.size() * kPoolChunk * sizeof(MenuNode) + free_.capacity() * sizeof(MenuNode*);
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
