// The write-failure seam of os::testing::SetRegistryWriteFailure, shared by every hive backend
// of the OS layer (internal to it).
#pragma once

namespace os::detail {

// Called once before each write that a hive makes: true for the one write that the seam fails
// (the call uses it up), false for every other.
bool TakeInjectedWriteFailure();

}  // namespace os::detail
