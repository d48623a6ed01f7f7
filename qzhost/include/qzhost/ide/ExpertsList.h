// ExpertsList: the IDE's list of experts in the current user's registry, the add-in libraries
// that the IDE loads at start-up besides its own. Each value of the key names one library: its
// data is the library's path, and a relative path is taken from the folder of the executable.
//
// Reads the registry (classlib::TRegistry, read-only; a missing key is an empty list); owns
// nothing.
#pragma once

#include <string>
#include <vector>

namespace qzhost {

inline constexpr const char* kExpertsListKey = "Software\\Borland\\Delphi\\4.0\\Experts";

struct ListedExpert {
  std::string value;    // the value's name, for messages
  std::string path;     // the library, made absolute; empty when the value names none
  std::string problem;  // why the value names no library (not a string, empty), else empty
};

// The values of the list in the registry's order. A value that is not a string (REG_SZ or
// REG_EXPAND_SZ, taken as stored) or is empty comes with its problem. Throws what the registry
// throws when the hive cannot be read.
std::vector<ListedExpert> ReadExpertsList(const std::string& baseDir);

// path taken from baseDir when it is relative; as it is otherwise.
std::string FromFolder(const std::string& baseDir, const std::string& path);

}  // namespace qzhost
