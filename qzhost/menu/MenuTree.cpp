#include "qzhost/menu/MenuTree.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "ChildList.h"
#include "classlib/SysUtils.h"

namespace qzhost {

// --- ItemTexts --------------------------------------------------------------------------------

namespace {
bool EqualNoCase(std::string_view a, std::string_view b) {
  return classlib::CompareText(a, b) == 0;
}
}  // namespace

namespace {

// A base-128 number, low seven bits first, the top bit set on every byte but the last.
std::size_t PutLength(char* out, std::size_t length) {
  std::size_t n = 0;
  while (length >= 0x80) {
    out[n++] = static_cast<char>((length & 0x7f) | 0x80);
    length >>= 7;
  }
  out[n++] = static_cast<char>(length);
  return n;
}

std::size_t LengthBytes(std::size_t length) {
  std::size_t n = 1;
  for (; length >= 0x80; length >>= 7) ++n;
  return n;
}

std::size_t GetLength(const char*& in) {
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*in++);
    length |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return length;
  }
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char OtherCase(char c) { return static_cast<char>(c ^ 0x20); }

// A block: the caption's length (times two, plus one when the hint is spelled from the
// caption), the name's length, then the caption and the name. A plain hint follows as its
// length and its text. A spelled hint is its first character, the caption again with the
// letters whose case differs marked in a bit mask (one bit per character of the caption), and
// the rest after it: a file's hint below its folder ("/" + "Unit1" + ".pas" for the caption
// "unit1") costs its first character, a bit per caption character and its extension.
struct Layout {
  std::string_view caption;
  std::string_view name;
  bool spelled = false;
  std::string_view hint;                // plain
  char first = 0;                       // spelled: the hint's first character,
  const unsigned char* mask = nullptr;  // the case bits,
  std::string_view rest;                // and what follows the caption
  std::size_t bytes = 0;

  std::size_t HintLength() const {
    return spelled ? 1 + caption.size() + rest.size() : hint.size();
  }
  char HintAt(std::size_t i) const {
    if (!spelled) return hint[i];
    if (i == 0) return first;
    if (i <= caption.size()) {
      const std::size_t c = i - 1;
      return (mask[c / 8] >> (c % 8) & 1) != 0 ? OtherCase(caption[c]) : caption[c];
    }
    return rest[i - 1 - caption.size()];
  }
};

std::size_t MaskBytes(std::size_t captionLength) { return (captionLength + 7) / 8; }

Layout Parse(const char* data) {
  Layout layout;
  const char* in = data;
  const std::size_t head = GetLength(in);
  layout.spelled = (head & 1) != 0;
  const std::size_t captionLength = head >> 1;
  const std::size_t nameLength = GetLength(in);
  if (!layout.spelled) {
    const std::size_t hintLength = GetLength(in);
    layout.caption = {in, captionLength};
    layout.name = {in + captionLength, nameLength};
    layout.hint = {in + captionLength + nameLength, hintLength};
    layout.bytes = static_cast<std::size_t>(in - data) + captionLength + nameLength + hintLength;
    return layout;
  }
  layout.caption = {in, captionLength};
  layout.name = {in + captionLength, nameLength};
  in += captionLength + nameLength;
  layout.first = *in++;
  layout.mask = reinterpret_cast<const unsigned char*>(in);
  in += MaskBytes(captionLength);
  const std::size_t restLength = GetLength(in);
  layout.rest = {in, restLength};
  layout.bytes = static_cast<std::size_t>(in - data) + restLength;
  return layout;
}

// Whether hint is its first character, the caption with some letters in the other case, and
// the rest: then it is kept spelled from the caption.
bool SpelledFrom(std::string_view hint, std::string_view caption) {
  if (caption.empty() || hint.size() < 1 + caption.size()) return false;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char h = hint[1 + i];
    if (h != caption[i] && !(IsAsciiLetter(caption[i]) && h == OtherCase(caption[i]))) return false;
  }
  return true;
}

}  // namespace

std::string_view ItemTexts::caption() const {
  return data_ != nullptr ? Parse(data_).caption : std::string_view();
}

std::string_view ItemTexts::name() const {
  return data_ != nullptr ? Parse(data_).name : std::string_view();
}

std::string ItemTexts::hint() const {
  std::string text;
  AppendHint(text);
  return text;
}

void ItemTexts::AppendHint(std::string& out) const {
  if (data_ == nullptr) return;
  const Layout layout = Parse(data_);
  if (!layout.spelled) {
    out += layout.hint;
    return;
  }
  const std::size_t length = layout.HintLength();
  out.reserve(out.size() + length);
  for (std::size_t i = 0; i < length; ++i) out += layout.HintAt(i);
}

std::size_t ItemTexts::HintLength() const {
  return data_ != nullptr ? Parse(data_).HintLength() : 0;
}

