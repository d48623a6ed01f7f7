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
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The 16 colours of the classic Windows palette, as 0xRRGGBB (a .bmp stores blue, green, red).
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kMaroon = 1;
constexpr std::uint8_t kGreen = 2;
constexpr std::uint8_t kOlive = 3;
constexpr std::uint8_t kNavy = 4;
constexpr std::uint8_t kSilver = 7;
constexpr std::uint8_t kGray = 8;
constexpr std::uint8_t kRed = 9;
constexpr std::uint8_t kLime = 10;
constexpr std::uint8_t kYellow = 11;
constexpr std::uint8_t kWhite = 15;

// Pixels top row first, one palette index each.
class Canvas {
 public:
  Canvas(int width, int height, std::uint8_t background)
      : width_(width),
        height_(height),
        pixels_(static_cast<std::size_t>(width * height), background) {}

  int Width() const { return width_; }
  int Height() const { return height_; }

  void Set(int x, int y, std::uint8_t colour) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) pixels_[Index(x, y)] = colour;
  }
  std::uint8_t Get(int x, int y) const { return pixels_[Index(x, y)]; }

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

  // Draws a shape given as text rows ('#' for ink) with each cell a scale x scale block.
  template <std::size_t N>
  void DrawShape(const std::array<std::string_view, N>& rows, int left, int top, int scale,
                 std::uint8_t colour) {
    for (std::size_t row = 0; row < N; ++row) {
      for (std::size_t column = 0; column < rows[row].size(); ++column) {
        if (rows[row][column] != '#') continue;
        FillRect(left + static_cast<int>(column) * scale, top + static_cast<int>(row) * scale,
                 scale, scale, colour);
      }
    }
  }

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y * width_ + x); }
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> EncodeBmp(const Canvas& canvas) {
  const auto width = static_cast<std::uint32_t>(canvas.Width());
  const auto height = static_cast<std::uint32_t>(canvas.Height());
  const std::uint32_t rowBytes = ((width * 4 + 31) / 32) * 4;  // rows are 4-byte aligned
  constexpr std::uint32_t kInfoSize = 40;
  constexpr std::uint32_t kPaletteBytes = 16 * 4;
  constexpr std::uint32_t kPixelOffset = 14 + kInfoSize + kPaletteBytes;
  const std::uint32_t imageSize = rowBytes * height;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutLittleEndian(out, kPixelOffset + imageSize, 4);  // file size
  PutLittleEndian(out, 0, 4);                         // reserved
  PutLittleEndian(out, kPixelOffset, 4);
  PutLittleEndian(out, kInfoSize, 4);
  PutLittleEndian(out, width, 4);
  PutLittleEndian(out, height, 4);  // positive: rows stored bottom-up
  PutLittleEndian(out, 1, 2);       // planes
  PutLittleEndian(out, 4, 2);       // bits per pixel
  PutLittleEndian(out, 0, 4);       // BI_RGB
  PutLittleEndian(out, imageSize, 4);
  PutLittleEndian(out, 2835, 4);  // 72 dpi
  PutLittleEndian(out, 2835, 4);
  PutLittleEndian(out, 16, 4);  // colours used
  PutLittleEndian(out, 0, 4);   // all important
  for (std::uint32_t colour : kPalette) PutLittleEndian(out, colour, 4);
  for (int y = canvas.Height() - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int x = 0; x < canvas.Width(); ++x) {
      const auto index = static_cast<std::size_t>(x / 2);
      const std::uint8_t colour = canvas.Get(x, y);
      row[index] = static_cast<std::uint8_t>(row[index] | (x % 2 == 0 ? colour << 4 : colour));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// The product logo: a yellow folder with a dark outline, "QZ" in navy on it and a red stripe.
Canvas DrawLogo() {
  Canvas canvas(80, 70, kSilver);
  // The folder's tab and body, with a drop shadow.
  canvas.FillRect(10, 14, 60, 48, kGray);
  canvas.FillRect(6, 6, 26, 8, kYellow);
  canvas.FrameRect(6, 6, 26, 9, kBlack);
  canvas.FillRect(6, 12, 62, 48, kYellow);
  canvas.FrameRect(6, 12, 62, 48, kBlack);
  canvas.FillRect(7, 13, 60, 2, kWhite);  // the light on the folder's edge
  constexpr std::array<std::string_view, 7> kQ = {
      ".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#",
  };
  constexpr std::array<std::string_view, 7> kZ = {
      "#####", "....#", "...#.", "..#..", ".#...", "#....", "#####",
  };
  canvas.DrawShape(kQ, 14, 20, 4, kNavy);
  canvas.DrawShape(kZ, 40, 20, 4, kNavy);
  canvas.FillRect(12, 51, 50, 3, kRed);
  canvas.FillRect(12, 54, 50, 1, kMaroon);
  return canvas;
}

// Two images of size x size side by side: the shape in colour (with a darker edge) and, on the
// right, the disabled image: the shape in grey with a white shadow one pixel down and right.
template <std::size_t N>
Canvas DrawGlyph(const std::array<std::string_view, N>& shape, int size, int left, int top,
                 std::uint8_t colour, std::uint8_t edge) {
  Canvas canvas(size * 2, size, kOlive);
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
  canvas.DrawShape(shape, size + left + 1, top + 1, 1, kWhite);
  canvas.DrawShape(shape, size + left, top, 1, kGray);
  return canvas;
}

Canvas DrawTick() {
  constexpr std::array<std::string_view, 12> kTick = {
      "...........##", "..........###", ".........###.", "........###..",
      ".##....####..", "###...####...", ".###.####....", "..#######....",
      "...#####.....", "....###......", ".....#.......", ".............",
  };
  return DrawGlyph(kTick, 18, 2, 3, kLime, kGreen);
}

constexpr std::array<std::string_view, 12> kUpArrow = {
    ".....##.....", "....####....", "...######...", "..########..", ".##########.", "############",
    "....####....", "....####....", "....####....", "....####....", "....####....", "....####....",
};

Canvas DrawUpArrow() { return DrawGlyph(kUpArrow, 16, 2, 2, kRed, kMaroon); }

Canvas DrawDownArrow() {
  std::array<std::string_view, 12> down{};
  for (std::size_t row = 0; row < kUpArrow.size(); ++row) {
    down[row] = kUpArrow[kUpArrow.size() - 1 - row];
  }
  return DrawGlyph(down, 16, 2, 2, kRed, kMaroon);
}

bool Write(const std::string& folder, const std::string& name, const Canvas& canvas) {
  const std::vector<std::uint8_t> bytes = EncodeBmp(canvas);
  const std::string path = folder + "/" + name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::cerr << "make_config_bitmaps: cannot write " << path << "\n";
    return false;
  }
  return true;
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
