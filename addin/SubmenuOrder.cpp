#include "SubmenuOrder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace qz {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The bits set in word, in a few arithmetic steps: without an instruction set that has a
// population count, std::popcount is a call into the compiler's runtime library.
int BitsSet(std::uint64_t word) {
  word -= (word >> 1) & 0x5555555555555555u;
  word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
  word = (word + (word >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((word * 0x0101010101010101u) >> 56);
}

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

// Groups of at least this many entries are sorted by SortByPrefix.
constexpr std::size_t kRadixSortFrom = 512;

struct SortKey {
  std::uint64_t prefix;
  std::uint32_t entry;
};

// Sorts keys[0, n) by prefix, keys of equal prefix staying in the order they came in: a
// least-significant-byte radix sort, one pass for each byte in which the prefixes differ, with
// spare (room for n keys) as the other buffer. No comparison is made, so the order of random
// captions costs no mispredicted branch; the result is in keys.
void SortByPrefix(SortKey* keys, SortKey* spare, std::size_t n) {
  if (n == 0) return;
  std::uint32_t counts[8][256] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t prefix = keys[i].prefix;
    for (int b = 0; b < 8; ++b) ++counts[b][(prefix >> (8 * b)) & 0xff];
  }
  SortKey* from = keys;
  SortKey* to = spare;
  for (int b = 0; b < 8; ++b) {
    std::uint32_t* count = counts[b];
    // A byte that every prefix has alike changes nothing.
    if (count[(from[0].prefix >> (8 * b)) & 0xff] == n) continue;
    std::uint32_t start = 0;
    for (int v = 0; v < 256; ++v) start += std::exchange(count[v], start);
    for (std::size_t i = 0; i < n; ++i) to[count[(from[i].prefix >> (8 * b)) & 0xff]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + n, keys);
}

}  // namespace

std::uint32_t& SubmenuOrder::Place(std::size_t entry) {
  if (entry >= listed_ || !places_[entry >> kBlockBits])
    throw std::out_of_range("SubmenuOrder: no such entry");
  return places_[entry >> kBlockBits][entry & (kBlock - 1)];
}

std::uint32_t SubmenuOrder::Place(std::size_t entry) const {
  return const_cast<SubmenuOrder*>(this)->Place(entry);
}

void SubmenuOrder::ReleaseBefore(int entry) {
  const std::size_t done = entry < 0 ? 0 : std::min(static_cast<std::size_t>(entry), listed_);
  for (std::size_t block = 0; block < done / kBlock; ++block) places_[block].reset();
}

void SubmenuOrder::Reserve(std::size_t entries, std::size_t textBytes) {
  if (listed_ != 0) return;
  reserved_ = entries;
  texts_.reserve(textBytes);
  ends_.reserve(entries);
}

void SubmenuOrder::Add(bool isDirectory, std::string_view caption) {
  if (ranked_) throw std::logic_error("SubmenuOrder: an entry listed after Rank");
  if (texts_.size() + caption.size() > UINT32_MAX || listed_ >= kDirectoryBit)
    throw std::length_error("too many entries or too much caption text for one submenu");
  const std::size_t start = texts_.size();
  texts_.resize(start + caption.size());
  char* out = texts_.data() + start;
  for (char c : caption) *out++ = UpperAscii(c);
  ends_.push_back(static_cast<std::uint32_t>(texts_.size()));
  const std::size_t inBlock = listed_ & (kBlock - 1);
  if (inBlock == 0) {
    // A listing known to be small gets a block of its own size.
    lastBlock_ = listed_ + kBlock <= reserved_ || reserved_ <= listed_
                     ? kBlock
                     : std::max<std::size_t>(reserved_ - listed_, 1);
    places_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(lastBlock_));
  } else if (inBlock == lastBlock_) {
    auto grown = std::make_unique_for_overwrite<std::uint32_t[]>(kBlock);
    std::copy(places_.back().get(), places_.back().get() + inBlock, grown.get());
    places_.back() = std::move(grown);
    lastBlock_ = kBlock;
  }
  ++listed_;
  Place(listed_ - 1) = isDirectory ? kDirectoryBit : 0;
}

