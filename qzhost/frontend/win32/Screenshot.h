// Screenshot: what the screen shows of some windows, as a 24-bit BMP file or (for a path ending
// in ".png") a PNG file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qzhost::win32 {

// Copies the rectangle around windows (their window rectangles in screen coordinates, clipped
// to the screen) from the screen and writes it to path as a BMP or PNG file, whole or not at
// all. What lies in none of the windows (the desktop behind them) is not taken but filled with
// one colour that no pixel of the windows has, which a PNG file marks transparent. Throws
// std::runtime_error saying what failed. Returns the rectangle taken.
RECT SaveScreenWindows(const std::vector<RECT>& windows, const std::string& path);

}  // namespace qzhost::win32
