/*
 * Checks that bitmaps are decoded correctly from memory and from named module resources, and when
 * a picture announces a change. Encode turns an Image description into the bytes of a bitmap, with
 * or without the file header, and the tests load those bytes and compare sizes and pixels with the
 * description. Malformed inputs are made by cutting or patching one valid encoding at known
 * offsets, and a failed load must leave the earlier image in place. The resource tests register
 * encoded bytes under a module handle, load them by name and unregister the module at the end.
 */
#include "classlib/Graphics.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace classlib;
using Bytes = std::vector<std::uint8_t>;

// Writes the low 16 bits with the low byte first, so 0x1234 becomes 34 12. The buffer must already
// reach past at + 1, as nothing here grows it.
void Put16(Bytes& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Low byte first again: 40 becomes 28 00 00 00 in hex. Needs four bytes from at onwards.
void Put32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A bitmap to encode: value(x, y), with y = 0 at the top, is a palette index for images of up
// to 8 bits and the raw pixel value (0xRRGGBB at 24 bits) otherwise.
struct Image {
  int width;
  int height;
  int bits;
  // Entries are 0xRRGGBB; written low byte first they become blue, green, red, zero, the order a
  // bitmap file uses. The number of entries also goes into the header.
  std::vector<std::uint32_t> palette;
  std::function<std::uint32_t(int, int)> value;
  // Changes the order of the stored rows and the sign of the height field, not what value means.
  bool top_down = false;
  // The value 3 makes Encode insert the masks; another value is just written to the header and
  // does not change how pixels are stored.
  std::uint32_t compression = 0;
  // Red, green and blue, in that order.
  std::array<std::uint32_t, 3> masks{};
};

// Offsets of the info header's fields in a file with its 14-byte file header.
constexpr std::size_t kWidthAt = 18, kHeightAt = 22, kPlanesAt = 26, kBitsAt = 28,
                      kCompressionAt = 30, kColoursUsedAt = 46, kOffBitsAt = 10, kHeaderSizeAt = 14;

// Lays out the optional file header, a 40-byte info header, optional masks, the palette and then
// the rows. Without the file header no pixel offset is stored, so a reader has to work it out from
// the sizes of the parts before the pixels.
Bytes Encode(const Image& image, bool file_header = true) {
  const std::size_t masks = image.compression == 3 ? 12 : 0;
  const std::size_t header = file_header ? 14 : 0;
  const std::size_t offset = header + 40 + masks + 4 * image.palette.size();
  // Rows are rounded up to a multiple of four bytes. At 4 bits, 300 pixels take 1200 bits: (1200 +
  // 31) / 32 = 38, times 4 gives 152 bytes, of which 150 hold pixels.
  const std::size_t row_bytes = (static_cast<std::size_t>(image.width) * image.bits + 31) / 32 * 4;
  // Starting from zeros matters twice: unset header fields and row padding are zero without being
  // written, and the 1-bit and 4-bit cases below OR their pixels into the bytes.
  Bytes out(offset + row_bytes * static_cast<std::size_t>(image.height), 0);
  if (file_header) {
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    Put32(out, 10, static_cast<std::uint32_t>(offset));
  }
  const std::size_t info = header;
  Put32(out, info, 40);
  Put32(out, info + 4, static_cast<std::uint32_t>(image.width));
  // A negative height marks rows stored from the top down; the cast keeps its two's complement
  // bits.
  Put32(out, info + 8, static_cast<std::uint32_t>(image.top_down ? -image.height : image.height));
  Put16(out, info + 12, 1);
  Put16(out, info + 14, static_cast<std::uint32_t>(image.bits));
  Put32(out, info + 16, image.compression);
  Put32(out, info + 32, static_cast<std::uint32_t>(image.palette.size()));
  for (std::size_t i = 0; i < masks / 4; ++i) Put32(out, info + 40 + 4 * i, image.masks[i]);
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    Put32(out, info + 40 + masks + 4 * i, image.palette[i]);
  }
  for (int r = 0; r < image.height; ++r) {
    // Rows normally run from the bottom up: in an image 30 high, stored row 0 holds y = 29.
    const int y = image.top_down ? r : image.height - 1 - r;
    std::uint8_t* row = out.data() + offset + static_cast<std::size_t>(r) * row_bytes;
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t v = image.value(x, y);
      const auto column = static_cast<std::size_t>(x);
      switch (image.bits) {
        case 1:
          // The leftmost pixel sits in the highest bit: x = 0 goes to bit 7 of byte 0 and x = 8 to
          // bit 7 of byte 1.
          row[column / 8] =
              static_cast<std::uint8_t>(row[column / 8] | (v & 1) << (7 - column % 8));
          break;
        case 4:
          // Two pixels share a byte, the even column in the high half and the odd one in the low
          // half.
          row[column / 2] =
              static_cast<std::uint8_t>(row[column / 2] | (column % 2 == 0 ? v << 4 : v & 0x0F));
          break;
        default:
          // Whole-byte depths store the low byte first, so 0x123456 at 24 bits becomes 56 34 12;
          // at 8 bits the loop writes the index once.
          for (std::size_t b = 0; b < static_cast<std::size_t>(image.bits / 8); ++b) {
            row[column * static_cast<std::size_t>(image.bits / 8) + b] =
                static_cast<std::uint8_t>(v >> (8 * b));
          }
      }
    }
  }
  return out;
}

