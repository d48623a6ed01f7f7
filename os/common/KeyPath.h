// The key paths and names of the registry, as every hive of the OS layer reads them: the hive
// file (Registry.cpp) and the Windows registry (os/win32/SystemRegistry.cpp) split a path and
// compare names here, and own what the keys behind them are. Internal to the OS layer.
//
// A key path is names with one "\" between each two, after at most one leading "\"; "" and "\"
// name the root. An empty name (two "\" in a row, a "\" at the end, a second leading "\")
// makes the path malformed. Key and value names compare without regard to ASCII letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os::detail {

// The names of a key path from the top down (none for the root), as views into path; nothing
// when the path is malformed.
std::optional<std::vector<std::string_view>> SplitKeyPath(std::string_view path);

// The text with ASCII letters in lower case and every other byte as it is: the form in which
// key paths and value names compare.
std::string FoldCase(std::string_view text);

}  // namespace os::detail
