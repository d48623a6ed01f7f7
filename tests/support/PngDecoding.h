// Reads a PNG file back into its pixels, for the tests of the pictures that qzhost.exe writes
// (8-bit RGB, not interlaced, one colour perhaps transparent): every chunk's CRC-32 checked,
// the IDAT chunks' zlib stream inflated by zlib, each row's filter (any of PNG's five) undone.
// Anything else, or a damaged file, throws std::runtime_error saying what is wrong. Whoever
// includes it links zlib.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// DecodePng returns this only after all its checks have passed, so no half-decoded picture gets
// out. rgb has no row padding: pixel (x, y) starts at (y * width + x) * 3.
struct DecodedPng {
  int width = 0, height = 0;
  std::optional<std::uint32_t> transparent;  // the tRNS chunk's colour, 0xRRGGBB
  std::vector<std::uint8_t> rgb;             // top row first, red, green, blue a pixel
  std::vector<std::uint8_t> filters;         // each row's filter type, top row first
  // Repeats are kept: a picture split over two IDAT chunks gives IHDR, IDAT, IDAT, IEND.
  std::vector<std::string> chunks;           // the chunks' types in file order
};

namespace png_detail {

// Big-endian, so 00 00 01 02 gives 258. The casts go through unsigned char because a signed char
// of 0x80 or more would spread its sign bits over the upper bytes. The caller must make sure that
// at + 3 is inside s.
inline std::uint32_t Be32(const std::string& s, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
         static_cast<unsigned char>(s[at + 3]);
}

// A whole zlib stream, nothing after it.
inline std::vector<std::uint8_t> Inflate(const std::string& stream) {
  // Frees zlib's state on every way out, including the throws below.
  struct Inflater {
    z_stream z{};
    Inflater() {
      if (inflateInit(&z) != Z_OK) throw std::runtime_error("zlib cannot start inflating");
    }
    ~Inflater() { inflateEnd(&z); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
  } inflater;
  z_stream& z = inflater.z;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[16384];
  for (;;) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    // A stream that is cut short cannot loop forever: once the input is used up and no progress is
    // possible, inflate returns Z_BUF_ERROR, which throws below.
    const int status = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    if (status == Z_STREAM_END) break;
    if (status != Z_OK)
      throw std::runtime_error(std::string("the zlib stream is damaged: ") +
                               (z.msg != nullptr ? z.msg : std::to_string(status)));
  }
  if (z.avail_in != 0) throw std::runtime_error("bytes after the zlib stream");
  return out;
}

}  // namespace png_detail

inline DecodedPng DecodePng(const std::string& data) {
  using png_detail::Be32;
  if (data.size() < 8 || data.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) != 0)
    throw std::runtime_error("no PNG signature");
  DecodedPng png;
  std::string stream;
  std::size_t at = 8;
  // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each. The condition also
  // keeps the subtraction in the length check from wrapping below zero.
  for (; at + 12 <= data.size();) {
    const std::uint32_t length = Be32(data, at);
    if (length > data.size() - at - 12) throw std::runtime_error("a chunk ends early");
    // The CRC covers type and data but not the length field, so both are cut out together. Offsets
    // into typed are therefore 4 higher than those into the chunk's data.
    const std::string typed = data.substr(at + 4, 4 + length);
    const auto crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typed.data()),
                           static_cast<uInt>(typed.size()));
    if (crc != Be32(data, at + 8 + length)) throw std::runtime_error("a chunk's CRC is wrong");
    const std::string type = typed.substr(0, 4);
    png.chunks.push_back(type);
    if (type == "IHDR") {
      if (length != 13) throw std::runtime_error("an IHDR chunk of the wrong length");
      png.width = static_cast<int>(Be32(typed, 4));
      png.height = static_cast<int>(Be32(typed, 8));
      // Bit depth 8, colour type 2 (RGB), then compression, filter method and interlacing all 0.
      // The explicit count is needed because the literal contains zero bytes.
      if (typed.compare(12, 5, "\x08\x02\x00\x00\x00", 5) != 0)
        throw std::runtime_error("not 8-bit RGB without interlacing");
    } else if (type == "tRNS") {
      if (length != 6) throw std::runtime_error("a tRNS chunk that is not one RGB colour");
      std::uint32_t colour = 0;
      for (int i = 0; i < 3; ++i) {
        // Each sample has 16 bits, high byte first: 00 FF 00 80 00 00 becomes 0xFF8000.
        if (typed[4 + i * 2] != '\0') throw std::runtime_error("a tRNS sample above 8 bits");
        colour = (colour << 8) | static_cast<unsigned char>(typed[4 + i * 2 + 1]);
      }
      png.transparent = colour;
    } else if (type == "IDAT") {
      // The chunks are joined before inflating, since one zlib stream may be split between them at
      // any byte.
      stream += typed.substr(4);
    }
    at += 12 + length;
  }
  if (at != data.size()) throw std::runtime_error("bytes after the last chunk");
  if (png.chunks.empty() || png.chunks.front() != "IHDR" || png.chunks.back() != "IEND")
    throw std::runtime_error("not IHDR first and IEND last");
  const std::vector<std::uint8_t> raw = png_detail::Inflate(stream);
  const std::size_t stride = static_cast<std::size_t>(png.width) * 3;
  // Each row has one filter byte before its pixels: 2 by 3 pixels need (6 + 1) * 3 = 21 bytes. A
  // width or height above the int range turns negative and is refused here, before anything is
  // sized by it.
  if (png.width <= 0 || png.height <= 0 ||
      raw.size() != (stride + 1) * static_cast<std::size_t>(png.height))
    throw std::runtime_error("the pixel data is not the picture's size");
  png.rgb.resize(stride * static_cast<std::size_t>(png.height));
  for (int y = 0; y < png.height; ++y) {
    const std::uint8_t* line = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
    std::uint8_t* row = png.rgb.data() + static_cast<std::size_t>(y) * stride;
    // The row above in its restored form, which is why rows must be decoded from the top down.
    const std::uint8_t* previous = y > 0 ? row - stride : nullptr;
    const std::uint8_t filter = line[0];
    if (filter > 4) throw std::runtime_error("an unknown row filter");
    png.filters.push_back(filter);
    for (std::size_t x = 0; x < stride; ++x) {
      // The neighbour is the same colour one pixel back, hence 3 bytes. Neighbours outside the
      // picture count as 0.
      const int left = x >= 3 ? row[x - 3] : 0;
      const int up = previous != nullptr ? previous[x] : 0;
      const int upLeft = previous != nullptr && x >= 3 ? previous[x - 3] : 0;
      int predictor = 0;
      if (filter == 1)
        predictor = left;
      else if (filter == 2)
        predictor = up;
      else if (filter == 3)
        predictor = (left + up) / 2;
      else if (filter == 4) {
        // Paeth: takes the neighbour closest to left + up - upLeft, with ties going to left, then
        // up. For 10, 20 and 12, p is 18, the distances are 8, 2 and 6, and up is chosen.
        const int p = left + up - upLeft, pa = std::abs(p - left), pb = std::abs(p - up),
                  pc = std::abs(p - upLeft);
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      // The sum is meant to wrap modulo 256: 200 + 100 gives 44.
      row[x] = static_cast<std::uint8_t>(line[1 + x] + predictor);
    }
  }
  return png;
}

}  // namespace testsupport
