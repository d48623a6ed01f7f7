// Bitmaps and pictures.
#pragma once

#include "classlib/Api.h"

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Classes.h"
#include "classlib/Resources.h"

namespace classlib {

// A device-independent bitmap held in memory, as read from a .bmp file or a bitmap resource.
class CLASSLIB_API TBitmap : public TObject {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bits per pixel of the stored image: 1, 4, 8, 16, 24 or 32; 0 when empty.
  int BitsPerPixel() const { return bitsPerPixel_; }
  // The number of palette colours (16 for a 4-bit image); 0 for images without a palette.
  int PaletteSize() const { return static_cast<int>(palette_.size()); }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // The colour of the pixel in column x and row y (row 0 at the top) as 0x00RRGGBB. Throws
  // std::out_of_range outside the image. An index past the palette gives black.
  std::uint32_t Pixel(int x, int y) const;

  // Reads a bitmap resource of a module (the bytes of a .bmp file without its 14-byte file
  // header, or with it). Throws EResNotFound when the module has no such bitmap, EInvalidGraphic
  // when its bytes are not a bitmap this class can read.
  void LoadFromResourceName(HINSTANCE module, const std::string& name);
  // Reads the bytes of a .bmp file (with its file header) or of a bitmap resource (without):
  // a BITMAPINFOHEADER (or a later, larger version of it), uncompressed (BI_RGB) or, at 16 and
  // 32 bits, with colour masks (BI_BITFIELDS). Throws EInvalidGraphic for anything else, for
  // truncated data and for data that is not a bitmap; the bitmap is then left as it was.
  void LoadFromBytes(const std::uint8_t* data, std::size_t size);
  void Clear();

 private:
  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 0;
  std::vector<std::uint32_t> palette_;  // 0x00RRGGBB
  std::vector<std::uint8_t> pixels_;    // rows as stored, bottom-up, 4-byte aligned
  std::uint32_t masks_[3] = {0, 0, 0};  // red, green, blue bits of a 16- or 32-bit pixel
};

class CLASSLIB_API TPicture : public TObject {
 public:
  TBitmap& Bitmap() { return bitmap_; }
  const TBitmap& Bitmap() const { return bitmap_; }
  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }
  // Called after the picture changes (an image sizes itself to it).
  TNotifyEvent OnChange;
  void LoadFromResourceName(HINSTANCE module, const std::string& name);

 private:
  TBitmap bitmap_;
};

class CLASSLIB_API EResNotFound : public Exception {
 public:
  using Exception::Exception;
};
class CLASSLIB_API EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace classlib
