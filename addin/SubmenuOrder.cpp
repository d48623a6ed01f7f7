#include "SubmenuOrder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qz {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The first 8 bytes of an upper-cased text as a big-endian integer, shorter texts padded with
// zero bytes: comparing two prefixes as integers compares those bytes as unsigned codes.
std::uint64_t PrefixOf(std::string_view upper) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix <<= 8;
    if (i < upper.size()) prefix |= static_cast<unsigned char>(upper[i]);
  }
  return prefix;
}

// CompareText of two upper-cased texts: unsigned codes, the shorter of two where one begins
// the other being the smaller.
bool TextLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (common > 0) {
    const int order = std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order < 0;
  }
  return a.size() < b.size();
}

}  // namespace

SubmenuOrder::Key SubmenuOrder::MakeKey(std::string_view caption) const {
  if (texts_.size() + caption.size() > UINT32_MAX)
    throw std::length_error("too much caption text for one submenu");
  Key key{0, static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(caption.size())};
  texts_.resize(texts_.size() + caption.size());
  char* out = texts_.data() + key.offset;
  for (char c : caption) *out++ = UpperAscii(c);
  key.prefix = PrefixOf(std::string_view(texts_).substr(key.offset));
  return key;
}

bool SubmenuOrder::Less(const Key& a, const Key& b, const std::string& texts) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return TextLess(std::string_view(texts).substr(a.offset, a.length),
                  std::string_view(texts).substr(b.offset, b.length));
}

int SubmenuOrder::PositionFor(bool isDirectory, std::string_view caption) const {
  // The probe's text goes at the end of the buffer for the comparisons and is taken back.
  const std::size_t kept = texts_.size();
  const Key probe = MakeKey(caption);
  const int rank = (isDirectory ? directories_ : files_).UpperBound(probe, texts_);
  texts_.resize(kept);
  return isDirectory ? rank : directories_.Count() + rank;
}

void SubmenuOrder::Insert(bool isDirectory, std::string_view caption, int position) {
  const Key key = MakeKey(caption);
  if (isDirectory) {
    directories_.InsertAt(position, key);
  } else {
    files_.InsertAt(position - directories_.Count(), key);
  }
}

void SubmenuOrder::EraseDirectory(int position) { directories_.EraseAt(position); }

// --- Run --------------------------------------------------------------------------------------

int SubmenuOrder::Run::UpperBound(const Key& key, const std::string& texts) const {
  if (count_ == 0) return 0;
  // The first block whose last key is greater than key holds the bound.
  const auto last = std::upper_bound(lasts_.begin(), lasts_.end(), key,
                                     [&](const Key& a, const Key& b) { return Less(a, b, texts); });
  if (last == lasts_.end()) return count_;
  const auto b = static_cast<std::size_t>(last - lasts_.begin());
  const std::vector<Key>& block = blocks_[b];
  const auto inside =
      std::upper_bound(block.begin(), block.end(), key,
                       [&](const Key& x, const Key& y) { return Less(x, y, texts); });
  return CountBefore(b) + static_cast<int>(inside - block.begin());
}

std::pair<std::size_t, int> SubmenuOrder::Run::Locate(int rank) const {
  if (rank >= count_) {
    return {blocks_.size() - 1, static_cast<int>(blocks_.back().size())};
  }
  // Descend the Fenwick tree to the first block whose running total exceeds rank.
  const std::size_t n = blocks_.size();
  std::size_t step = 1;
  while (step * 2 <= n) step *= 2;
  std::size_t position = 0;
  int rest = rank;
  for (; step > 0; step /= 2) {
    if (position + step <= n && fenwick_[position + step] <= rest) {
      position += step;
      rest -= fenwick_[position];
    }
  }
  return {position, rest};
}

int SubmenuOrder::Run::CountBefore(std::size_t block) const {
  int total = 0;
  for (std::size_t i = block; i > 0; i -= i & (~i + 1)) total += fenwick_[i];
  return total;
}

void SubmenuOrder::Run::AddToCount(std::size_t block, int delta) {
  for (std::size_t i = block + 1; i < fenwick_.size(); i += i & (~i + 1)) fenwick_[i] += delta;
}

void SubmenuOrder::Run::RebuildCounts() {
  fenwick_.assign(blocks_.size() + 1, 0);
  for (std::size_t i = 1; i <= blocks_.size(); ++i) {
    fenwick_[i] += static_cast<int>(blocks_[i - 1].size());
    const std::size_t parent = i + (i & (~i + 1));
    if (parent <= blocks_.size()) fenwick_[parent] += fenwick_[i];
  }
}

void SubmenuOrder::Run::InsertAt(int rank, const Key& key) {
  if (blocks_.empty()) {
    blocks_.emplace_back();
    lasts_.push_back(key);
    RebuildCounts();
  }
  const auto [b, offset] = Locate(rank);
  std::vector<Key>& block = blocks_[b];
  block.insert(block.begin() + offset, key);
  lasts_[b] = block.back();
  ++count_;
  if (block.size() <= kBlockSize) {
    AddToCount(b, 1);
    return;
  }
  // Split the full block in two halves.
  std::vector<Key> second(block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2),
                          block.end());
  block.resize(block.size() / 2);
  lasts_[b] = block.back();
  lasts_.insert(lasts_.begin() + static_cast<std::ptrdiff_t>(b) + 1, second.back());
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(second));
  RebuildCounts();
}

void SubmenuOrder::Run::EraseAt(int rank) {
  if (rank < 0 || rank >= count_) return;
  const auto [b, offset] = Locate(rank);
  std::vector<Key>& block = blocks_[b];
  block.erase(block.begin() + offset);
  --count_;
  if (block.empty() && blocks_.size() > 1) {
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    lasts_.erase(lasts_.begin() + static_cast<std::ptrdiff_t>(b));
    RebuildCounts();
    return;
  }
  if (!block.empty()) lasts_[b] = block.back();
  AddToCount(b, -1);
}

}  // namespace qz
