// Screenshot: what the screen shows in a rectangle, as a 24-bit BMP file or (for a path ending
// in ".png") a PNG file.
#pragma once

#include <windows.h>

#include <string>

namespace qzhost::win32 {

// Copies rect (screen coordinates, clipped to the screen) from the screen and writes it to
// path as a BMP or PNG file, whole or not at all. Throws std::runtime_error saying what failed.
// Returns the rectangle taken.
RECT SaveScreenRect(RECT rect, const std::string& path);

}  // namespace qzhost::win32
