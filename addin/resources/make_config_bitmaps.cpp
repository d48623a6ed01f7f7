// Draws the configuration dialog's pictures and writes each as a .bmp file (16 colours, 4 bits
// per pixel, uncompressed BI_RGB, a 16-entry palette) into one folder:
//
//   CONFIG_LOGO.bmp       80 x 70  the product logo: a yellow folder with "QZ" on it
//   CONFIG_OKGLYPH.bmp    36 x 18  a green tick; normal and disabled image side by side
//   CONFIG_UPGLYPH.bmp    32 x 16  a red up arrow; normal and disabled image
//   CONFIG_DOWNGLYPH.bmp  32 x 16  a red down arrow; normal and disabled image
//
// The glyphs' background is olive, the colour of their bottom-left pixel, which a button takes
// as transparent. A disabled image is the normal one's shape in grey with a white shadow.
// Run at build time: make_config_bitmaps OUTPUT_FOLDER
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "PictureTool.h"

namespace {

using classlib::Bitmap16;

// The product logo: a yellow folder with a dark outline, "QZ" in navy on it and a red stripe.
Bitmap16 DrawLogo() {
  Bitmap16 canvas(80, 70, Bitmap16::kSilver);
  // The folder's tab and body, with a drop shadow.
  canvas.FillRect(10, 14, 60, 48, Bitmap16::kGray);
  canvas.FillRect(6, 6, 26, 8, Bitmap16::kYellow);
  canvas.FrameRect(6, 6, 26, 9, Bitmap16::kBlack);
  canvas.FillRect(6, 12, 62, 48, Bitmap16::kYellow);
  canvas.FrameRect(6, 12, 62, 48, Bitmap16::kBlack);
  canvas.FillRect(7, 13, 60, 2, Bitmap16::kWhite);  // the light on the folder's edge
  // The splash label's letters, four times as large.
  canvas.DrawShape(picturetool::GlyphRows('Q'), 14, 20, 4, Bitmap16::kNavy);
  canvas.DrawShape(picturetool::GlyphRows('Z'), 40, 20, 4, Bitmap16::kNavy);
  canvas.FillRect(12, 51, 50, 3, Bitmap16::kRed);
  canvas.FillRect(12, 54, 50, 1, Bitmap16::kMaroon);
  return canvas;
}

// Two images of size x size side by side: the shape in colour (with a darker edge) and, on the
// right, the disabled image: the shape in grey with a white shadow one pixel down and right.
template <std::size_t N>
Bitmap16 DrawGlyph(const std::array<std::string_view, N>& shape, int size, int left, int top,
                   std::uint8_t colour, std::uint8_t edge) {
  Bitmap16 canvas(size * 2, size, Bitmap16::kOlive);
  canvas.DrawShape(shape, left, top, 1, colour);
  // The edge: ink cells whose right or lower neighbour is background.
  for (std::size_t row = 0; row < N; ++row) {
    for (std::size_t column = 0; column < shape[row].size(); ++column) {
      if (shape[row][column] != '#') continue;
      const bool right = column + 1 >= shape[row].size() || shape[row][column + 1] != '#';
      const bool below =
          row + 1 >= N || column >= shape[row + 1].size() || shape[row + 1][column] != '#';
      if (right || below) {
        canvas.Set(left + static_cast<int>(column), top + static_cast<int>(row), edge);
      }
    }
  }
  canvas.DrawDisabledShape(shape, size + left, top);
  return canvas;
}

Bitmap16 DrawTick() {
  constexpr std::array<std::string_view, 12> kTick = {
      "...........##", "..........###", ".........###.", "........###..",
      ".##....####..", "###...####...", ".###.####....", "..#######....",
      "...#####.....", "....###......", ".....#.......", ".............",
  };
  return DrawGlyph(kTick, 18, 2, 3, Bitmap16::kLime, Bitmap16::kGreen);
}

constexpr std::array<std::string_view, 12> kUpArrow = {
    ".....##.....", "....####....", "...######...", "..########..", ".##########.", "############",
    "....####....", "....####....", "....####....", "....####....", "....####....", "....####....",
};

Bitmap16 DrawUpArrow() { return DrawGlyph(kUpArrow, 16, 2, 2, Bitmap16::kRed, Bitmap16::kMaroon); }

Bitmap16 DrawDownArrow() {
  std::array<std::string_view, 12> down{};
  for (std::size_t row = 0; row < kUpArrow.size(); ++row) {
    down[row] = kUpArrow[kUpArrow.size() - 1 - row];
  }
  return DrawGlyph(down, 16, 2, 2, Bitmap16::kRed, Bitmap16::kMaroon);
}

bool Write(const std::string& folder, const std::string& name, const Bitmap16& canvas) {
  return picturetool::WriteBmp(canvas, folder + "/" + name, "make_config_bitmaps");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_config_bitmaps OUTPUT_FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  const bool written = Write(folder, "CONFIG_LOGO.bmp", DrawLogo()) &&
                       Write(folder, "CONFIG_OKGLYPH.bmp", DrawTick()) &&
                       Write(folder, "CONFIG_UPGLYPH.bmp", DrawUpArrow()) &&
                       Write(folder, "CONFIG_DOWNGLYPH.bmp", DrawDownArrow());
  return written ? EXIT_SUCCESS : EXIT_FAILURE;
}
