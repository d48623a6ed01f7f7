// TBitmap's reader of device-independent bitmaps, and TPicture.
//
// The reader checks every offset against the buffer before it reads there, builds the new
// image aside and takes it over only when the whole image has been read.
#include "classlib/Graphics.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace classlib {

namespace {

// Decodes uncompressed bitmaps from memory or a module's resources and answers pixel queries as
// 0xRRGGBB. LoadFromBytes validates the headers, then stores palette, masks and raw rows in one
// fixed order, bottom row first. Pixel converts on demand from that store, so both must agree on
// row size and row order. Malformed data leaves through Invalid as EInvalidGraphic. TPicture wraps
// a bitmap and reports a successful load through OnChange.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr std::uint32_t kCoreHeaderSize = 12;  // BITMAPCOREHEADER, the old OS/2 layout
constexpr std::uint32_t kRgb = 0;              // BI_RGB: uncompressed
constexpr std::uint32_t kBitFields = 3;        // BI_BITFIELDS: uncompressed, with colour masks

[[noreturn]] void Invalid(const std::string& why) {
  throw EInvalidGraphic("Bitmap image is not valid: " + why);
}

// Little-endian reads that refuse to go past the end of the buffer.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t size() const { return size_; }
  const std::uint8_t* at(std::size_t offset) const { return data_ + offset; }

  // The reads below and at() do no checking of their own, so a range must be covered here or by an
  // equal test first. Comparing count with size_ - offset avoids the sum offset + count, which
  // could wrap.
  void Need(std::size_t offset, std::size_t count, const char* what) const {
    if (offset > size_ || count > size_ - offset) {
      Invalid(std::string("truncated ") + what + " (needs " + std::to_string(offset) + " + " +
              std::to_string(count) + " bytes, has " + std::to_string(size_) + ")");
    }
  }
  std::uint16_t U16(std::size_t offset) const {
    return static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  std::uint32_t U32(std::size_t offset) const {
    return static_cast<std::uint32_t>(data_[offset]) |
           (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
  }
  std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// The 8-bit value of the colour component that mask selects in pixel.
std::uint32_t Component(std::uint32_t pixel, std::uint32_t mask) {
  // An empty mask has no lowest bit: countr_zero would give 32, too large a shift, and top below
  // would be 0 as a divisor.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const std::uint64_t value = (pixel & mask) >> shift;
  // Wider components lose their low bits: 10 bits holding 1023 become 1023 >> 2 = 255.
  if (bits >= 8) return static_cast<std::uint32_t>(value >> (bits - 8));
  const std::uint64_t top = (std::uint64_t{1} << bits) - 1;
  // Scales to 0..255 with rounding, so the largest value becomes 255. For mask 0x7C00, value 16
  // gives (16 * 255 + 15) / 31 = 132.
  return static_cast<std::uint32_t>((value * 255 + top / 2) / top);
}

}  // namespace

void TBitmap::LoadFromBytes(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size == 0) Invalid("no data");
  const Bytes bytes(data, size);

  // A .bmp file starts with "BM" and a 14-byte header that says where the pixels are; a
  // bitmap resource starts directly with the info header, whose size (40 or more) is never
  // "BM".
  std::size_t info = 0;
  std::optional<std::size_t> pixel_offset;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    bytes.Need(0, kFileHeaderSize, "file header");
    pixel_offset = bytes.U32(10);
    info = kFileHeaderSize;
  }

  // The header's first field is its own size, so four bytes are checked first and the full header
  // once that size is known.
  bytes.Need(info, 4, "info header");
  const std::uint32_t header_size = bytes.U32(info);
  if (header_size == kCoreHeaderSize) Invalid("the OS/2 bitmap header is not supported");
  if (header_size < kInfoHeaderSize) Invalid("unknown header size " + std::to_string(header_size));
  bytes.Need(info, header_size, "info header");

