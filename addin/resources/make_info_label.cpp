// Draws the add-in's splash label, the "INFO_LABEL" bitmap, and writes it as a .bmp file:
// 300 x 30 pixels, 16 colours (4 bits per pixel, uncompressed BI_RGB) with a 16-entry palette.
// The picture is the text "QZ Expert 1.02" in a small pixel font on a dark background, with an
// accent bar below it. Run at build time: make_info_label OUTPUT.bmp
#include <iostream>
#include <string_view>

#include "PictureTool.h"

int main(int argc, char** argv) {
  using classlib::Bitmap16;
  if (argc != 2) {
    std::cerr << "usage: make_info_label OUTPUT.bmp\n";
    return 2;
  }
  Bitmap16 canvas(300, 30, Bitmap16::kNavy);
  constexpr std::string_view kLabel = "QZ Expert 1.02";
  constexpr int kScale = 2;
  constexpr int kLeft = 8;
  constexpr int kTop = 5;
  picturetool::DrawText(canvas, kLabel, kLeft + 1, kTop + 1, kScale, Bitmap16::kBlack);  // shadow
  const int width = picturetool::DrawText(canvas, kLabel, kLeft, kTop, kScale, Bitmap16::kWhite);
  canvas.FillRect(kLeft, kTop + 7 * kScale + 4, width - kScale, 2, Bitmap16::kYellow);  // accent
  return picturetool::WriteBmp(canvas, argv[1], "make_info_label") ? 0 : 1;
}
