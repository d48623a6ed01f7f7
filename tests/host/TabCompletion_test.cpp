#include "qzhost/script/TabCompletion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qzhost {
namespace {

TEST(TabCompletion, TheLastWordBecomesTheOneCompletionOrTheirCommonBeginningElseTheyAreListed) {
  using Words = std::vector<std::string>;
  const struct {
    const char* typed;
    Words completions;
    const char* line;
    Words listed;
  } cases[] = {
      {"he", {"help"}, "help ", {}},
      {"menu &F", {"&File"}, "menu &File ", {}},
      // A word typed without its quote gets the quoted completion.
      {"click &Tools Te", {"'Test &Action'"}, "click &Tools 'Test &Action' ", {}},
      {"click &Tools 'Te", {"'Test &Action'"}, "click &Tools 'Test &Action' ", {}},
      {"reg d", {"delete", "delete-key"}, "reg delete", {}},
      {"reg delete", {"delete", "delete-key"}, "reg delete", {"delete", "delete-key"}},
      {"menu &", {"&File", "&Edit"}, "menu &", {"&File", "&Edit"}},
      // A tab counts as a blank; nothing to complete leaves the line alone.
      {"menu\t&F", {"&File"}, "menu\t&File ", {}},
      {"menu &Nope ", {}, "menu &Nope ", {}},
      {"", {"help", "menu"}, "", {"help", "menu"}},
  };
  for (const auto& c : cases) {
    const TabOutcome outcome = CompleteOnTab(c.typed, c.completions);
    EXPECT_EQ(outcome.line, c.line) << c.typed;
    EXPECT_EQ(outcome.listed, c.listed) << c.typed;
  }
}

}  // namespace
}  // namespace qzhost
