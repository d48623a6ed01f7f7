// Splitting command lines into words as a POSIX shell does, without expansions.
#include <gtest/gtest.h>

#include "qzhost/script/WordSplitter.h"

namespace qzhost {
namespace {

TEST(WordSplitterTest, SplitsLikeAShell) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  // Quotes join with the text beside them, so a'b c'd is the one word "ab cd", while '' on its own
  // still makes an empty word. Inside double quotes a backslash is dropped before a quote,
  // backslash, dollar or backtick but kept before n; inside single quotes it is plain text. A #
  // starts a comment at the beginning of a word but not within a#b, and an open quote after it is
  // no error.
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"menu &File", {"menu", "&File"}},
      {"  click   &File\t&Open...  ", {"click", "&File", "&Open..."}},
      {"click 'Save &As...'", {"click", "Save &As..."}},
      {"a'b c'd", {"ab cd"}},
      {"'' x", {"", "x"}},
      {"\"\"", {""}},
      {R"("a \"q\" \\ \$ \` \n")", {R"(a "q" \ $ ` \n)"}},
      {R"('no \escapes "here"')", {R"(no \escapes "here")"}},
      {R"(a\ b \'c\' \\)", {"a b", "'c'", "\\"}},
      {"\"line\\\ncontinued\"", {"linecontinued"}},
      {"x\\\ny", {"xy"}},
      {"reg set 'Software\\Marhaven\\QZ Expert\\Delphi 4' Directory1 /tmp/x",
       {"reg", "set", "Software\\Marhaven\\QZ Expert\\Delphi 4", "Directory1", "/tmp/x"}},
      {"# a comment with 'an open quote", {}},
      {"menu # the rest is a comment", {"menu"}},
      {"a#b '#c'", {"a#b", "#c"}},
      {"$HOME `cmd` *.pas ~", {"$HOME", "`cmd`", "*.pas", "~"}},
  };
  for (const Case& c : cases) {
    const SplitResult result = SplitWords(c.line);
    EXPECT_TRUE(result.ok()) << c.line << ": " << result.error;
    EXPECT_EQ(result.words, c.words) << c.line;
  }
}

TEST(WordSplitterTest, ReportsUnfinishedQuotesAndEscapes) {
  struct Case {
    const char* line;
    const char* error;
  };
  // In the third line the last quote is escaped, so it is text and the double quote stays open.
  const Case cases[] = {
      {"click 'Save", "unterminated single quote"},
      {"click \"Save", "unterminated double quote"},
      {R"(click "Save\")", "unterminated double quote"},
      {"click Save\\", "backslash at the end of the line"},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitWords(c.line).error, c.error) << c.line;
}

}  // namespace
}  // namespace qzhost