void SubmenuOrder::Rank() {
  if (ranked_) return;
  ranked_ = true;
  const auto text = [&](std::uint32_t entry) {
    const std::uint32_t start = entry == 0 ? 0 : ends_[entry - 1];
    return std::string_view(texts_).substr(start, ends_[entry] - start);
  };
  // A comparison sort for a folder's few entries, where the radix sort's tables would cost
  // more than the comparisons.
  const auto less = [&](const SortKey& a, const SortKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const std::string_view ta = text(a.entry);
    const std::string_view tb = text(b.entry);
    if (TextLess(ta, tb)) return true;
    if (TextLess(tb, ta)) return false;
    return a.entry < b.entry;
  };
  std::vector<SortKey> keys(listed_);
  std::vector<SortKey> spare(listed_ >= kRadixSortFrom ? listed_ : 0);
  for (std::uint32_t group : {kDirectoryBit, std::uint32_t{0}}) {
    std::size_t n = 0;
    for (std::uint32_t entry = 0; entry < listed_; ++entry) {
      if ((Place(entry) & kDirectoryBit) == group) keys[n++] = {PrefixOf(text(entry)), entry};
    }
    const auto first = keys.begin();
    const auto last = keys.begin() + static_cast<std::ptrdiff_t>(n);
    if (n < kRadixSortFrom) {
      std::sort(first, last, less);
    } else {
      // Equal captions keep the listing's order, which is the order of their insertion: the
      // keys are in that order, the sort by prefix keeps it, and the captions that share their
      // prefix are then put in order by their whole text, keeping that order among equals.
      SortByPrefix(keys.data(), spare.data(), n);
      for (auto run = first; run != last;) {
        auto end = run + 1;
        while (end != last && end->prefix == run->prefix) ++end;
        if (end - run > 1) {
          std::stable_sort(run, end, [&](const SortKey& a, const SortKey& b) {
            return TextLess(text(a.entry), text(b.entry));
          });
        }
        run = end;
      }
    }
    for (std::size_t place = 0; place < n; ++place)
      Place(keys[place].entry) = group | static_cast<std::uint32_t>(place);
    (group != 0 ? directories_ : files_).Reset(n);
  }
  // The texts served the sort only.
  std::string().swap(texts_);
  std::vector<std::uint32_t>().swap(ends_);
}

int SubmenuOrder::PositionFor(int entry) const {
  const std::uint32_t place = Place(static_cast<std::size_t>(entry));
  if ((place & kDirectoryBit) != 0) return directories_.CountBefore(place & ~kDirectoryBit);
  return directories_.Total() + files_.CountBefore(place);
}

void SubmenuOrder::Insert(int entry) {
  const std::uint32_t place = Place(static_cast<std::size_t>(entry));
  const bool taken =
      (place & kDirectoryBit) != 0 ? directories_.Take(place & ~kDirectoryBit) : files_.Take(place);
  if (!taken) throw std::logic_error("SubmenuOrder: an entry inserted twice");
}

void SubmenuOrder::Erase(int entry) {
  const std::uint32_t place = Place(static_cast<std::size_t>(entry));
  if ((place & kDirectoryBit) != 0) {
    directories_.Free(place & ~kDirectoryBit);
  } else {
    files_.Free(place);
  }
}

// --- Places -----------------------------------------------------------------------------------

void SubmenuOrder::Places::Reset(std::size_t places) {
  const std::size_t words = (places + 63) / 64;
  bits_.assign(words, 0);
  // The tree counts from 1, hence the extra slot.
  tree_.assign(words + 1, 0);
  total_ = 0;
}

int SubmenuOrder::Places::CountBefore(std::uint32_t place) const {
  const std::size_t word = place / 64;
  int count = 0;
  for (std::size_t i = word; i > 0; i &= i - 1) count += tree_[i];
  const std::uint64_t below = (std::uint64_t{1} << (place % 64)) - 1;
  return count + BitsSet(bits_[word] & below);
}

void SubmenuOrder::Places::AddToWord(std::size_t word, int delta) {
  // Adding the lowest set bit reaches each range holding this word: word 4 updates slots 5, 6, 8
  // and so on.
  for (std::size_t i = word + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  total_ += delta;
}

bool SubmenuOrder::Places::Take(std::uint32_t place) {
  const std::uint64_t bit = std::uint64_t{1} << (place % 64);
  std::uint64_t& word = bits_.at(place / 64);
  if ((word & bit) != 0) return false;
  word |= bit;
  AddToWord(place / 64, 1);
  return true;
}

bool SubmenuOrder::Places::Free(std::uint32_t place) {
  const std::uint64_t bit = std::uint64_t{1} << (place % 64);
  std::uint64_t& word = bits_.at(place / 64);
  if ((word & bit) == 0) return false;
  word &= ~bit;
  AddToWord(place / 64, -1);
  return true;
}

}  // namespace qz