std::vector<std::uint32_t> SixteenColours() {
  std::vector<std::uint32_t> palette;
  // Gives sixteen different colours, so a wrong index shows up as a wrong pixel. Entry 5 is
  // 0x500000 + 0xA0 + 5 = 0x5000A5.
  for (std::uint32_t i = 0; i < 16; ++i) palette.push_back(i * 0x100000 + (15 - i) * 0x10 + i);
  return palette;
}

// The splash label's shape: 300 x 30, 16 colours; index (x + 2y) mod 16.
Image SplashLabel() {
  return {300, 30, 4, SixteenColours(),
          [](int x, int y) { return static_cast<std::uint32_t>((x + 2 * y) % 16); }};
}

void Load(TBitmap& bitmap, const Bytes& bytes) { bitmap.LoadFromBytes(bytes.data(), bytes.size()); }

TEST(TBitmap, ReadsASixteenColourImageWithAndWithoutFileHeader) {
  const std::vector<std::uint32_t> palette = SixteenColours();
  for (const bool file_header : {true, false}) {
    SCOPED_TRACE(file_header ? "with file header" : "resource form");
    TBitmap bitmap;
    Load(bitmap, Encode(SplashLabel(), file_header));
    EXPECT_EQ(bitmap.Width(), 300);
    EXPECT_EQ(bitmap.Height(), 30);
    EXPECT_EQ(bitmap.BitsPerPixel(), 4);
    EXPECT_EQ(bitmap.PaletteSize(), 16);
    EXPECT_FALSE(bitmap.Empty());
    // The corners catch swapped or shifted rows: (0, 0) has index 0 and (0, 29) has 58 mod 16 =
    // 10, so an image read upside down would fail.
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {299, 0}, {0, 29}, {299, 29}, {150, 7}}) {
      EXPECT_EQ(bitmap.Pixel(x, y), palette[static_cast<std::size_t>((x + 2 * y) % 16)])
          << x << "," << y;
    }
  }
}

