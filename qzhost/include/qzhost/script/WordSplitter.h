// WordSplitter: one command line into words, as a POSIX shell splits them, without any
// expansion.
//
//   * blanks (space, tab, newline) separate words;
//   * 'single quotes' keep everything up to the next single quote literally;
//   * "double quotes" keep everything literally except that a backslash escapes ", \, $, `
//     and newline (backslash-newline disappears); before any other character the backslash
//     stays;
//   * outside quotes a backslash keeps the next character literally (backslash-newline
//     disappears);
//   * an unquoted # at the start of a word begins a comment that runs to the end of the text.
//
// Quotes join with what touches them: a'b c'd is one word, "ab c", and '' is an empty word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qzhost {

struct SplitResult {
  std::vector<std::string> words;
  std::string error;  // empty on success: "unterminated single quote", ...
  bool ok() const { return error.empty(); }
};

SplitResult SplitWords(std::string_view line);

}  // namespace qzhost
