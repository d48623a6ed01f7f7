// Setting and removing environment variables in tests, on POSIX and Windows alike. Child
// processes started afterwards inherit the change.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

namespace testsupport {

// Sets name to value, or removes it when value is empty (nullopt).
inline void SetEnv(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // An empty value removes the variable here, as nullopt does.
  _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}

}  // namespace testsupport
