// The order in memory against a plain model of the submenu, on listings large enough to fill
// many words of its bitmap, with equal captions, captions sharing their first 8 bytes, case
// variants, entries never inserted and removals.
#include "SubmenuOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"

namespace {

// The submenu as two sorted lists of captions (kept as numbers into a table of texts, so that
// a large model stays quick). Where the forward scan puts a new item: a sub-directory after the
// last sub-directory whose caption is not greater, a file after the last file whose caption is
// not greater (all files come after all sub-directories).
class Model {
 public:
  int PositionFor(bool isDirectory, const std::string& caption) const {
    const std::vector<int>& group = isDirectory ? directories_ : files_;
    const auto at = std::upper_bound(group.begin(), group.end(), caption,
                                     [&](const std::string& text, int entry) {
                                       return classlib::CompareText(text, texts_[entry]) < 0;
                                     });
    const int rank = static_cast<int>(at - group.begin());
    return isDirectory ? rank : Directories() + rank;
  }
  int Add(const std::string& caption) {
    texts_.push_back(caption);
    return static_cast<int>(texts_.size()) - 1;
  }
  void Insert(bool isDirectory, int entry, int position) {
    if (isDirectory) {
      directories_.insert(directories_.begin() + position, entry);
    } else {
      files_.insert(files_.begin() + (position - Directories()), entry);
    }
  }
  // Takes out a sub-directory item at random; gives its entry.
  int EraseDirectory(unsigned random) {
    const auto at = directories_.begin() + random % directories_.size();
    const int entry = *at;
    directories_.erase(at);
    return entry;
  }
  int Directories() const { return static_cast<int>(directories_.size()); }
  int Count() const { return static_cast<int>(directories_.size() + files_.size()); }

 private:
  std::vector<std::string> texts_;
  std::vector<int> directories_;
  std::vector<int> files_;
};

struct OrderCase {
  const char* what;
  unsigned seed;
  int entries;
  std::string letters;  // few letters give many equal captions
  int minimumItems;
};

class SubmenuOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SubmenuOrderTest, GivesTheForwardScansPositionForEveryListedEntry) {
  const OrderCase& c = GetParam();
  std::mt19937 random(c.seed);
  const auto letters = static_cast<unsigned>(c.letters.size());
  auto caption = [&] {
    std::string text = random() % 2 == 0 ? "prefix12" : "";
    for (int n = static_cast<int>(random() % 5); n > 0; --n) text += c.letters[random() % letters];
    return text;
  };
  qz::SubmenuOrder order;
  Model model;
  std::vector<bool> isDirectory;
  std::vector<std::string> texts;
  for (int entry = 0; entry < c.entries; ++entry) {
    isDirectory.push_back(random() % 3 == 0);
    texts.push_back(caption());
    order.Add(isDirectory.back(), texts.back());
    model.Add(texts.back());
  }
  order.Rank();
  ASSERT_EQ(order.Listed(), c.entries);
  for (int entry = 0; entry < c.entries; ++entry) {
    if (model.Directories() > 0 && random() % 8 == 0) {
      // A sub-directory item taken out again, as pruning does.
      order.Erase(model.EraseDirectory(static_cast<unsigned>(random())));
    }
    if (random() % 16 == 0) continue;  // the host inserted nothing for this entry
    const int expected = model.PositionFor(isDirectory[entry], texts[entry]);
    ASSERT_EQ(order.PositionFor(entry), expected) << "entry " << entry << " " << texts[entry];
    order.Insert(entry);
    model.Insert(isDirectory[entry], entry, expected);
    ASSERT_EQ(order.Count(), model.Count());
  }
  EXPECT_GT(model.Count(), c.minimumItems);
}

TEST(SubmenuOrderUse, RefusesAnEntryListedAfterRankOrInsertedTwice) {
  qz::SubmenuOrder order;
  order.Add(false, "b");
  order.Add(true, "a");
  order.Rank();
  EXPECT_THROW(order.Add(false, "c"), std::logic_error);
  EXPECT_EQ(order.PositionFor(0), 0);
  order.Insert(0);
  EXPECT_EQ(order.PositionFor(1), 0);
  order.Insert(1);
  EXPECT_THROW(order.Insert(1), std::logic_error);
  EXPECT_EQ(order.Count(), 2);
  EXPECT_THROW(order.PositionFor(2), std::out_of_range);
}

// The places of entries the scan has passed go back a block at a time; those after them keep
// giving the same positions, also where fewer entries were reserved than came.
TEST(SubmenuOrderUse, ReleasedEntriesAreRefusedAndTheRestStayAsTheyWere) {
  constexpr int kEntries = 10000;
  qz::SubmenuOrder order;
  qz::SubmenuOrder whole;
  order.Reserve(100, 500);  // fewer than come: its first block grows
  for (int i = 0; i < kEntries; ++i) {
    const std::string caption = "u" + std::to_string((i * 7919) % kEntries);
    order.Add(i % 10 == 0, caption);
    whole.Add(i % 10 == 0, caption);
  }
  order.Rank();
  whole.Rank();
  for (int i = 0; i < kEntries; ++i) {
    ASSERT_EQ(order.PositionFor(i), whole.PositionFor(i)) << i;
    order.Insert(i);
    whole.Insert(i);
    order.ReleaseBefore(i + 1);
  }
  EXPECT_THROW(order.PositionFor(0), std::out_of_range);
  EXPECT_THROW(order.Erase(4095), std::out_of_range);
  // The last block is still whole: its entries may go out again.
  order.Erase(kEntries - 1);
  whole.Erase(kEntries - 1);
  EXPECT_EQ(order.Count(), whole.Count());
}

INSTANTIATE_TEST_SUITE_P(Cases, SubmenuOrderTest,
                         ::testing::Values(
                             // A folder's few entries (sorted by comparisons), with ties.
                             OrderCase{"few", 5, 300, "aAbB_z1", 100},
                             // Many equal captions and shared 8-byte prefixes.
                             OrderCase{"ties", 99, 3500, "aAbB_z1", 1500},
                             // Enough entries for a Fenwick tree over many words of places.
                             OrderCase{"many", 7, 70000, "abcdefghijKLMNOPQRST_0123456789", 50000}),
                         [](const ::testing::TestParamInfo<OrderCase>& test) {
                           return std::string(test.param.what);
                         });

}  // namespace
