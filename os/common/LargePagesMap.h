// The two calls that each platform's LargePages.cpp supplies to os/common/LargePages.cpp, which
// owns the rest of os::LargeRegion: the rounding to whole regions, the byte counter, the moves
// and the release. Internal to the OS layer.
#pragma once

#include <cstddef>

namespace os::detail {

// Maps size bytes (a non-zero whole multiple of kLargeRegionBytes), readable, writable and
// zero-filled, aligned as the platform can (os/posix: to kLargeRegionBytes, with large pages
// asked for; os/win32: to the allocation granularity). Null when the system has no memory for
// it.
void* MapLargeRegion(std::size_t size) noexcept;
// Gives back a region that MapLargeRegion(size) returned, with the same size.
void UnmapLargeRegion(void* data, std::size_t size) noexcept;

}  // namespace os::detail
