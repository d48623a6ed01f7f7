// The PNG writer: its files, read back with zlib, hold the very pixels given, for flat and
// shaded pictures, odd sizes and a transparent colour; and they are never bigger than zlib's
// best compression of the unfiltered rows.
#include "PngEncoding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PngDecoding.h"

namespace {

using qzhost::win32::EncodePng;

struct Picture {
  const char* name;
  int width, height;
  std::function<std::uint32_t(int x, int y)> pixel;  // 0xRRGGBB
  enum { Any, Unfiltered, Filtered } rows;           // what the encoder is expected to pick
};

std::vector<std::uint8_t> Rgb(const Picture& p) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const std::uint32_t c = p.pixel(x, y);
      rgb.push_back(static_cast<std::uint8_t>(c >> 16));
      rgb.push_back(static_cast<std::uint8_t>(c >> 8));
      rgb.push_back(static_cast<std::uint8_t>(c));
    }
  return rgb;
}

// Bytes that look random (a linear congruential generator's high bits).
std::uint32_t Noise(int x, int y) {
  std::uint32_t s = static_cast<std::uint32_t>(y * 7919 + x) * 2654435761u + 12345u;
  s = s * 1103515245u + 12345u;
  return s >> 8;
}

// A window: a grey face, a frame, a blue caption and rows of "text" strokes.
std::uint32_t Window(int x, int y) {
  if (x == 0 || y == 0 || x == 96 || y == 60) return 0x404040;
  if (y < 12) return x % 9 < 5 && y > 3 && y < 9 ? 0xFFFFFF : 0x000080;
  if (y % 10 > 6 && x > 4 && x < 80 && (x * 3 + y) % 7 < 3) return 0x000000;
  return 0xC0C0C0;
}

// The top half shaded from left to right (each row best filtered Sub), the bottom half a row
// of noise that brightens a step a row (best filtered Up).
std::uint32_t Shadings(int x, int y) {
  if (y < 24)
    return static_cast<std::uint32_t>(((17 + 3 * x) << 16) | ((40 + y) << 8) | (200 - 2 * x));
  std::uint32_t c = 0;
  for (int shift : {16, 8, 0})
    c |= (((Noise(x, 0) >> shift) + static_cast<std::uint32_t>(y)) & 0xFFu) << shift;
  return c;
}

const Picture kPictures[] = {
    {"a window", 97, 61, Window, Picture::Unfiltered},
    {"shadings", 64, 48, Shadings, Picture::Filtered},
    {"noise", 33, 17, Noise, Picture::Any},
    {"one pixel", 1, 1, [](int, int) { return 0xA1B2C3u; }, Picture::Any},
    {"a column of noise", 1, 40, Noise, Picture::Any},
};

std::string Unfiltered(const Picture& p, const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint8_t> rows;
  const std::size_t stride = static_cast<std::size_t>(p.width) * 3;
  for (int y = 0; y < p.height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), rgb.begin() + static_cast<std::ptrdiff_t>(y * stride),
                rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, rows.data(),
                      static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION),
            Z_OK);
  out.resize(size);
  return out;
}

TEST(PngEncoding, ReadsBackAsThePixelsGiven) {
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.name);
    const std::vector<std::uint8_t> rgb = Rgb(p);
    const std::string file = EncodePng(p.width, p.height, rgb);
    const testsupport::DecodedPng png = testsupport::DecodePng(file);
    EXPECT_EQ(png.width, p.width);
    EXPECT_EQ(png.height, p.height);
    EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_FALSE(png.transparent.has_value());
    EXPECT_TRUE(png.rgb == rgb) << "the pixels read back differ";
    const auto rowsFiltered = [&](std::uint8_t type) {
      return std::count(png.filters.begin(), png.filters.end(), type);
    };
    if (p.rows == Picture::Unfiltered) {
      EXPECT_EQ(rowsFiltered(0), p.height)
          << "rows filtered, though unfiltered they compress better";
    } else if (p.rows == Picture::Filtered) {
      // Both filters that predict from a neighbour, so that both have been read back above.
      EXPECT_NE(rowsFiltered(1), 0) << "no row filtered Sub";
      EXPECT_NE(rowsFiltered(2), 0) << "no row filtered Up";
    }
    // The signature, IHDR, IDAT's and IEND's length, type and CRC: 57 bytes beside the stream.
    EXPECT_LE(file.size(), 57 + Unfiltered(p, rgb).size());
    EXPECT_EQ(EncodePng(p.width, p.height, rgb), file) << "the same picture gave other bytes";
  }
}

TEST(PngEncoding, MarksTheTransparentColour) {
  const Picture& window = kPictures[0];
  const std::vector<std::uint8_t> rgb = Rgb(window);
  for (const std::uint32_t colour : {0x123456u, 0x000000u, 0xFFFFFFu}) {
    SCOPED_TRACE(colour);
    const std::string file = EncodePng(window.width, window.height, rgb, colour);
    const testsupport::DecodedPng png = testsupport::DecodePng(file);
    EXPECT_EQ(png.chunks, (std::vector<std::string>{"IHDR", "tRNS", "IDAT", "IEND"}));
    EXPECT_EQ(png.transparent, std::optional<std::uint32_t>(colour));
    EXPECT_TRUE(png.rgb == rgb) << "the pixels read back differ";
  }
}

}  // namespace