  const std::int32_t width = bytes.I32(info + 4);
  const std::int32_t raw_height = bytes.I32(info + 8);
  const std::uint16_t planes = bytes.U16(info + 12);
  const std::uint16_t bits = bytes.U16(info + 14);
  const std::uint32_t compression = bytes.U32(info + 16);
  const std::uint32_t colours_used = bytes.U32(info + 32);

  if (width <= 0) Invalid("width " + std::to_string(width));
  // INT32_MIN is refused because its negation below does not fit in 32 bits.
  if (raw_height == 0 || raw_height == INT32_MIN) Invalid("height " + std::to_string(raw_height));
  if (planes != 1) Invalid(std::to_string(planes) + " planes");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    Invalid(std::to_string(bits) + " bits per pixel");
  }
  const bool bit_fields = compression == kBitFields && (bits == 16 || bits == 32);
  if (compression != kRgb && !bit_fields) {
    Invalid("compression " + std::to_string(compression) + " at " + std::to_string(bits) +
            " bits per pixel is not supported");
  }
  const bool top_down = raw_height < 0;
  const std::int32_t height = top_down ? -raw_height : raw_height;

  // Colour masks: in the later header versions inside the header, after a 40-byte header
  // directly behind it; without BI_BITFIELDS the fixed 5-5-5 or 8-8-8 layout.
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bits == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
  }
  std::size_t table = info + header_size;
  if (bit_fields) {
    const std::size_t at = info + kInfoHeaderSize;
    bytes.Need(at, 12, "colour masks");
    for (int i = 0; i < 3; ++i) masks[i] = bytes.U32(at + 4 * static_cast<std::size_t>(i));
    // Masks behind a 40-byte header push the colour table back: in a .bmp file they start at 14 +
    // 40 = 54 and the table at 66. For a longer header the table stays directly behind the header.
    if (header_size == kInfoHeaderSize) table += 12;
    if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0) Invalid("empty colour masks");
  }

  // The colour table: every index of an indexed image, or as many as biClrUsed says; a
  // 16-, 24- or 32-bit image may carry one that only advises, which is skipped.
  const std::uint64_t max_colours = bits <= 8 ? (std::uint64_t{1} << bits) : 0;
  std::uint64_t table_entries = colours_used;
  if (bits <= 8) {
    if (table_entries == 0) table_entries = max_colours;
    if (table_entries > max_colours) {
      Invalid(std::to_string(colours_used) + " colours at " + std::to_string(bits) +
              " bits per pixel");
    }
  }
  // Bounds the count by the buffer before it is multiplied by 4, which could overflow a 32-bit
  // size_t, and before memory is reserved for the palette.
  if (table_entries > size / 4) Invalid("truncated colour table");
  const std::size_t table_bytes = static_cast<std::size_t>(table_entries) * 4;
  bytes.Need(table, table_bytes, "colour table");
  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    palette.reserve(static_cast<std::size_t>(table_entries));
    for (std::size_t i = 0; i < table_entries; ++i) {
      palette.push_back(bytes.U32(table + 4 * i) & 0xFFFFFF);  // RGBQUAD: B, G, R, unused
    }
  }

  // The file header's offset wins, as a file may leave a gap before the pixels; a resource has no
  // such field, so its pixels follow the table.
  const std::size_t pixels_at = pixel_offset.value_or(table + table_bytes);
  // Rows are padded to a multiple of four bytes: 10 pixels at 24 bits are 240 bits, and (240 + 31)
  // / 32 * 4 gives 32 bytes. The product is formed in 64 bits because width * bits can exceed 32.
  const std::size_t row_bytes =
      static_cast<std::size_t>((static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4);
  const auto rows = static_cast<std::size_t>(height);
  // Divides instead of multiplying rows by row_bytes, which could overflow. row_bytes is at least
  // 4, since width is positive, and the first test keeps the subtraction from wrapping.
  if (pixels_at > size || rows > (size - pixels_at) / row_bytes) {
    Invalid("truncated pixel data (needs " + std::to_string(row_bytes) + " bytes for each of " +
            std::to_string(rows) + " rows at offset " + std::to_string(pixels_at) + ", has " +
            std::to_string(size) + ")");
  }
  std::vector<std::uint8_t> pixels(row_bytes * rows);
  for (std::size_t r = 0; r < rows; ++r) {
    // Top-down images are flipped here, so Pixel needs to know one order only: of three rows, r =
    // 0 takes source row 2, the bottom line.
    const std::size_t source = top_down ? rows - 1 - r : r;  // stored bottom-up
    const std::uint8_t* from = bytes.at(pixels_at + source * row_bytes);
    std::copy(from, from + row_bytes, pixels.begin() + static_cast<std::ptrdiff_t>(r * row_bytes));
  }

  // Checks and allocations are done by now; only moves and plain assignments remain, so the
  // members change together.
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bits;
  palette_ = std::move(palette);
  pixels_ = std::move(pixels);
  for (int i = 0; i < 3; ++i) masks_[i] = masks[i];
}

