// The process's current-user hive: which file it is (or the platform's default hive), and the
// one Hive object opened on it.
#include <mutex>

#include "RegistryDefault.h"
#include "os/Paths.h"
#include "os/Platform.h"
#include "os/Registry.h"

namespace os {
namespace {

struct CurrentUser {
  std::mutex mutex;
  std::string path;  // "" for the platform's default hive
  std::unique_ptr<Hive> hive;
};

CurrentUser& State() {
  static CurrentUser state;
  return state;
}

}  // namespace

void SetCurrentUserHivePath(const std::string& path) {
  CurrentUser& state = State();
  std::lock_guard lock(state.mutex);
  if (path == state.path) return;
  state.hive.reset();
  state.path = path;
}

std::string CurrentUserHivePath() {
  CurrentUser& state = State();
  std::lock_guard lock(state.mutex);
  return state.path.empty() ? detail::DefaultCurrentUserHiveName() : state.path;
}

Hive& CurrentUserHive() {
  CurrentUser& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.hive) {
    state.hive = state.path.empty() ? detail::OpenDefaultCurrentUserHive() : Hive::Open(state.path);
  }
  return *state.hive;
}

std::string DefaultHivePath() {
  return ConfigDir() + kPathDelim + "qzhost" + kPathDelim + "registry.db";
}

}  // namespace os
