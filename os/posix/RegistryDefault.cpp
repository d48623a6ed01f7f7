// The current user's default hive on POSIX: the hive file in the user's configuration folder.
#include "../common/RegistryDefault.h"

namespace os::detail {

std::string DefaultCurrentUserHiveName() { return DefaultHivePath(); }

std::unique_ptr<Hive> OpenDefaultCurrentUserHive() { return Hive::Open(DefaultHivePath()); }

}  // namespace os::detail