bool ItemTexts::HintIs(std::string_view text) const {
  if (data_ == nullptr) return text.empty();
  const Layout layout = Parse(data_);
  if (!layout.spelled) return layout.hint == text;
  if (text.size() != layout.HintLength()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != layout.HintAt(i)) return false;
  }
  return true;
}

std::size_t ItemTexts::AllocatedBytes() const { return data_ != nullptr ? Parse(data_).bytes : 0; }

// --- MenuTree::TextStore ----------------------------------------------------------------------

MenuTree::TextStore::~TextStore() = default;

char* MenuTree::TextStore::Allocate(std::size_t bytes) {
  const std::size_t size = (bytes + kTextGrain - 1) / kTextGrain * kTextGrain;
  if (size > kTextLargest) {
    largeBytes_ += bytes;
    return new char[bytes];
  }
  // A free block holds the pointer to the next: the smallest size holds a pointer.
  const std::size_t blockSize = std::max(size, sizeof(char*));
  Class& c = classes_[size / kTextGrain - 1];
  if (c.free != nullptr) {
    char* block = c.free;
    std::memcpy(&c.free, block, sizeof(char*));
    return block;
  }
  if (c.left == 0) {
    // Chunks grow with their size's use, so that a small menu keeps small chunks.
    c.chunk = std::min(kTextChunk, std::max<std::size_t>(c.chunk * 2, 16 * blockSize));
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(c.chunk));
    chunkBytes_ += c.chunk;
    c.next = chunks_.back().get();
    c.left = c.chunk / blockSize;
  }
  char* block = c.next;
  c.next += blockSize;
  --c.left;
  return block;
}

void MenuTree::TextStore::Free(char* block, std::size_t bytes) {
  const std::size_t size = (bytes + kTextGrain - 1) / kTextGrain * kTextGrain;
  if (size > kTextLargest) {
    largeBytes_ -= bytes;
    delete[] block;
    return;
  }
  Class& c = classes_[size / kTextGrain - 1];
  std::memcpy(block, &c.free, sizeof(char*));
  c.free = block;
}

// --- MenuTree ---------------------------------------------------------------------------------

MenuTree::MenuTree() : ownerCounts_(1, 0) {
  bar_ = Allocate();
  bar_->alive = true;
  bar_->flags = ide::mfEnabled | ide::mfVisible;
  AssignTexts(bar_, "", "MenuBar", "");
}

// Child lists are owned by their nodes, the nodes by the pool's chunks.
MenuTree::~MenuTree() {
  if (observer_ != nullptr) observer_->TreeGone();
  for (NodeChunk* chunk : pool_) {
    const std::size_t made = chunk == pool_.back() ? poolUsed_ : kPoolChunk;
    std::destroy_n(NodesOf(chunk), made);
    ::operator delete (chunk, std::align_val_t{kNodeChunkBytes});
  }
}

MenuTree& MenuTree::Of(const MenuNode* node) {
  const auto address = reinterpret_cast<std::uintptr_t>(node) & ~(kNodeChunkBytes - 1);
  return *reinterpret_cast<const NodeChunk*>(address)->tree;
}

MenuNode* MenuTree::Allocate() {
  if (!free_.empty()) {
    MenuNode* node = free_.back();
    free_.pop_back();
    return node;
  }
  if (poolUsed_ == kPoolChunk) {
    pool_.reserve(pool_.size() + 1);
    void* memory = ::operator new (kNodeChunkBytes, std::align_val_t{kNodeChunkBytes});
    pool_.push_back(new (memory) NodeChunk{this});
    poolUsed_ = 0;
  }
  // Made as handed out: a chunk's nodes past the last one handed out were never made.
  return new (NodesOf(pool_.back()) + poolUsed_++) MenuNode();
}

void MenuTree::AssignTexts(MenuNode* node, std::string_view caption, std::string_view name,
                           std::string_view hint) {
  const bool spelled = SpelledFrom(hint, caption);
  const std::size_t rest = spelled ? hint.size() - 1 - caption.size() : 0;
  const std::size_t bytes = LengthBytes(caption.size() * 2 + 1) + LengthBytes(name.size()) +
                            caption.size() + name.size() +
                            (spelled ? 1 + MaskBytes(caption.size()) + LengthBytes(rest) + rest
                                     : LengthBytes(hint.size()) + hint.size());
  char* block = nullptr;
  if (!caption.empty() || !name.empty() || !hint.empty()) {
    // Written before the old block goes: the new texts may be views of it.
    block = texts_.Allocate(bytes);
    char* out = block;
    out += PutLength(out, caption.size() * 2 + (spelled ? 1 : 0));
    out += PutLength(out, name.size());
    if (!spelled) out += PutLength(out, hint.size());
    for (std::string_view part : {caption, name}) {
      if (!part.empty()) std::memcpy(out, part.data(), part.size());
      out += part.size();
    }
    if (spelled) {
      *out++ = hint[0];
      std::memset(out, 0, MaskBytes(caption.size()));
      for (std::size_t i = 0; i < caption.size(); ++i) {
        if (hint[1 + i] != caption[i]) out[i / 8] = static_cast<char>(out[i / 8] | (1 << (i % 8)));
      }
      out += MaskBytes(caption.size());
      out += PutLength(out, rest);
      if (rest > 0) std::memcpy(out, hint.data() + 1 + caption.size(), rest);
    } else if (!hint.empty()) {
      std::memcpy(out, hint.data(), hint.size());
    }
  }
  if (node->texts.data_ != nullptr) {
    char* old = const_cast<char*>(node->texts.data_);
    texts_.Free(old, node->texts.AllocatedBytes());
  }
  node->texts.data_ = block;
}

