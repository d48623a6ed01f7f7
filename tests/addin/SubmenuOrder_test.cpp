// The order in memory against a plain model of the submenu, through enough insertions to split
// its nodes at every level, with equal captions, captions sharing their first 8 bytes, case
// variants and removals.
#include "SubmenuOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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
                                     [&](const std::string& text, int item) {
                                       return classlib::CompareText(text, texts_[item]) < 0;
                                     });
    const int rank = static_cast<int>(at - group.begin());
    return isDirectory ? rank : Directories() + rank;
  }
  void Insert(bool isDirectory, const std::string& caption, int position) {
    texts_.push_back(caption);
    const int item = static_cast<int>(texts_.size()) - 1;
    if (isDirectory) {
      directories_.insert(directories_.begin() + position, item);
    } else {
      files_.insert(files_.begin() + (position - Directories()), item);
    }
  }
  void EraseDirectory(int position) { directories_.erase(directories_.begin() + position); }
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
  int steps;
  std::string letters;  // few letters give many equal captions
  int minimumItems;
};

class SubmenuOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SubmenuOrderTest, GivesTheForwardScansPositionThroughSplitsAndRemovals) {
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
  for (int step = 0; step < c.steps; ++step) {
    if (model.Directories() > 0 && random() % 8 == 0) {
      // Remove a sub-directory item, as pruning does.
      const int at = static_cast<int>(random() % static_cast<unsigned>(model.Directories()));
      order.EraseDirectory(at);
      model.EraseDirectory(at);
      continue;
    }
    const bool isDirectory = random() % 3 == 0;
    const std::string text = caption();
    const int expected = model.PositionFor(isDirectory, text);
    ASSERT_EQ(order.PositionFor(isDirectory, text), expected) << "step " << step << " " << text;
    order.Insert(isDirectory, text, expected);
    model.Insert(isDirectory, text, expected);
    ASSERT_EQ(order.Count(), model.Count());
  }
  EXPECT_GT(model.Count(), c.minimumItems) << "enough to split nodes at every level";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubmenuOrderTest,
    ::testing::Values(
        // Many equal captions and shared 8-byte prefixes, a tree of two levels.
        OrderCase{"ties", 99, 3500, "aAbB_z1", 1500},
        // Enough for leaves, inner nodes and a root above them (three levels of splits).
        OrderCase{"deep", 7, 70000, "abcdefghijKLMNOPQRST_0123456789", 50000}),
    [](const ::testing::TestParamInfo<OrderCase>& test) { return std::string(test.param.what); });

}  // namespace
