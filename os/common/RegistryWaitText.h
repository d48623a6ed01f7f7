// How every hive of the OS layer names the wait limit (os::RegistryWaitLimit) in its errors;
// defined in Registry.cpp, which keeps the limit. Internal to the OS layer.
#pragma once

#include <cstdint>
#include <string>

namespace os::detail {

// A wait limit in milliseconds as text: whole seconds as seconds ("1 second", "5 seconds"),
// anything else in milliseconds ("200 ms").
std::string WaitLimitText(std::int64_t ms);

}  // namespace os::detail
