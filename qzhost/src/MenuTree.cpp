/*
 * Keeps a menu as a tree of pooled nodes below one bar node, each with its texts packed in one
 * buffer and its children in a list of blocks. A Fenwick tree over the block sizes turns a
 * position into a block and back. Inserting takes a free or new node, links it and counts it under
 * its owner; removing tells the observer, unlinks the node, marks its subtree dead, clears it and
 * keeps it for reuse. A node may store only the end of its hint, so hints are read through Hint
 * and changed through SetHint.
 */
#include "qzhost/MenuTree.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>

#include "classlib/SysUtils.h"

namespace qzhost {

// --- ItemTexts --------------------------------------------------------------------------------

namespace {
bool EqualNoCase(std::string_view a, std::string_view b) {
  return classlib::CompareText(a, b) == 0;
}
}  // namespace

// One buffer holds three 32-bit lengths and then the characters, without terminators. Caption
// "File", name "mnuFile" and an empty hint take 12 + 4 + 7 = 23 bytes. Three empty texts allocate
// nothing and leave data_ null.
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

// Needs a non-null data_, which both callers check first.
std::uint32_t ItemTexts::Length(std::size_t which) const {
  std::uint32_t length = 0;
  std::memcpy(&length, data_.get() + which * sizeof(std::uint32_t), sizeof length);
  return length;
}

// The start is the header plus the parts before: with a caption of 4 and a name of 7 characters,
// the hint starts at 12 + 4 + 7 = 23. The view points into the buffer and is valid only as long as
// it.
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

// --- ChildList --------------------------------------------------------------------------------

namespace {
// Fenwick entry i, counted from 1, holds the total of the LowestBit(i) blocks ending at block i;
// for 12 that is 4 blocks. Zero gives zero, so an upward loop must not start there.
std::size_t LowestBit(std::size_t i) { return i & (~i + 1); }
}  // namespace

// Needs 0 <= index < count_. Though const, it moves the remembered block, so a change to the
// blocks or their sizes must set hintStart_ to -1.
std::pair<std::size_t, int> ChildList::Locate(int index) const {
  // A scan from the top asks for the same block or the next one: try those first.
  if (hintStart_ >= 0 && hintBlock_ < blocks_.size()) {
    const int size = static_cast<int>(blocks_[hintBlock_]->items.size());
    if (index >= hintStart_ && index < hintStart_ + size) return {hintBlock_, index - hintStart_};
    if (index >= hintStart_ + size && hintBlock_ + 1 < blocks_.size() &&
        index < hintStart_ + size + static_cast<int>(blocks_[hintBlock_ + 1]->items.size())) {
      hintStart_ += size;
      ++hintBlock_;
      return {hintBlock_, index - hintStart_};
    }
  }
  // Descend the Fenwick tree to the block whose running total first exceeds index.
  const std::size_t n = blocks_.size();
  std::size_t step = 1;
  while (step * 2 <= n) step *= 2;
  std::size_t position = 0;
  int rest = index;
  for (; step > 0; step /= 2) {
    // With block sizes 3, 5 and 2 the entries are 3, 8 and 2. Index 6 refuses the 8, takes the 3
    // and ends at block 1, offset 3. Because equal totals are taken too, emptied blocks are passed
    // over.
    if (position + step <= n && fenwick_[position + step] <= rest) {
      position += step;
      rest -= fenwick_[position];
    }
  }
  hintBlock_ = position;
  hintStart_ = index - rest;
  return {position, rest};
}

// For block 3 this adds fenwick_[3], the third block, and fenwick_[2], the first two.
int ChildList::CountBefore(std::size_t block) const {
  int total = 0;
  for (std::size_t i = block; i > 0; i -= LowestBit(i)) total += fenwick_[i];
  return total;
}

// Blocks count from 0 but tree entries from 1, hence the + 1. With four blocks, a change in block
// 0 updates entries 1, 2 and 4.
void ChildList::AddToCount(std::size_t block, int delta) {
  for (std::size_t i = block + 1; i < fenwick_.size(); i += LowestBit(i)) fenwick_[i] += delta;
}

// Drops empty blocks and rebuilds the tree in one pass: each entry is complete when reached and is
// then added to the next one covering it. The remembered block is not reset here, so callers do
// that before.
void ChildList::Renumber() {
  std::erase_if(blocks_,
                [](const std::unique_ptr<ChildBlock>& block) { return block->items.empty(); });
  emptyBlocks_ = 0;
  fenwick_.assign(blocks_.size() + 1, 0);
  for (std::size_t i = 1; i <= blocks_.size(); ++i) {
    blocks_[i - 1]->index = i - 1;
    fenwick_[i] += static_cast<int>(blocks_[i - 1]->items.size());
    const std::size_t up = i + LowestBit(i);
    if (up <= blocks_.size()) fenwick_[up] += fenwick_[i];
  }
}

MenuNode* ChildList::At(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  const auto [b, offset] = Locate(index);
  return blocks_[b]->items[static_cast<std::size_t>(offset)];
}

// Needs index >= 0; anything from count_ up appends. MenuTree::Insert brings the index into range.
void ChildList::Insert(int index, MenuNode* node) {
  hintStart_ = -1;
  if (blocks_.empty()) {
    blocks_.push_back(std::make_unique<ChildBlock>());
    fenwick_.assign(2, 0);
    emptyBlocks_ = 1;
  }
  // An index at the end goes to the end of the last block; any other into the block holding it.
  std::size_t b = blocks_.size() - 1;
  int offset = static_cast<int>(blocks_.back()->items.size());
  if (index < count_) std::tie(b, offset) = Locate(index);
  // Locate has just remembered a block again, and the sizes are about to change.
  hintStart_ = -1;
  ChildBlock& block = *blocks_[b];
  if (block.items.empty()) --emptyBlocks_;
  block.items.insert(block.items.begin() + offset, node);
  node->block = &block;
  ++count_;
  // A block may exceed kBlockSize by one item for a moment; it is then split, and Renumber counts
  // the new item from the block sizes, so AddToCount must not run as well.
  if (block.items.size() <= kBlockSize) {
    AddToCount(b, 1);
    return;
  }
  // Split the full block in two halves.
  auto second = std::make_unique<ChildBlock>();
  const auto half = static_cast<std::ptrdiff_t>(block.items.size() / 2);
  second->items.assign(block.items.begin() + half, block.items.end());
  block.items.erase(block.items.begin() + half, block.items.end());
  // Erase and IndexOf start from node->block, so moved items must point to their new block.
  for (MenuNode* moved : second->items) moved->block = second.get();
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(second));
  Renumber();
}

