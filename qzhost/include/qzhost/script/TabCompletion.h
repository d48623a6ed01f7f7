// TabCompletion: what the Tab key does to a line being typed, given the completions of its last
// word (Interpreter::Complete), for a console that has no line editor of its own to do it.
// Owns nothing; the texts are copied.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qzhost {

struct TabOutcome {
  std::string line;                 // the line as it now stands
  std::vector<std::string> listed;  // the completions to show the person, when Tab chose none
};

// The last word of typed (what follows its last blank) becomes the one completion and a blank;
// with several, their longest common beginning when that is longer than the word; otherwise the
// line stays and the completions are listed. No completion leaves the line as it was.
TabOutcome CompleteOnTab(std::string_view typed, const std::vector<std::string>& completions);

}  // namespace qzhost
