// What the programs that draw the add-in's committed pictures share: the 5 x 7 pixel font of
// the splash label (whose letters the logo uses too), and writing a picture to its .bmp file.
// Header-only; each generator is one .cpp file next to it.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Bitmap16.h"

namespace picturetool {

using classlib::Bitmap16;

// A 5 x 7 glyph, one text row per pixel row, '#' for ink.
struct Glyph {
  char character;
  std::array<std::string_view, 7> rows;
};

inline constexpr std::array<Glyph, 13> kFont = {{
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

// The glyph of a character, or null when the font has none.
inline const Glyph* FindGlyph(char c) {
  for (const Glyph& glyph : kFont) {
    if (glyph.character == c) return &glyph;
  }
  return nullptr;
}

// The rows of a character that the font must have; throws std::logic_error otherwise.
inline const std::array<std::string_view, 7>& GlyphRows(char c) {
  const Glyph* glyph = FindGlyph(c);
  if (glyph == nullptr) throw std::logic_error(std::string("no glyph for '") + c + "'");
  return glyph->rows;
}

// Draws text with each font pixel as a scale x scale block, one blank column between letters,
// skipping characters the font does not have; returns the width drawn.
inline int DrawText(Bitmap16& canvas, std::string_view text, int left, int top, int scale,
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

// Writes the picture as a .bmp file of 72 dpi. When it cannot, says so on the standard error
// in the tool's name and returns false.
inline bool WriteBmp(const Bitmap16& picture, const std::string& path, std::string_view tool) {
  const std::vector<std::uint8_t> bytes = picture.BmpFile(Bitmap16::kResolution72Dpi);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::cerr << tool << ": cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace picturetool
