#include "Screenshot.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "PngEncoding.h"
#include "os/FileWrite.h"

namespace qzhost::win32 {

namespace {

// RAII for the GDI objects of one capture.
struct ScreenDc {
  HDC dc = GetDC(nullptr);
  ~ScreenDc() {
    if (dc != nullptr) ReleaseDC(nullptr, dc);
  }
};
struct MemoryDc {
  HDC dc;
  explicit MemoryDc(HDC like) : dc(CreateCompatibleDC(like)) {}
  ~MemoryDc() {
    if (dc != nullptr) DeleteDC(dc);
  }
};
struct Bitmap {
  HBITMAP bitmap;
  Bitmap(HDC like, int width, int height) : bitmap(CreateCompatibleBitmap(like, width, height)) {}
  ~Bitmap() {
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
};

template <class T>
void Put(std::string& out, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);  // little-endian, as BMP wants
  out.append(bytes, sizeof value);
}

// A path ending in ".png" (any case).
bool IsPngPath(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return end == ".png";
}

// A BMP file of the 24-bit bottom-up rows.
std::string BmpFile(int width, int height, const std::vector<std::uint8_t>& pixels);

// Whether the pixel at x, y of the picture taken (screen coordinates) lies in a window.
bool InWindows(const std::vector<RECT>& windows, int x, int y) {
  const POINT point{x, y};
  for (const RECT& w : windows)
    if (PtInRect(&w, point)) return true;
  return false;
}

// Fills the pixels of the picture taken (24-bit bottom-up rows of stride bytes) that lie in none
// of the windows with a colour that none of the windows' pixels has, and returns it as 0xRRGGBB;
// nothing when every pixel lies in a window.
std::optional<std::uint32_t> FillBehind(const std::vector<RECT>& windows, const RECT& taken,
                                        int stride, std::vector<std::uint8_t>& pixels) {
  const int width = taken.right - taken.left;
  const int height = taken.bottom - taken.top;
  auto at = [&](int x, int y) {  // y from the top
    return pixels.data() + static_cast<std::size_t>(height - 1 - y) * stride + x * 3u;
  };
  std::vector<bool> used(std::size_t{1} << 24);
  bool behind = false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (!InWindows(windows, taken.left + x, taken.top + y)) {
        behind = true;
        continue;
      }
      const std::uint8_t* p = at(x, y);
      used[(std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]] = true;
    }
  if (!behind) return std::nullopt;
  // White, else the nearest colour below it that is free: where a viewer ignores the PNG's
  // transparency, the desktop looks like a blank page.
  std::uint32_t colour = 0xFFFFFF;
  while (used[colour]) colour = (colour - 1) & 0xFFFFFF;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (!InWindows(windows, taken.left + x, taken.top + y)) {
        std::uint8_t* p = at(x, y);
        p[0] = static_cast<std::uint8_t>(colour);
        p[1] = static_cast<std::uint8_t>(colour >> 8);
        p[2] = static_cast<std::uint8_t>(colour >> 16);
      }
  return colour;
}

}  // namespace

RECT SaveScreenWindows(const std::vector<RECT>& windows, const std::string& path) {
  RECT around{};
  for (const RECT& w : windows) UnionRect(&around, &around, &w);
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT taken;
  if (!IntersectRect(&taken, &around, &screen))
    throw std::runtime_error("nothing of it is on the screen");
  const int width = taken.right - taken.left;
  const int height = taken.bottom - taken.top;

  ScreenDc screenDc;
  MemoryDc memory(screenDc.dc);
  Bitmap bitmap(screenDc.dc, width, height);
  if (screenDc.dc == nullptr || memory.dc == nullptr || bitmap.bitmap == nullptr)
    throw std::runtime_error("cannot make a bitmap of " + std::to_string(width) + " x " +
                             std::to_string(height));
  const HGDIOBJ old = SelectObject(memory.dc, bitmap.bitmap);
  const BOOL copied = BitBlt(memory.dc, 0, 0, width, height, screenDc.dc, taken.left, taken.top,
                             SRCCOPY | CAPTUREBLT);
  SelectObject(memory.dc, old);
  if (!copied) throw std::runtime_error("cannot copy the screen");

  // 24 bits per pixel, bottom-up, rows padded to four bytes.
  const int stride = (width * 3 + 3) & ~3;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  if (GetDIBits(memory.dc, bitmap.bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                DIB_RGB_COLORS) != height)
    throw std::runtime_error("cannot read the bitmap's pixels");
  const std::optional<std::uint32_t> background = FillBehind(windows, taken, stride, pixels);

  std::string file;
  if (IsPngPath(path)) {
    // The rows top first, as red, green, blue.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = height - 1; y >= 0; --y) {
      const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        rgb.push_back(row[x * 3 + 2]);
        rgb.push_back(row[x * 3 + 1]);
        rgb.push_back(row[x * 3]);
      }
    }
    file = EncodePng(width, height, rgb, background);
  } else {
    file = BmpFile(width, height, pixels);
  }
  if (const auto failure = os::WriteFileAtomically(path, file))
    throw std::runtime_error("cannot write " + path + ": " + failure->error.message);
  return taken;
}

namespace {
std::string BmpFile(int width, int height, const std::vector<std::uint8_t>& pixels) {
  std::string file;
  const std::uint32_t offset = 14 + 40;
  Put<std::uint16_t>(file, 0x4D42);  // "BM"
  Put<std::uint32_t>(file, offset + static_cast<std::uint32_t>(pixels.size()));
  Put<std::uint32_t>(file, 0);
  Put<std::uint32_t>(file, offset);
  Put<std::uint32_t>(file, 40);
  Put<std::int32_t>(file, width);
  Put<std::int32_t>(file, height);
  Put<std::uint16_t>(file, 1);
  Put<std::uint16_t>(file, 24);
  Put<std::uint32_t>(file, BI_RGB);
  Put<std::uint32_t>(file, static_cast<std::uint32_t>(pixels.size()));
  Put<std::int32_t>(file, 2835);  // 72 dpi
  Put<std::int32_t>(file, 2835);
  Put<std::uint32_t>(file, 0);
  Put<std::uint32_t>(file, 0);
  file.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  return file;
}
}  // namespace

}  // namespace qzhost::win32
