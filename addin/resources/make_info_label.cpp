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

#include "classlib/Bitmap16.h"

namespace {

using classlib::Bitmap16;

constexpr int kWidth = 300;
constexpr int kHeight = 30;
constexpr std::uint8_t kBackground = Bitmap16::kNavy;
constexpr std::uint8_t kShadow = Bitmap16::kBlack;
constexpr std::uint8_t kText = Bitmap16::kWhite;
constexpr std::uint8_t kAccent = Bitmap16::kYellow;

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

// Draws text with each font pixel as a scale x scale block; returns the width drawn.
int DrawText(Bitmap16& canvas, std::string_view text, int left, int top, int scale,
             std::uint8_t colour) {
  int x = left;
  for (char c : text) {
    const Glyph* glyph = FindGlyph(c);
    if (glyph == nullptr) continue;
    canvas.DrawShape(glyph->rows, x, top, scale, colour);
    x += 6 * scale;
  }
  return x - left;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_info_label OUTPUT.bmp\n";
    return 2;
  }
  Bitmap16 canvas(kWidth, kHeight, kBackground);
  constexpr std::string_view kLabel = "QZ Expert 1.02";
  constexpr int kScale = 2;
  constexpr int kLeft = 8;
  constexpr int kTop = 5;
  DrawText(canvas, kLabel, kLeft + 1, kTop + 1, kScale, kShadow);
  const int width = DrawText(canvas, kLabel, kLeft, kTop, kScale, kText);
  canvas.FillRect(kLeft, kTop + 7 * kScale + 4, width - kScale, 2, kAccent);

  const std::vector<std::uint8_t> bytes = canvas.BmpFile(Bitmap16::kResolution72Dpi);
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
