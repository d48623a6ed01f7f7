// Sixteen-colour pictures drawn in code: a canvas of indexes into the classic 16-colour
// palette, a few ways to paint on it, and the bytes of the .bmp file that holds it (4 bits per
// pixel, uncompressed BI_RGB, the 16-entry palette, rows bottom-up and 4-byte aligned).
//
// The class library draws its standard button glyphs with it; the build tools that draw the
// add-in's committed pictures use it too. So it is header-only and uses nothing else of the
// class library: a tool needs the include folder, not the shared library. A Bitmap16 owns its
// pixels and borrows nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace classlib {

class Bitmap16 {
 public:
  // The classic palette as 0x00RRGGBB, and the index of each of its colours.
  static constexpr std::array<std::uint32_t, 16> kPalette = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
  };
  static constexpr std::uint8_t kBlack = 0;
  static constexpr std::uint8_t kMaroon = 1;
  static constexpr std::uint8_t kGreen = 2;
  static constexpr std::uint8_t kOlive = 3;
  static constexpr std::uint8_t kNavy = 4;
  static constexpr std::uint8_t kPurple = 5;
  static constexpr std::uint8_t kTeal = 6;
  static constexpr std::uint8_t kSilver = 7;
  static constexpr std::uint8_t kGray = 8;
  static constexpr std::uint8_t kRed = 9;
  static constexpr std::uint8_t kLime = 10;
  static constexpr std::uint8_t kYellow = 11;
  static constexpr std::uint8_t kBlue = 12;
  static constexpr std::uint8_t kFuchsia = 13;
  static constexpr std::uint8_t kAqua = 14;
  static constexpr std::uint8_t kWhite = 15;

  // Resolutions for the file header, in pixels per metre.
  static constexpr std::uint32_t kResolutionUnset = 0;
  static constexpr std::uint32_t kResolution72Dpi = 2835;

  // A width x height picture filled with one colour (sizes below zero count as zero).
  Bitmap16(int width, int height, std::uint8_t background)
      : width_(width < 0 ? 0 : width),
        height_(height < 0 ? 0 : height),
        pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), background) {}

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Paints one pixel (x from the left, y from the top); a pixel outside the picture is
  // ignored, so shapes may run over the edge.
  void Set(int x, int y, std::uint8_t colour) {
    if (Inside(x, y)) pixels_[Index(x, y)] = static_cast<std::uint8_t>(colour & 0x0F);
  }
  // The colour index of a pixel; the background of a pixel outside the picture is black (0).
  std::uint8_t Get(int x, int y) const { return Inside(x, y) ? pixels_[Index(x, y)] : 0; }

  void FillRect(int left, int top, int width, int height, std::uint8_t colour) {
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) Set(x, y, colour);
    }
  }
  // An outline one pixel wide.
  void FrameRect(int left, int top, int width, int height, std::uint8_t colour) {
    FillRect(left, top, width, 1, colour);
    FillRect(left, top + height - 1, width, 1, colour);
    FillRect(left, top, 1, height, colour);
    FillRect(left + width - 1, top, 1, height, colour);
  }

  // Paints a shape given as text rows, one character a cell: '.' is left as it is, any other
  // character is ink. Each cell is a scale x scale block.
  template <std::size_t N>
  void DrawShape(const std::array<std::string_view, N>& rows, int left, int top, int scale,
                 std::uint8_t colour) {
    for (std::size_t row = 0; row < N; ++row) {
      for (std::size_t column = 0; column < rows[row].size(); ++column) {
        if (rows[row][column] == '.') continue;
        FillRect(left + static_cast<int>(column) * scale, top + static_cast<int>(row) * scale,
                 scale, scale, colour);
      }
    }
  }
  // The disabled look of a shape, as a button shows it: the shape in grey over a white copy of
  // it one pixel down and to the right.
  template <std::size_t N>
  void DrawDisabledShape(const std::array<std::string_view, N>& rows, int left, int top) {
    DrawShape(rows, left + 1, top + 1, 1, kWhite);
    DrawShape(rows, left, top, 1, kGray);
  }

  // The whole .bmp file, its 14-byte file header included.
  std::vector<std::uint8_t> BmpFile(std::uint32_t pixels_per_metre) const {
    const auto width = static_cast<std::uint32_t>(width_);
    const auto height = static_cast<std::uint32_t>(height_);
    const std::uint32_t row_bytes = ((width * 4 + 31) / 32) * 4;
    constexpr std::uint32_t kInfoSize = 40;  // BITMAPINFOHEADER
    constexpr auto kPixelOffset = static_cast<std::uint32_t>(14 + kInfoSize + 4 * kPalette.size());
    const std::uint32_t image_size = row_bytes * height;
    std::vector<std::uint8_t> out;
    out.reserve(kPixelOffset + image_size);
    out.push_back('B');
    out.push_back('M');
    PutLittleEndian(out, kPixelOffset + image_size, 4);  // file size
    PutLittleEndian(out, 0, 4);                          // reserved
    PutLittleEndian(out, kPixelOffset, 4);
    PutLittleEndian(out, kInfoSize, 4);
    PutLittleEndian(out, width, 4);
    PutLittleEndian(out, height, 4);  // positive: rows stored bottom-up
    PutLittleEndian(out, 1, 2);       // planes
    PutLittleEndian(out, 4, 2);       // bits per pixel
    PutLittleEndian(out, 0, 4);       // BI_RGB
    PutLittleEndian(out, image_size, 4);
    PutLittleEndian(out, pixels_per_metre, 4);
    PutLittleEndian(out, pixels_per_metre, 4);
    PutLittleEndian(out, static_cast<std::uint32_t>(kPalette.size()), 4);  // colours used
    PutLittleEndian(out, 0, 4);                                            // all important
    // 0x00RRGGBB stored little-endian is the file's blue, green, red, 0.
    for (std::uint32_t colour : kPalette) PutLittleEndian(out, colour, 4);
    for (int y = height_ - 1; y >= 0; --y) {
      const std::size_t row_start = out.size();
      out.resize(row_start + row_bytes, 0);
      for (int x = 0; x < width_; ++x) {
        std::uint8_t& pair = out[row_start + static_cast<std::size_t>(x / 2)];
        const std::uint8_t colour = pixels_[Index(x, y)];
        pair = static_cast<std::uint8_t>(pair | (x % 2 == 0 ? colour << 4 : colour));
      }
    }
    return out;
  }

 private:
  static void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  bool Inside(int x, int y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace classlib
