#include "FormDrawing.h"

#include <cstddef>
#include <vector>

#include "classlib/StdCtrls.h"

namespace qzhost::win32 {

Font MakeFont(const std::string& name, int height, unsigned style) {
  return Font(CreateFontA(height, 0, 0, 0, (style & classlib::fsBold) != 0 ? FW_BOLD : FW_NORMAL,
                          (style & classlib::fsItalic) != 0, (style & classlib::fsUnderline) != 0,
                          (style & classlib::fsStrikeOut) != 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          name.c_str()));
}

std::uint32_t SystemRgb(int index) {
  const COLORREF c = GetSysColor(index);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

void DrawBitmap(HDC dc, const classlib::TBitmap& bitmap, int srcX, int srcWidth, RECT dst,
                bool transparent, std::uint32_t background, bool greyed) {
  const int height = bitmap.Height();
  if (bitmap.Empty() || srcWidth <= 0) return;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(srcWidth) * height);
  const std::uint32_t clear = bitmap.Pixel(srcX, height - 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < srcWidth; ++x) {
      std::uint32_t p = bitmap.Pixel(srcX + x, y);
      if (transparent && p == clear) {
        p = background;
      } else if (greyed) {
        const std::uint32_t grey =
            (((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10 / 2 + 96;
        p = (grey << 16) | (grey << 8) | grey;
      }
      pixels[static_cast<std::size_t>(y) * srcWidth + x] = p;
    }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = srcWidth;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(dc, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, 0, 0, srcWidth,
                height, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace qzhost::win32
