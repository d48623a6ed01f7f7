// The registry's key-path grammar and name folding (KeyPath.h).
#include "KeyPath.h"

namespace os::detail {

std::optional<std::vector<std::string_view>> SplitKeyPath(std::string_view path) {
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  std::vector<std::string_view> names;
  // The root has to return here, since the loop would reject the empty rest as an empty name.
  if (path.empty()) return names;
  for (;;) {
    const std::size_t end = path.find('\\');
    const std::string_view name = path.substr(0, end);
    // For "a\" the second pass finds nothing left and ends here.
    if (name.empty()) return std::nullopt;
    names.push_back(name);
    if (end == std::string_view::npos) return names;
    path.remove_prefix(end + 1);
  }
}

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    // No locale is consulted, and bytes of multibyte UTF-8 characters fall outside this range.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace os::detail