TEST(TBitmap, ReadsEveryUncompressedDepth) {
  auto checker = [](int x, int y) { return static_cast<std::uint32_t>((x + y) % 2); };
  const struct {
    const char* what;
    Image image;
    // Written out by hand as final colours, so decoding is checked too: at 16 bits a full 5-bit
    // channel such as 0x7C00 widens to 0xFF0000, and at 32 bits the top byte is dropped. Read as
    // 5-5-5, 0x07E0 would also have some red, so that case proves the masks are used.
    std::vector<std::pair<std::pair<int, int>, std::uint32_t>> expected;  // (x, y) -> colour
  } cases[] = {
      {"1 bit, 9 wide (padded rows)",
       {9, 3, 1, {0x000000, 0xFFFFFF}, checker},
       {{{0, 0}, 0x000000}, {{1, 0}, 0xFFFFFF}, {{8, 2}, 0x000000}, {{8, 1}, 0xFFFFFF}}},
      {"8 bits, top-down",
       {2,
        2,
        8,
        {0x112233, 0x445566, 0x778899, 0xAABBCC},
        [](int x, int y) { return static_cast<std::uint32_t>(x + 2 * y); },
        true},
       {{{0, 0}, 0x112233}, {{1, 0}, 0x445566}, {{0, 1}, 0x778899}, {{1, 1}, 0xAABBCC}}},
      {"8 bits, index past a short palette is black",
       {2, 1, 8, {0xABCDEF}, [](int x, int) { return std::uint32_t(x * 200); }},
       {{{0, 0}, 0xABCDEF}, {{1, 0}, 0x000000}}},
      {"24 bits",
       {3, 2, 24, {}, [](int x, int y) { return x == 0 && y == 0 ? 0x123456u : 0xFEDCBAu; }},
       {{{0, 0}, 0x123456}, {{2, 1}, 0xFEDCBA}}},
      {"32 bits",
       {1, 2, 32, {}, [](int, int y) { return y == 0 ? 0xFF00FF00u : 0x000000FFu; }},
       {{{0, 0}, 0x00FF00}, {{0, 1}, 0x0000FF}}},
      {"16 bits, 5-5-5",
       {2, 1, 16, {}, [](int x, int) { return x == 0 ? 0x7C00u : 0x001Fu; }},
       {{{0, 0}, 0xFF0000}, {{1, 0}, 0x0000FF}}},
      {"16 bits, 5-6-5 masks",
       {1, 1, 16, {}, [](int, int) { return 0x07E0u; }, false, 3, {0xF800, 0x07E0, 0x001F}},
       {{{0, 0}, 0x00FF00}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap bitmap;
    Load(bitmap, Encode(c.image));
    EXPECT_EQ(bitmap.Width(), c.image.width);
    EXPECT_EQ(bitmap.Height(), c.image.height);
    EXPECT_EQ(bitmap.BitsPerPixel(), c.image.bits);
    // The size is the number of entries stored, so the short palette reports 1 and not 256, and
    // the direct-colour images report 0.
    EXPECT_EQ(bitmap.PaletteSize(), static_cast<int>(c.image.palette.size()));
    for (const auto& [at, colour] : c.expected) {
      EXPECT_EQ(bitmap.Pixel(at.first, at.second), colour) << at.first << "," << at.second;
    }
  }
}

TEST(TBitmap, PixelOutsideTheImageThrows) {
  TBitmap bitmap;
  Load(bitmap, Encode(SplashLabel()));
  // Columns run from 0 to 299, so 300 is the first one outside.
  EXPECT_THROW(bitmap.Pixel(300, 0), std::out_of_range);
  EXPECT_THROW(bitmap.Pixel(0, -1), std::out_of_range);
  bitmap.Clear();
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(bitmap.PaletteSize(), 0);
  // After Clear even the first pixel is outside the image.
  EXPECT_THROW(bitmap.Pixel(0, 0), std::out_of_range);
}

TEST(TBitmap, RejectsTruncatedAndMalformedDataAndKeepsItsImage) {
  const Bytes good = Encode(SplashLabel());
  const Bytes resource = Encode(SplashLabel(), false);
  // Keeps the first size bytes; size must not exceed the length of the input.
  auto cut = [](const Bytes& bytes, std::size_t size) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  };
  // Patches one field in a copy of good. The offsets count the 14-byte file header, so they do not
  // fit the resource form.
  auto with32 = [&good](std::size_t at, std::uint32_t value) {
    Bytes bytes = good;
    Put32(bytes, at, value);
    return bytes;
  };
  auto with16 = [&good](std::size_t at, std::uint32_t value) {
    Bytes bytes = good;
    Put16(bytes, at, value);
    return bytes;
  };
  // Each entry breaks one thing. The cut at 14 + 40 + 10 ends two and a half entries into the
  // palette; 0x80000000 is the one negative height that has no positive counterpart in 32 bits;
  // the huge sizes would overflow careless size arithmetic; 17 colours exceed the 16 that 4 bits
  // can address.
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"one byte", cut(good, 1)},
      {"inside the file header", cut(good, 13)},
      {"inside the info header", cut(good, 30)},
      {"inside the palette", cut(good, 14 + 40 + 10)},
      {"one pixel byte short", cut(good, good.size() - 1)},
      {"resource one pixel byte short", cut(resource, resource.size() - 1)},
      {"resource inside its header", cut(resource, 39)},
      {"two planes", with16(kPlanesAt, 2)},
      {"7 bits per pixel", with16(kBitsAt, 7)},
      {"run-length compressed", with32(kCompressionAt, 2)},
      {"bit fields at 4 bits", with32(kCompressionAt, 3)},
      {"zero width", with32(kWidthAt, 0)},
      {"negative width", with32(kWidthAt, static_cast<std::uint32_t>(-5))},
      {"zero height", with32(kHeightAt, 0)},
      {"lowest height", with32(kHeightAt, 0x80000000u)},
      {"huge height", with32(kHeightAt, 0x7FFFFFFF)},
      {"huge width", with32(kWidthAt, 0x7FFFFFFF)},
      {"17 colours at 4 bits", with32(kColoursUsedAt, 17)},
      {"old OS/2 header", with32(kHeaderSizeAt, 12)},
      {"short header", with32(kHeaderSizeAt, 8)},
      {"header larger than the data", with32(kHeaderSizeAt, 0xFFFFFFF0u)},
      {"pixels past the end", with32(kOffBitsAt, static_cast<std::uint32_t>(good.size()))},
      {"pixel offset far past the end", with32(kOffBitsAt, 0xFFFFFFFFu)},
  };
  TBitmap bitmap;
  // Loaded once and not again between the cases, so one failing load that damaged the image would
  // show in the checks after it.
  Load(bitmap, good);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Load(bitmap, c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      // rfind with position 0 tests for a prefix, leaving the detail after it free. This check of
      // the text is why the case uses try and not EXPECT_THROW.
      EXPECT_EQ(std::string(e.what()).rfind("Bitmap image is not valid: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(bitmap.Width(), 300);
    EXPECT_EQ(bitmap.BitsPerPixel(), 4);
    // Pixel (3, 1) has index 3 + 2 * 1 = 5.
    EXPECT_EQ(bitmap.Pixel(3, 1), SixteenColours()[5]);
  }
  EXPECT_THROW(bitmap.LoadFromBytes(nullptr, 0), EInvalidGraphic);
}

TEST(TBitmap, LoadsTheBitmapResourceOfAModule) {
  static const Bytes resource = Encode(SplashLabel(), false);
  static const Bytes text = {'n', 'o', 't', ' ', 'a', ' ', 'b', 'i', 't', 'm', 'a', 'p'};
  const HINSTANCE module = HInstanceOf(&resource);
  RegisterResource(module, kRtBitmap, "INFO_LABEL", resource);
  // Holds the same valid bitmap bytes but under another resource type, so finding it by name alone
  // would be wrong.
  RegisterResource(module, kRtRcData, "ONLY_DATA", resource);
  RegisterResource(module, kRtBitmap, "BROKEN", text);

  TBitmap bitmap;
  // Registered in capitals and asked for in small letters: the lookup ignores case.
  bitmap.LoadFromResourceName(module, "info_label");
  EXPECT_EQ(bitmap.Width(), 300);
  EXPECT_EQ(bitmap.Height(), 30);

  for (const char* missing : {"NO_SUCH_BITMAP", "ONLY_DATA"}) {
    try {
      bitmap.LoadFromResourceName(module, missing);
      ADD_FAILURE() << missing << " was found";
    } catch (const EResNotFound& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Resource ") + missing + " not found");
    }
  }
  // The name exists, but under another module handle.
  EXPECT_THROW(bitmap.LoadFromResourceName(module + 1, "INFO_LABEL"), EResNotFound);
  // This resource is found and then fails to decode, so the error differs from that of a missing
  // one, and the image loaded earlier stays.
  EXPECT_THROW(bitmap.LoadFromResourceName(module, "BROKEN"), EInvalidGraphic);
  EXPECT_EQ(bitmap.Width(), 300);
  UnregisterResources(module);
}

TEST(TPicture, RaisesOnChangeOnlyWhenItLoadsAnImage) {
  static const Bytes resource = Encode(SplashLabel(), false);
  const HINSTANCE module = HInstanceOf(&resource);
  RegisterResource(module, kRtBitmap, "INFO_LABEL", resource);

  TPicture picture;
  int changes = 0;
  int width_seen = 0;
  // Reads the width inside the handler, because a check after the load could not tell whether the
  // event came before or after the image was replaced.
  picture.OnChange = [&](TObject* sender) {
    ++changes;
    EXPECT_EQ(sender, &picture);
    width_seen = picture.Width();
  };
  picture.LoadFromResourceName(module, "INFO_LABEL");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(width_seen, 300);  // the new image is in place when the event runs
  EXPECT_EQ(picture.Height(), 30);

  EXPECT_THROW(picture.LoadFromResourceName(module, "MISSING"), EResNotFound);
  // The failed load raised no event.
  EXPECT_EQ(changes, 1);
  UnregisterResources(module);
}

}  // namespace