std::string MenuTree::Hint(const MenuNode* node) {
  if (!node->hintFromParent) return node->texts.hint();
  std::string hint = Hint(node->parent);
  node->texts.AppendHint(hint);
  return hint;
}

void MenuTree::SetHint(MenuNode* node, std::string_view hint) {
  hintOf_ = nullptr;  // a whole hint changes
  // Children that keep only the rest of their hint keep their whole hint from now on.
  if (node->children != nullptr) {
    node->children->ForEach([this](MenuNode* child) {
      if (!child->hintFromParent) return;
      const std::string whole = Hint(child);
      AssignTexts(child, child->texts.caption(), child->texts.name(), whole);
      child->hintFromParent = false;
    });
  }
  AssignTexts(node, node->texts.caption(), node->texts.name(), hint);
  node->hintFromParent = false;
}

void MenuTree::SetCaption(MenuNode* node, std::string_view caption) {
  // The hint may be spelled from the old caption: it is taken out whole first.
  const std::string hint = node->texts.hint();
  const std::string text(caption);
  AssignTexts(node, text, node->texts.name(), hint);
}

int MenuTree::ShortCut(const MenuNode* node) const {
  return node->hasExtras ? extras_.at(node).shortCut : 0;
}

int MenuTree::GroupIndex(const MenuNode* node) const {
  return node->hasExtras ? extras_.at(node).groupIndex : 0;
}

void MenuTree::SetShortCut(MenuNode* node, int shortCut) {
  if (!node->hasExtras && shortCut == 0) return;
  Extras& extras = extras_[node];
  extras.shortCut = shortCut;
  node->hasExtras = true;
}

void MenuTree::SetGroupIndex(MenuNode* node, int groupIndex) {
  if (!node->hasExtras && groupIndex == 0) return;
  Extras& extras = extras_[node];
  extras.groupIndex = groupIndex;
  node->hasExtras = true;
}

MenuNode* MenuTree::Insert(MenuNode* parent, int index, NewItem item) {
  MenuNode* node = Allocate();
  // Below the bar, a hint that begins with the parent's whole hint keeps only the rest. The
  // whole hint of the last parent is kept: a menu is filled one parent at a time.
  if (parent != hintOf_ || parent->generation != hintGeneration_) {
    hint_ = Hint(parent);
    hintOf_ = parent;
    hintGeneration_ = parent->generation;
  }
  node->hintFromParent = parent != bar_ && !hint_.empty() && item.hint.starts_with(hint_);
  AssignTexts(node, item.caption, item.name,
              node->hintFromParent ? item.hint.substr(hint_.size()) : item.hint);
  node->onClick = std::move(item.onClick);
  node->parent = parent;
  SetShortCut(node, item.shortCut);
  SetGroupIndex(node, item.groupIndex);
  node->context = item.context;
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
    FreeNode(node);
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
  for (MenuNode* n : removed) FreeNode(n);
}

void MenuTree::FreeNode(MenuNode* node) {
  if (node->ownedRefs == 0) free_.push_back(node);
}

void MenuTree::Reclaim(MenuNode* node) {
  if (!node->alive && node->ownedRefs == 0 && node != bar_) free_.push_back(node);
}

void MenuTree::Forget(MenuNode* node) {
  node->alive = false;
  ++node->generation;
  --ownerCounts_[node->owner];
  --liveItems_;
}

void MenuTree::Release(MenuNode* node) {
  node->children.reset();
  AssignTexts(node, {}, {}, {});
  if (node->hasExtras) {
    extras_.erase(node);
    node->hasExtras = false;
  }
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
  std::size_t bytes = pool_.size() * kNodeChunkBytes + free_.capacity() * sizeof(MenuNode*) +
                      texts_.AllocatedBytes() +
                      extras_.size() * (sizeof(Extras) + 2 * sizeof(void*));
  for (NodeChunk* chunk : pool_) {
    const std::size_t made = chunk == pool_.back() ? poolUsed_ : kPoolChunk;
    for (std::size_t i = 0; i < made; ++i) {
      const MenuNode& node = NodesOf(chunk)[i];
      if (node.children != nullptr) bytes += node.children->AllocatedBytes();
    }
  }
  return bytes;
}

}  // namespace qzhost