// The slot at block->index must hold this very block; otherwise the node is not in this list and
// nothing changes.
void ChildList::Erase(MenuNode* node) {
  ChildBlock* block = node->block;
  if (block == nullptr || block->index >= blocks_.size() || blocks_[block->index].get() != block)
    return;
  auto& items = block->items;
  const auto it = std::find(items.begin(), items.end(), node);
  if (it == items.end()) return;
  hintStart_ = -1;
  items.erase(it);
  node->block = nullptr;
  --count_;
  AddToCount(block->index, -1);
  // An emptied block stays until empty blocks are many, so that removing every item one at a
  // time costs no renumbering per block.
  if (items.empty() && ++emptyBlocks_ > 8 && emptyBlocks_ * 2 > blocks_.size()) Renumber();
}

// Searches one block only and adds the sizes of the blocks before it; -1 means the node is not in
// this list.
int ChildList::IndexOf(const MenuNode* node) const {
  const ChildBlock* block = node->block;
  if (block == nullptr || block->index >= blocks_.size() || blocks_[block->index].get() != block)
    return -1;
  const auto& items = block->items;
  const auto it = std::find(items.begin(), items.end(), node);
  if (it == items.end()) return -1;
  return CountBefore(block->index) + static_cast<int>(it - items.begin());
}

std::size_t ChildList::AllocatedBytes() const {
  std::size_t bytes = sizeof(ChildList) + blocks_.capacity() * sizeof(blocks_[0]) +
                      fenwick_.capacity() * sizeof(int);
  for (const auto& block : blocks_)
    bytes += sizeof(ChildBlock) + block->items.capacity() * sizeof(MenuNode*);
  return bytes;
}

// --- MenuTree ---------------------------------------------------------------------------------

MenuTree::MenuTree() : ownerCounts_(1, 0) {
  // The bar comes from the pool like an item but enters neither liveItems_ nor ownerCounts_.
  bar_ = Allocate();
  bar_->alive = true;
  bar_->flags = ide::mfEnabled | ide::mfVisible;
  bar_->texts = ItemTexts("", "MenuBar", "");
}

// Child lists are owned by their nodes, the nodes by the pool's chunks.
MenuTree::~MenuTree() {
  // Runs before the members are destroyed, so the nodes still exist during the call.
  if (observer_ != nullptr) observer_->TreeGone();
}

// Freed nodes go first, last in, first out. Chunks are neither moved nor given back while the tree
// lives, so node pointers stay valid as the pool grows.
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

