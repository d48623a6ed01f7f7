// IDE texts into JSON strings: UTF-8 passes, other bytes are read as Windows-1252.
#include <gtest/gtest.h>

#include "qzhost/output/AnsiText.h"

namespace qzhost {
namespace {

TEST(AnsiTextTest, KeepsUtf8AndReadsOtherBytesAsWindows1252) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                    // UTF-8 é stays
      {"caf\xE9", "caf\xC3\xA9"},                        // ANSI é becomes UTF-8 é
      {"\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"},            // € and Ÿ
      {"\x81\x8D", "\xC2\x81\xC2\x8D"},                  // undefined: C1 controls
      {"\xC3", "\xC3\x83"},                              // a lead byte without its tail
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                  // an overlong form is no UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // nor is a surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},          // a four-byte sequence stays
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiToUtf8(c.in), c.out) << c.in;
}

TEST(AnsiTextTest, EveryByteGoesToUtf16AndBackAndOtherCharactersAreRefused) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::u16string wide = AnsiToUtf16(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0x80], u'\u20AC');
  EXPECT_EQ(wide[0x81], u'\u0081') << "undefined in the code page";
  EXPECT_EQ(wide[0x9F], u'\u0178');
  EXPECT_EQ(wide[0xE9], u'\u00E9');
  EXPECT_EQ(Utf16ToAnsi(wide), all);

  for (const std::u16string bad : {u"ab\u0080", u"ab\u4E2D", u"ab\xD83D\xDE00", u"ab\xDC00"}) {
    std::size_t at = 99;
    EXPECT_EQ(Utf16ToAnsi(bad, &at), std::nullopt);
    EXPECT_EQ(at, 2u);
  }
}

TEST(AnsiTextTest, HexRoundTripsAndRejectsBadDigits) {
  const std::string bytes("\x00\xff\x10", 3);
  EXPECT_EQ(ToHex(bytes), "00ff10");
  std::string back;
  ASSERT_TRUE(FromHex("00FF10", back));
  EXPECT_EQ(back, bytes);
  for (const char* bad : {"0", "0g", "0x10", "1 2"}) {
    std::string untouched = "keep";
    EXPECT_FALSE(FromHex(bad, untouched)) << bad;
    EXPECT_EQ(untouched, "keep");
  }
  ASSERT_TRUE(FromHex("", back));
  EXPECT_EQ(back, "");
}

}  // namespace
}  // namespace qzhost