// Counts y from the top. A cleared bitmap has width and height 0, so any coordinate throws.
std::uint32_t TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") outside a " + std::to_string(width_) + " x " +
                            std::to_string(height_) + " bitmap");
  }
  // Must remain the same formula as in LoadFromBytes, or rows would be looked up at the wrong
  // place.
  const std::size_t row_bytes =
      static_cast<std::size_t>((static_cast<std::uint64_t>(width_) * bitsPerPixel_ + 31) / 32 * 4);
  const std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(height_ - 1 - y) * row_bytes;
  const auto column = static_cast<std::size_t>(x);
  auto indexed = [this](std::size_t index) -> std::uint32_t {
    // A palette may hold fewer colours than the bit depth allows, so an index beyond it reads as
    // black.
    return index < palette_.size() ? palette_[index] : 0;
  };
  switch (bitsPerPixel_) {
    case 1:
      // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 and shifts by 5.
      return indexed((row[column / 8] >> (7 - column % 8)) & 1);
    case 4:
      // Even columns use the high half of the byte: x = 3 reads the low half of byte 1.
      return indexed(column % 2 == 0 ? row[column / 2] >> 4 : row[column / 2] & 0x0F);
    case 8:
      return indexed(row[column]);
    case 24: {
      const std::uint8_t* p = row + column * 3;
      return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
    // Left for 16 and 32 bits, the depths whose colours are picked out by masks. With the 5-5-5
    // masks, 0x7FFF becomes 0xFFFFFF.
    default: {
      const std::uint8_t* p = row + column * static_cast<std::size_t>(bitsPerPixel_ / 8);
      std::uint32_t value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1])
                                                                   << 8;
      if (bitsPerPixel_ == 32) {
        value |= static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
      }
      return Component(value, masks_[0]) << 16 | Component(value, masks_[1]) << 8 |
             Component(value, masks_[2]);
    }
  }
}

void TBitmap::LoadFromResourceName(HINSTANCE module, const std::string& name) {
  const auto data = FindResourceData(module, kRtBitmap, name);
  // A missing resource raises EResNotFound, whereas one that exists but cannot be decoded raises
  // EInvalidGraphic from LoadFromBytes.
  if (!data) throw EResNotFound("Resource " + name + " not found");
  LoadFromBytes(data->data(), data->size());
}

void TBitmap::Clear() {
  width_ = 0;
  height_ = 0;
  bitsPerPixel_ = 0;
  palette_.clear();
  pixels_.clear();
  for (std::uint32_t& mask : masks_) mask = 0;
}

void TPicture::LoadFromResourceName(HINSTANCE module, const std::string& name) {
  bitmap_.LoadFromResourceName(module, name);
  // Reached only after a successful load; if loading throws, no change is reported.
  if (OnChange) OnChange(this);
}

}  // namespace classlib
