#include "classlib/Bitmap16.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "classlib/Graphics.h"

namespace {

using classlib::Bitmap16;
using classlib::TBitmap;

// An odd width leaves half a byte and padding at the end of each row: every pixel still reads
// back as its palette colour, in the right place.
TEST(Bitmap16, OddWidthPictureReadsBackPixelForPixel) {
  Bitmap16 canvas(5, 3, Bitmap16::kOlive);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) canvas.Set(x, y, static_cast<std::uint8_t>((x + 5 * y) % 16));
  }
  const std::vector<std::uint8_t> file = canvas.BmpFile(Bitmap16::kResolution72Dpi);
  ASSERT_EQ(file.size(), 14u + 40u + 64u + 3u * 4u);  // a 5-pixel row takes 3 bytes, padded to 4

  TBitmap bitmap;
  bitmap.LoadFromBytes(file.data(), file.size());
  ASSERT_EQ(bitmap.Width(), 5);
  ASSERT_EQ(bitmap.Height(), 3);
  EXPECT_EQ(bitmap.BitsPerPixel(), 4);
  EXPECT_EQ(bitmap.PaletteSize(), 16);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(bitmap.Pixel(x, y), Bitmap16::kPalette[static_cast<std::size_t>((x + 5 * y) % 16)])
          << x << "," << y;
    }
  }
}

// Shapes may run over the edge; the disabled look is grey on a white shadow down and right.
TEST(Bitmap16, ShapesClipAtTheEdgeAndTheDisabledLookIsGreyOverWhite) {
  constexpr std::array<std::string_view, 2> kShape = {"#.", "##"};
  Bitmap16 canvas(3, 3, Bitmap16::kOlive);
  canvas.DrawDisabledShape(kShape, 0, 0);
  canvas.DrawShape(kShape, 2, 2, 2, Bitmap16::kRed);  // only its top-left cell is inside
  canvas.Set(-1, 0, Bitmap16::kBlack);
  canvas.Set(3, 3, Bitmap16::kBlack);

  constexpr std::uint8_t o = Bitmap16::kOlive, g = Bitmap16::kGray, w = Bitmap16::kWhite,
                         r = Bitmap16::kRed;
  const std::array<std::array<std::uint8_t, 3>, 3> expected = {{
      {g, o, o},
      {g, g, o},
      {o, w, r},
  }};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(canvas.Get(x, y),
                expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
          << x << "," << y;
    }
  }
}

}  // namespace
