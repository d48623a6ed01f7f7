// PngEncoding: pictures as PNG files, 8-bit RGB with an optional transparent colour. It owns
// the file's layout (the chunks, the IHDR and tRNS bodies) and PNG's row filters: the rows are
// compressed once unfiltered and once with each row's likeliest filter (None, Sub or Up), and
// the smaller stream is kept. It borrows zlib (libz-mingw-w64-dev, linked in statically) for
// the compressed stream (compress2 at Z_BEST_COMPRESSION: deflate, the zlib header, Adler-32)
// and for the chunks' CRC-32. The same picture always gives the same bytes.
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
