/*
 * Splits a line into words by shell-like rules in one pass, where blanks end a word and quoted and
 * bare pieces that touch join into one. A missing closing quote or a trailing backslash sets the
 * error and returns at once, with the words finished so far still in the result.
 */
#include "qzhost/script/WordSplitter.h"

namespace qzhost {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

SplitResult SplitWords(std::string_view line) {
  SplitResult result;
  std::string word;
  bool inWord = false;  // a word has begun (possibly empty, from quotes)
  std::size_t i = 0;
  const std::size_t n = line.size();
  auto finish = [&] {
    if (inWord) result.words.push_back(std::move(word));
    // A moved-from string has no fixed content, so it is cleared before the next word.
    word.clear();
    inWord = false;
  };
  while (i < n) {
    const char c = line[i];
    if (IsBlank(c)) {
      finish();
      ++i;
    } else if (c == '#' && !inWord) {
      break;  // a comment to the end of the text
    } else if (c == '\'') {
      inWord = true;
      const std::size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) {
        result.error = "unterminated single quote";
        return result;
      }
      word.append(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '"') {
      inWord = true;
      ++i;
      bool closed = false;
      while (i < n) {
        const char d = line[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < n) {
          const char e = line[i + 1];
          // Before other characters the backslash itself stays: "a\z" gives a\z, while "a\"b"
          // gives a"b.
          if (e == '"' || e == '\\' || e == '$' || e == '`') {
            word += e;
            i += 2;
            continue;
          }
          if (e == '\n') {
            i += 2;
            continue;
          }
        }
        word += d;
        ++i;
      }
      if (!closed) {
        result.error = "unterminated double quote";
        return result;
      }
    } else if (c == '\\') {
      if (i + 1 >= n) {
        result.error = "backslash at the end of the line";
        return result;
      }
      // A backslash before a line break vanishes with it and starts no word.
      if (line[i + 1] != '\n') {
        inWord = true;
        word += line[i + 1];
      }
      i += 2;
    } else {
      inWord = true;
      word += c;
      ++i;
    }
  }
  finish();
  return result;
}

}  // namespace qzhost
