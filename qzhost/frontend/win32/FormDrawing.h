// FormDrawing: what the form windows' controls draw with: fonts made from the class library's
// font descriptions (owned through Font), device contexts owned for a scope (WindowDc,
// PaintDc), the class library's bitmaps drawn into a device context, the system's colours in
// the bitmaps' form.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "classlib/Graphics.h"

namespace qzhost::win32 {

struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
// A font of the process's own, deleted with the object.
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// The font name, height (negative: the characters' height in pixels) and fsBold, fsItalic,
// fsUnderline and fsStrikeOut of style describe.
Font MakeFont(const std::string& name, int height, unsigned style);

// The device context of a window's client area (GetDC), released with the object.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  ~WindowDc() { ReleaseDC(window_, dc_); }
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// The painting of a window that WM_PAINT asks for (BeginPaint), ended with the object.
class PaintDc {
 public:
  explicit PaintDc(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  ~PaintDc() { EndPaint(window_, &paint_); }
  HDC get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// 0x00BBGGRR of a system colour as the bitmaps' 0x00RRGGBB.
std::uint32_t SystemRgb(int index);

// Draws the part of bitmap from column srcX, srcWidth wide, into dst (stretched when sizes
// differ). With transparent, the colour of the part's bottom-left pixel shows background; with
// greyed, the other pixels are drawn in light greys of their brightness.
void DrawBitmap(HDC dc, const classlib::TBitmap& bitmap, int srcX, int srcWidth, RECT dst,
                bool transparent, std::uint32_t background, bool greyed = false);

}  // namespace qzhost::win32
