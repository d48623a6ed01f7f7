// The current user's hive when no file is chosen (os::SetCurrentUserHivePath("")): each
// platform's own (os/posix: the default hive file; os/win32: the system registry). Internal to
// the OS layer.
#pragma once

#include <memory>
#include <string>

#include "os/Registry.h"

namespace os::detail {

// What CurrentUserHivePath() names for the default hive.
std::string DefaultCurrentUserHiveName();
// Opens the default hive.
std::unique_ptr<Hive> OpenDefaultCurrentUserHive();

}  // namespace os::detail
