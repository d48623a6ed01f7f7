// AnsiText: the IDE's 8-bit texts as JSON strings (which must be UTF-8).
//
// A text that is valid UTF-8 (plain ASCII included, and file names on this platform) passes
// unchanged. Any byte that is not part of a valid UTF-8 sequence is read as a character of
// the Windows-1252 code page, the IDE's ANSI code page, and written as that character in
// UTF-8; the five bytes that code page leaves undefined become the control characters
// U+0081, U+008D, U+008F, U+0090 and U+009D. So ASCII and UTF-8 texts round-trip exactly and
// ANSI texts read as their characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qzhost {

std::string AnsiToUtf8(std::string_view text);

// The IDE's 8-bit texts and UTF-16, by the Windows-1252 code page alone (no guess at UTF-8),
// so that every 8-bit text goes there and back unchanged: the five bytes the code page leaves
// undefined map to U+0081, U+008D, U+008F, U+0090 and U+009D, as Windows maps them.
std::u16string AnsiToUtf16(std::string_view text);
// The 8-bit text of a UTF-16 text; empty when a character has no byte in the code page (a
// lone surrogate included), and then *bad, when given, is the index of the first such unit.
std::optional<std::string> Utf16ToAnsi(std::u16string_view text, std::size_t* bad = nullptr);

// Lower-case hex digits of every byte ("" for none).
std::string ToHex(std::string_view bytes);
// The bytes of an even number of hex digits (either case); false for anything else.
bool FromHex(std::string_view hex, std::string& bytes);

}  // namespace qzhost
