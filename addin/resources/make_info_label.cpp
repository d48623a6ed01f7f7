// Draws the add-in's splash label, the "INFO_LABEL" bitmap, and writes it as a .bmp file:
// 300 x 30 pixels, 16 colours (4 bits per pixel, uncompressed BI_RGB) with a 16-entry palette.
// The picture is the text "QZ Expert 1.02" in a small pixel font on a dark background, with an
// accent bar below it. Run at build time: make_info_label OUTPUT.bmp
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 30;
constexpr int kBitsPerPixel = 4;
constexpr int kRowBytes = ((kWidth * kBitsPerPixel + 31) / 32) * 4;  // rows are 4-byte aligned

// The 16 colours of the classic Windows palette, as 0xRRGGBB (a .bmp stores blue, green, red).
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
constexpr std::uint8_t kBackground = 4;  // navy
constexpr std::uint8_t kShadow = 0;      // black
constexpr std::uint8_t kText = 15;       // white
constexpr std::uint8_t kAccent = 11;     // yellow

// A 5 x 7 glyph, one text row per pixel row, '#' for ink.
struct Glyph {
  char character;
  std::array<std::string_view, 7> rows;
};

constexpr std::array<Glyph, 13> kFont = {{
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'p', {".....", ".....", "####.", "#...#", "####.", "#....", "#...."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'t', {".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
}};

const Glyph* FindGlyph(char c) {
  for (const Glyph& glyph : kFont) {
    if (glyph.character == c) return &glyph;
  }
  return nullptr;
}

// Pixels top row first, one palette index each.
class Canvas {
 public:
  Canvas() : pixels_(static_cast<std::size_t>(kWidth * kHeight), kBackground) {}

  void Set(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[Index(x, y)] = colour;
  }
  std::uint8_t Get(int x, int y) const { return pixels_[Index(x, y)]; }

  void FillRect(int left, int top, int width, int height, std::uint8_t colour) {
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) Set(x, y, colour);
    }
  }

  // Draws text with each font pixel as a scale x scale block; returns the width drawn.
  int DrawText(std::string_view text, int left, int top, int scale, std::uint8_t colour) {
    int x = left;
    for (char c : text) {
      const Glyph* glyph = FindGlyph(c);
      if (glyph == nullptr) continue;
      for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 5; ++column) {
          if (glyph->rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == '#') {
            FillRect(x + column * scale, top + row * scale, scale, scale, colour);
          }
        }
      }
      x += 6 * scale;
    }
    return x - left;
  }

 private:
  static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y * kWidth + x); }
  std::vector<std::uint8_t> pixels_;
};

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> EncodeBmp(const Canvas& canvas) {
  constexpr std::uint32_t kInfoSize = 40;
  constexpr std::uint32_t kPaletteBytes = 16 * 4;
  constexpr std::uint32_t kPixelOffset = 14 + kInfoSize + kPaletteBytes;
  constexpr std::uint32_t kImageSize = kRowBytes * kHeight;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutLittleEndian(out, kPixelOffset + kImageSize, 4);  // file size
  PutLittleEndian(out, 0, 4);                          // reserved
  PutLittleEndian(out, kPixelOffset, 4);
  PutLittleEndian(out, kInfoSize, 4);
  PutLittleEndian(out, kWidth, 4);
  PutLittleEndian(out, kHeight, 4);  // positive: rows stored bottom-up
  PutLittleEndian(out, 1, 2);        // planes
  PutLittleEndian(out, kBitsPerPixel, 2);
  PutLittleEndian(out, 0, 4);  // BI_RGB
  PutLittleEndian(out, kImageSize, 4);
  PutLittleEndian(out, 2835, 4);  // 72 dpi
  PutLittleEndian(out, 2835, 4);
  PutLittleEndian(out, 16, 4);  // colours used
  PutLittleEndian(out, 0, 4);   // all important
  for (std::uint32_t colour : kPalette) PutLittleEndian(out, colour, 4);
  for (int y = kHeight - 1; y >= 0; --y) {
    std::array<std::uint8_t, kRowBytes> row{};
    for (int x = 0; x < kWidth; ++x) {
      const auto index = static_cast<std::size_t>(x / 2);
      const std::uint8_t colour = canvas.Get(x, y);
      row[index] = static_cast<std::uint8_t>(row[index] | (x % 2 == 0 ? colour << 4 : colour));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_info_label OUTPUT.bmp\n";
    return 2;
  }
  Canvas canvas;
  constexpr std::string_view kLabel = "QZ Expert 1.02";
  constexpr int kScale = 2;
  constexpr int kLeft = 8;
  constexpr int kTop = 5;
  canvas.DrawText(kLabel, kLeft + 1, kTop + 1, kScale, kShadow);
  const int width = canvas.DrawText(kLabel, kLeft, kTop, kScale, kText);
  canvas.FillRect(kLeft, kTop + 7 * kScale + 4, width - kScale, 2, kAccent);

  const std::vector<std::uint8_t> bytes = EncodeBmp(canvas);
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::cerr << "make_info_label: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
