/*
 * Completes the last word of a line: a sole match is put in with a blank after it, several matches
 * are shortened to the start they share.
 */
#include "qzhost/script/TabCompletion.h"

#include <algorithm>

namespace qzhost {

TabOutcome CompleteOnTab(std::string_view typed, const std::vector<std::string>& completions) {
  TabOutcome outcome{std::string(typed), {}};
  if (completions.empty()) return outcome;
  const std::size_t start = typed.find_last_of(" \t") + 1;  // npos + 1 is 0
  const std::string_view word = typed.substr(start);
  std::string common = completions.front();
  if (completions.size() == 1) {
    common += ' ';
  } else {
    for (const std::string& completion : completions) {
      const auto differ =
          std::mismatch(common.begin(), common.end(), completion.begin(), completion.end());
      common.erase(differ.first, common.end());
    }
    // Nothing is gained over the typed word, so the choices are listed: "gr" with "grid" and
    // "group" stays, while "g" becomes "gr".
    if (common.size() <= word.size()) {
      outcome.listed = completions;
      return outcome;
    }
  }
  outcome.line = std::string(typed.substr(0, start)) + common;
  return outcome;
}

}  // namespace qzhost
