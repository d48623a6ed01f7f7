// The current user's default hive on Windows: the system registry's HKEY_CURRENT_USER.
#include "../common/RegistryDefault.h"
#include "os/SystemRegistry.h"

namespace os::detail {

std::string DefaultCurrentUserHiveName() { return "HKEY_CURRENT_USER"; }

std::unique_ptr<Hive> OpenDefaultCurrentUserHive() { return OpenSystemRegistry(); }

}  // namespace os::detail
