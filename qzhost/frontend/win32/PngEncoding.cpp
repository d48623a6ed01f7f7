#include "PngEncoding.h"

#include <zlib.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace qzhost::win32 {

namespace {

// The picture's rows as PNG's filter step gives them to deflate: each row a filter type byte
// and the row's bytes less the prediction. With adaptive false every row is left as it is
// (type None); with it true each row gets whichever of None, Sub and Up leaves the smallest
// sum of distances from zero, the usual guess at what compresses best.
std::vector<std::uint8_t> FilteredRows(int width, int height, const std::vector<std::uint8_t>& rgb,
                                       bool adaptive) {
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> filtered;
  filtered.reserve((stride + 1) * static_cast<std::size_t>(height));
  std::vector<std::uint8_t> row(stride), best(stride);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* line = rgb.data() + static_cast<std::size_t>(y) * stride;
    if (!adaptive) {
      filtered.push_back(0);
      filtered.insert(filtered.end(), line, line + stride);
      continue;
    }
    const std::uint8_t* above = y > 0 ? line - stride : nullptr;
    long bestCost = -1;
    std::uint8_t bestType = 0;
    for (std::uint8_t type = 0; type <= 2; ++type) {
      if (type == 2 && above == nullptr) continue;
      long cost = 0;
      for (std::size_t x = 0; x < stride; ++x) {
        const std::uint8_t left = x >= 3 ? line[x - 3] : 0;
        const std::uint8_t up = above != nullptr ? above[x] : 0;
        row[x] = static_cast<std::uint8_t>(line[x] - (type == 1 ? left : type == 2 ? up : 0));
        cost += row[x] < 128 ? row[x] : 256 - row[x];
      }
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        bestType = type;
        best = row;
      }
    }
    filtered.push_back(bestType);
    filtered.insert(filtered.end(), best.begin(), best.end());
  }
  return filtered;
}

// data as one zlib stream (the header, deflate's blocks, the Adler-32 check), zlib's best
// compression.
std::string Compress(const std::vector<std::uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size, data.data(),
                               static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_OK)
    throw std::runtime_error("zlib cannot compress the picture: " + std::to_string(status));
  out.resize(size);
  return out;
}

void Put32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

// A chunk: its body's length, its type and body, the CRC-32 of type and body.
void Chunk(std::string& png, const char* type, const std::string& body) {
  Put32(png, static_cast<std::uint32_t>(body.size()));
  const std::size_t typed = png.size();
  png.append(type, 4);
  png += body;
  const auto crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(png.data() + typed),
                         static_cast<uInt>(png.size() - typed));
  Put32(png, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::string EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb,
                      std::optional<std::uint32_t> transparent) {
  // Flat pictures, such as windows, mostly compress best unfiltered, since deflate then finds
  // the rows' repeated runs as they are; pictures with shading do better filtered. Both are
  // made, and the smaller stream kept.
  std::string pixels = Compress(FilteredRows(width, height, rgb, false));
  std::string adaptive = Compress(FilteredRows(width, height, rgb, true));
  if (adaptive.size() < pixels.size()) pixels.swap(adaptive);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32(header, static_cast<std::uint32_t>(width));
  Put32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);
  Chunk(png, "IHDR", header);
  if (transparent) {
    // The one transparent colour of an RGB picture: red, green and blue as 16-bit samples.
    std::string key;
    for (int shift : {16, 8, 0}) {
      key.push_back('\0');
      key.push_back(static_cast<char>((*transparent >> shift) & 0xFF));
    }
    Chunk(png, "tRNS", key);
  }
  Chunk(png, "IDAT", pixels);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace qzhost::win32
