/*
 * Converts between Windows-1252 bytes, UTF-8 and UTF-16, and between bytes and hex digits.
 * AnsiToUtf8 accepts mixed input and keeps sequences that are already valid UTF-8, while
 * AnsiToUtf16 and Utf16ToAnsi map one byte to one unit and back without loss. These conversions
 * share one table for the bytes 0x80 to 0x9F, in which 0 marks an undefined byte that stands for
 * the control character of the same number.
 */
#include "qzhost/output/AnsiText.h"

#include <cstdint>

namespace qzhost {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 where the code page defines nothing.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Three bytes are enough because the values come from single bytes or from the 16-bit table.
// U+20AC, for example, becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The length of the valid UTF-8 sequence that starts at text[i], or 0.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  std::uint32_t cp = 0;
  // C0 and C1 are left out because they could begin nothing but overlong forms; likewise leads
  // above F4 would exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, so its bytes are then converted
  // one by one.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3Fu);
  }
  // Overlong forms, surrogates and values beyond U+10FFFF are not valid UTF-8.
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

std::string AnsiToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // UTF-8 is tried first: the pair C3 A9 is copied as it is, while a lone E9 falls through to
    // the code page and becomes C3 A9.
    if (const std::size_t length = Utf8SequenceAt(text, i); length != 0) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    std::uint32_t cp = c;
    // An undefined byte such as 0x81 keeps its own number and becomes U+0081.
    if (c < 0xA0 && kCp1252High[c - 0x80] != 0) cp = kCp1252High[c - 0x80];
    AppendUtf8(out, cp);
    ++i;
  }
  return out;
}

// Does not look for UTF-8, so the result has exactly one unit per input byte, which Utf16ToAnsi
// can reverse.
std::u16string AnsiToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    out += c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0 ? kCp1252High[c - 0x80]
                                                               : static_cast<char16_t>(c);
  }
  return out;
}

// Stops at the first unit that has no byte, a surrogate half included, and stores its index in bad
// when that is given; on success bad is left alone.
std::optional<std::string> Utf16ToAnsi(std::u16string_view text, std::size_t* bad) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // Below 0x80 and from 0xA0 to 0xFF the code page is Latin-1; 0x80 to 0x9F are either the
    // code page's own characters or, where it defines none, the C1 control of that number.
    bool mapped = u < 0x80 || (u >= 0xA0 && u <= 0xFF) || (u < 0xA0 && kCp1252High[u - 0x80] == 0);
    char byte = static_cast<char>(u);
    // Finds the byte by its table position: U+20AC sits at 0 and gives 0x80. The zero entries
    // cannot match here, since U+0000 was already mapped.
    for (std::size_t k = 0; !mapped && k < 32; ++k) {
      if (kCp1252High[k] == u) {
        mapped = true;
        byte = static_cast<char>(0x80 + k);
      }
    }
    if (!mapped) {
      if (bad != nullptr) *bad = i;
      return std::nullopt;
    }
    out += byte;
  }
  return out;
}

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0F];
  }
  return out;
}

// Takes digits of either case; an empty text gives empty bytes and true. On an odd length or a bad
// digit it returns false with bytes unchanged, because the result is built aside.
bool FromHex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
  }
  bytes = std::move(out);
  return true;
}

}  // namespace qzhost