namespace {

// Whether the whole hint of node begins text; *length receives that hint's length.
bool HintBegins(const MenuNode* node, std::string_view text, std::size_t* length) {
  std::size_t before = 0;
  if (node->hintFromParent && !HintBegins(node->parent, text, &before)) return false;
  const std::string_view own = node->texts.hint();
  // The ancestors have already matched before characters of text, so before cannot pass its end,
  // where substr would throw.
  if (text.substr(before, own.size()) != own) return false;
  *length = before + own.size();
  return true;
}

}  // namespace

// Climbs until a node that stores its whole hint, then appends the rests on the way back down.
std::string MenuTree::Hint(const MenuNode* node) {
  if (!node->hintFromParent) return std::string(node->texts.hint());
  std::string hint = Hint(node->parent);
  hint += node->texts.hint();
  return hint;
}

void MenuTree::SetHint(MenuNode* node, std::string_view hint) {
  // Children that keep only the rest of their hint keep their whole hint from now on.
  if (node->children != nullptr) {
    // This must precede the change below, since Hint(child) still reads this node's old hint.
    // Grandchildren need no care: their parent's whole hint stays the same.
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
  // If the parent's hint is "Tools" and the item's is "Tools: Run", only ": Run" is stored. An
  // empty parent hint would match any text but save nothing, so it makes no link.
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
  if (parent->children == nullptr) parent->children = std::make_unique<ChildList>();
  ChildList& list = *parent->children;
  // A negative index or one past the end appends: among 5 children, both -1 and 9 become 5.
  list.Insert(index < 0 || index > list.Count() ? list.Count() : index, node);
  // The owner tag is the position in the vector, so tag 4 needs 5 entries.
  if (item.owner >= ownerCounts_.size()) ownerCounts_.resize(item.owner + 1u, 0);
  ++ownerCounts_[item.owner];
  ++liveItems_;
  // Called last, when the item is linked and counted.
  if (observer_ != nullptr) observer_->Inserted(*node);
  return node;
}

// Null, dead nodes and the bar are ignored. The observer hears only of the top node, while it is
// still in place with its texts and children.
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
  // Goes by position because push_back may move the vector's storage during the walk. Children are
  // gathered here because Release later drops the child lists.
  for (std::size_t i = 0; i < removed.size(); ++i) {
    MenuNode* n = removed[i];
    Forget(n);
    if (n->children != nullptr) n->children->ForEach([&](MenuNode* c) { removed.push_back(c); });
  }
  // By now the whole subtree is marked dead, and its nodes join free_ only after the last Release,
  // so none can be handed out in between.
  for (MenuNode* n : removed) Release(n);
  free_.insert(free_.end(), removed.begin(), removed.end());
}

void MenuTree::Forget(MenuNode* node) {
  node->alive = false;
  // Nodes are reused, so a live one may be a different item than before; the raised generation
  // tells the two apart.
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
  // The local keeps the handler until the function ends, so whatever it holds is let go after the
  // node has been cleared.
  ide::TIMenuClickEvent handler = std::move(node->onClick);
  node->onClick = nullptr;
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
// Goes depth first: an item, then everything below it, then its next sibling. The first match
// wins, ignoring case.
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
  // An empty name would otherwise match the first item without a name.
  if (name.empty()) return nullptr;
  return const_cast<MenuNode*>(FindBelow(bar_, name));
}

// Looks at direct children only and compares exactly, including case; of equal captions the first
// wins.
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
  // A tag that has not been used yet may lie past the end and counts as 0.
  return owner < ownerCounts_.size() ? ownerCounts_[owner] : 0;
}

// Returns how many items went, including host items below an add-in item.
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
  // Removal waits until the walk is over, because it changes the lists being walked. Handles are
  // kept rather than pointers since each Remove calls the observer and drops handlers.
  for (const NodeHandle& handle : tops) Remove(handle.get());
  return before - liveItems_;
}

std::size_t MenuTree::AllocatedBytes() const {
  std::size_t bytes =
      pool_.size() * kPoolChunk * sizeof(MenuNode) + free_.capacity() * sizeof(MenuNode*);
  for (const auto& chunk : pool_) {
    // Visits unused and freed nodes too; Release has left the freed ones without texts or a child
    // list, so they add nothing beyond their place in the chunk.
    for (std::size_t i = 0; i < kPoolChunk; ++i) {
      const MenuNode& node = chunk[i];
      bytes += node.texts.AllocatedBytes();
      if (node.children != nullptr) bytes += node.children->AllocatedBytes();
    }
  }
  return bytes;
}

}  // namespace qzhost
