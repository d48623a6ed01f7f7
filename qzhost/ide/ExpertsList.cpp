#include "qzhost/ide/ExpertsList.h"

#include "classlib/Registry.h"
#include "os/Platform.h"

namespace qzhost {

namespace {

bool IsAbsolute(const std::string& path) {
  if (path.empty()) return false;
  if (os::IsPathDelimiter(path[0])) return true;
#ifdef _WIN32
  // "C:\..." or "C:/...": a drive letter; "C:name" is relative to the drive's folder, and
  // taken from baseDir like any other relative path.
  return path.size() > 2 && path[1] == ':' && os::IsPathDelimiter(path[2]);
#else
  return false;
#endif
}

}  // namespace

std::string FromFolder(const std::string& baseDir, const std::string& path) {
  if (IsAbsolute(path) || baseDir.empty()) return path;
  if (os::IsPathDelimiter(baseDir.back())) return baseDir + path;
  return baseDir + os::kPathDelim + path;
}

std::vector<ListedExpert> ReadExpertsList(const std::string& baseDir) {
  std::vector<ListedExpert> listed;
  classlib::TRegistry registry;
  if (!registry.OpenKeyReadOnly(kExpertsListKey)) return listed;
  for (const std::string& name : registry.GetValueNames()) {
    ListedExpert entry;
    entry.value = name;
    const classlib::TRegDataType type = registry.GetDataType(name);
    if (type != classlib::TRegDataType::rdString &&
        type != classlib::TRegDataType::rdExpandString) {
      entry.problem = "is not a string value, so it names no library";
    } else if (const std::string data = registry.ReadString(name); data.empty()) {
      entry.problem = "is empty, so it names no library";
    } else {
      entry.path = FromFolder(baseDir, data);
    }
    listed.push_back(std::move(entry));
  }
  return listed;
}

}  // namespace qzhost
