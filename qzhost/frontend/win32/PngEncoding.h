// PngEncoding: pictures as PNG files: 8-bit RGB, each row filtered (None, Sub or Up, whichever
// looks smallest) and compressed with deflate's fixed codes, matches found through a hash of
// three bytes. What a screenshot needs: small files of flat, repetitive pictures, without a
// compression library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qzhost::win32 {

// The bytes of a PNG file of rgb: height rows of width pixels, the top row first, three bytes
// (red, green, blue) a pixel; with transparent (0xRRGGBB), the pixels of that colour are
// marked transparent.
std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb,
                      std::optional<std::uint32_t> transparent = std::nullopt);

}  // namespace qzhost::win32
