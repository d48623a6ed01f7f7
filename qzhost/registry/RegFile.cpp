/*
 * Reads and writes registry files in the 8-bit REGEDIT4 form and the UTF-16 form. Parse decodes
 * the whole file to UTF-16, splits it into lines and builds a Document of keys and values whose
 * texts are Windows-1252, throwing SyntaxError with a line number on bad input. Write builds 8-bit
 * text and, for the Unicode form, converts it as a whole at the end. FromFileForm and ToFileForm
 * mirror each other in handling terminating NULs and character width, so a change to one needs the
 * same change in the other.
 */
#include "qzhost/registry/RegFile.h"

#include <cstdint>
#include <optional>

#include "qzhost/output/AnsiText.h"

namespace qzhost::regfile {

namespace {

constexpr std::string_view kRegedit4Header = "REGEDIT4";
constexpr std::string_view kUnicodeHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
// The other roots of a Windows registry, which this host does not keep.
constexpr std::string_view kOtherRoots[] = {
    "HKEY_CLASSES_ROOT",   "HKEY_LOCAL_MACHINE",    "HKEY_USERS",
    "HKEY_CURRENT_CONFIG", "HKEY_PERFORMANCE_DATA", "HKEY_DYN_DATA"};
// Hex lines are continued so that none is longer than this, its "\" included.
constexpr std::size_t kHexLineWidth = 80;

// Multi-string data changes width between the file and the stored form as other texts do, but all
// its NULs are kept.
constexpr auto kMultiSz = static_cast<os::RegType>(7);

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view TrimLeft(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::u16string_view TrimRight(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string_view Trim(std::u16string_view text) { return TrimRight(TrimLeft(text)); }

// Changes ASCII letters only, so accented letters in the comparisons below must match exactly.
char16_t UpperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

bool EqualsNoCase(std::u16string_view text, std::string_view ascii) {
  if (text.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (UpperAscii(text[i]) != UpperAscii(static_cast<char16_t>(ascii[i]))) return false;
  return true;
}

bool StartsWithNoCase(std::u16string_view text, std::string_view ascii) {
  return text.size() >= ascii.size() && EqualsNoCase(text.substr(0, ascii.size()), ascii);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// One to eight hex digits as a number; empty for anything else.
std::optional<std::uint32_t> HexNumber(std::u16string_view digits) {
  // Eight digits fill 32 bits; a ninth would push the first one out of the value.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char16_t c : digits) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    // "1F" goes from 0 to 1 and then to 1 * 16 + 15 = 31.
    value = value << 4 | static_cast<std::uint32_t>(d);
  }
  return value;
}

// A character for a message: itself when printable ASCII, else U+XXXX.
std::string Shown(char16_t c) {
  // The lower bound excludes the space, which is therefore shown as U+0020 and stays visible in a
  // message.
  if (c > 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "U+";
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(c >> shift) & 0xF];
  return text;
}

std::u16string Utf16FromLittleEndian(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  // A last odd byte is dropped, so callers that care check the length themselves. The bytes 41 00
  // give U+0041.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  return text;
}

std::string LittleEndianFromUtf16(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

std::size_t CountLines(std::u16string_view text) {
  std::size_t lines = 1;
  for (char16_t c : text)
    if (c == u'\n') ++lines;
  return lines;
}

// The file's text as UTF-16, whatever its form: an 8-bit file byte by byte through the ANSI
// code page, which loses nothing.
std::u16string DecodeFile(std::string_view bytes) {
  const auto starts = [&](std::string_view prefix) { return bytes.starts_with(prefix); };
  // The byte-order marks are tested before the 8-bit fallback, which accepts any bytes and would
  // otherwise read these files as odd characters.
  if (starts("\xFF\xFE")) {
    bytes.remove_prefix(2);
    std::u16string text = Utf16FromLittleEndian(bytes);
    // Checked after decoding, so that the lines before the cut can be counted for the message.
    if (bytes.size() % 2 != 0)
      throw SyntaxError(static_cast<int>(CountLines(text)),
                        "the UTF-16 file ends in the middle of a character: it is truncated");
    return text;
  }
  if (starts("\xFE\xFF"))
    throw SyntaxError(1, "a UTF-16 big-endian file: registry files are UTF-16 little-endian");
  if (starts("\xEF\xBB\xBF"))
    throw SyntaxError(1,
                      "a UTF-8 file: registry files are 8-bit ANSI text (REGEDIT4) or "
                      "UTF-16LE with a byte-order mark");
  // A non-zero byte followed by zero is how an ASCII character looks in UTF-16LE, and no 8-bit
  // header starts that way.
  if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0')
    throw SyntaxError(1, "UTF-16 text without a byte-order mark (FF FE)");
  return AnsiToUtf16(bytes);
}

// Goes through the lines once, with next_ as the cursor that Run and HexBytes both advance through
// NextLine. The lines are views into the text given to the constructor, so that text must outlive
// the parser.
class Parser {
 public:
  explicit Parser(std::u16string_view text) {
    // The line break that ends the last line starts no line of its own.
    if (text.ends_with(u'\n')) text.remove_suffix(1);
    // The <= makes empty text yield one empty line, so Run can always read a header line and
    // reports it missing instead of reading past the list.
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t end = text.find(u'\n', start);
      if (end == std::u16string_view::npos) end = text.size();
      std::u16string_view line = text.substr(start, end - start);
      // Accepts CR LF as well as bare LF line ends.
      if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
      lines_.push_back(line);
      start = end + 1;
    }
  }

  Document Run() {
    Document document;
    // The header has to be on the very first line; blank lines or comments before it are not
    // skipped.
    const std::u16string_view header = Trim(NextLine());
    if (EqualsNoCase(header, kRegedit4Header)) {
      document.form = Form::kRegedit4;
    } else if (EqualsNoCase(header, kUnicodeHeader)) {
      document.form = Form::kUnicode;
    } else {
      Fail("no header: a registry file begins with the line REGEDIT4 or " +
           std::string(kUnicodeHeader));
    }
    // Kept for FromFileForm, which needs to know whether hex text data holds one or two bytes per
    // character.
    form_ = document.form;
    while (next_ < lines_.size()) {
      const std::u16string_view line = Trim(NextLine());
      // A comment is recognised at the start of a line only; a ; after a value is reported as
      // trailing text or bad data.
      if (line.empty() || line.front() == u';') continue;
      if (line.front() == u'[') {
        // A key that appears twice gives two entries, in file order, and later value lines belong
        // to the latest one.
        document.keys.push_back(KeyLine(line));
      } else if (line.front() == u'"' || line.front() == u'@') {
        if (document.keys.empty()) Fail("a value line before the first key line");
        if (document.keys.back().remove)
          Fail("a value line under a deleted key ([-...]), which has no values");
        document.keys.back().values.push_back(ValueLine(line));
      } else {
        Fail("expected a key line [KEY], a value line \"NAME\"=... or @=..., or a comment ;...");
      }
    }
    return document;
  }

 private:
  // The caller must check that a line is left. The number starts at 1 and moves along with
  // continued hex lines, so an error is reported on the line actually being read.
  std::u16string_view NextLine() {
    lineNumber_ = static_cast<int>(next_) + 1;
    return lines_[next_++];
  }

  [[noreturn]] void Fail(const std::string& reason) const {
    throw SyntaxError(lineNumber_, reason);
  }

  // Converts file text to the stored code page or fails; what names the place for the message.
  std::string Ansi(std::u16string_view text, const char* what) const {
    std::size_t bad = 0;
    std::optional<std::string> ansi = Utf16ToAnsi(text, &bad);
    if (!ansi)
      Fail(std::string("the character ") + Shown(text[bad]) + " in " + what +
           " has no byte in the ANSI code page (Windows-1252), so this host cannot store it");
    return std::move(*ansi);
  }

  Key KeyLine(std::u16string_view line) {
    // Searches from the end, so a key name may itself contain a ]: [HKEY_CURRENT_USER\a]b] gives
    // the key a]b.
    const std::size_t close = line.rfind(u']');
    if (close == std::u16string_view::npos) Fail("a key line without its closing ]");
    if (close + 1 != line.size()) Fail("text after the ] of a key line");
    // Drops both brackets: with close at index 5, four characters starting at index 1 remain.
    std::u16string_view path = line.substr(1, close - 1);
    Key key;
    key.line = lineNumber_;
    if (!path.empty() && path.front() == u'-') {
      key.remove = true;
      path.remove_prefix(1);
    }
    const std::size_t slash = path.find(u'\\');
    // Without a backslash, slash is npos and the whole path is taken as the root.
    const std::u16string_view root = path.substr(0, slash);
    if (!EqualsNoCase(root, kRoot)) {
      for (std::string_view other : kOtherRoots)
        if (EqualsNoCase(root, other))
          Fail("the key is under " + std::string(other) +
               ": only keys under HKEY_CURRENT_USER can be imported, since this host keeps "
               "only the current user's registry");
      Fail("the key path does not begin with HKEY_CURRENT_USER");
    }
    // The root alone is a valid key with an empty path, which Write turns back into the bare root;
    // deleting it is refused.
    if (slash == std::u16string_view::npos) {
      if (key.remove) Fail("HKEY_CURRENT_USER itself cannot be deleted");
      return key;
    }
    // The stored path leaves out the root. A leading, trailing or doubled backslash would mean a
    // key with no name, so each is rejected.
    const std::u16string_view below = path.substr(slash + 1);
    if (below.empty() || below.front() == u'\\' || below.back() == u'\\' ||
        below.find(u"\\\\") != std::u16string_view::npos)
      Fail("an empty key name in the key path");
    key.path = Ansi(below, "the key path");
    return key;
  }

  // A quoted text at the start of rest, its escapes undone; rest is left after the closing
  // quote. Besides \\ and \", \r and \n stand for CR and LF: Wine's registry editor writes
  // line breaks so, and a file that escapes every backslash cannot mean anything else by them.
  std::u16string Quoted(std::u16string_view& rest, const char* what) const {
    std::u16string text;
    // Starts at 1 because rest[0] is the opening quote, which the callers have already seen.
    for (std::size_t i = 1; i < rest.size(); ++i) {
      const char16_t c = rest[i];
      if (c == u'"') {
        // The caller's view moves only once the closing quote is found, and then stands just
        // behind it.
        rest.remove_prefix(i + 1);
        return text;
      }
      if (c == u'\\') {
        // A backslash as the last character has nothing to escape, so the text ends up reported as
        // unterminated.
        if (i + 1 == rest.size()) break;
        const char16_t escaped = rest[++i];
        if (escaped == u'r') {
          text += u'\r';
        } else if (escaped == u'n') {
          text += u'\n';
        } else if (escaped == u'\\' || escaped == u'"') {
          text += escaped;
        } else {
          Fail(std::string("the escape \\ before ") + Shown(escaped) + " in " + what +
               ": only \\\\, \\\", \\r and \\n are escapes");
        }
        continue;
      }
      text += c;
    }
    Fail(std::string("unterminated quote: ") + what + " has no closing \"");
  }

  void ExpectEnd(std::u16string_view rest, const char* after) const {
    if (!TrimLeft(rest).empty()) Fail(std::string("text after ") + after);
  }

  Value ValueLine(std::u16string_view rest) {
    Value value;
    // Taken before the data is read, since continued hex data moves lineNumber_ on.
    value.line = lineNumber_;
    if (rest.front() == u'@') {
      // The default value is stored with an empty name, so @= and ""= give the same result.
      rest.remove_prefix(1);
    } else {
      value.name = Ansi(Quoted(rest, "the value name"), "the value name");
    }
    rest = TrimLeft(rest);
    if (rest.empty() || rest.front() != u'=') Fail("expected = after the value name");
    rest = TrimLeft(rest.substr(1));
    if (rest.empty()) Fail("no data after =");

    if (rest.front() == u'-') {
      ExpectEnd(rest.substr(1), "the - that deletes a value");
      value.remove = true;
    } else if (rest.front() == u'"') {
      value.type = os::RegType::Sz;
      value.data = Ansi(Quoted(rest, "the text"), "the text");
      ExpectEnd(rest, "the closing quote of the text");
    } else if (StartsWithNoCase(rest, "dword:")) {
      // Skips the six characters of "dword:". Blanks after the digits are allowed but not before
      // them, as HexNumber refuses a blank.
      const std::u16string_view digits = TrimRight(rest.substr(6));
      const std::optional<std::uint32_t> number = HexNumber(digits);
      if (!number) Fail("a dword needs one to eight hex digits after dword:");
      value.type = os::RegType::Dword;
      value.data = os::DwordData(*number);
    } else if (StartsWithNoCase(rest, "hex")) {
      rest.remove_prefix(3);
      // Plain hex: means binary; a number in parentheses replaces it, so hex(2): sets type 2 and
      // any number of up to eight digits is accepted.
      value.type = os::RegType::Binary;
      if (!rest.empty() && rest.front() == u'(') {
        const std::size_t close = rest.find(u')');
        const std::optional<std::uint32_t> type = close == std::u16string_view::npos
                                                      ? std::nullopt
                                                      : HexNumber(rest.substr(1, close - 1));
        // Also catches the missing ), so close is a real position by the time the prefix is
        // removed.
        if (!type) Fail("hex( needs a type number of one to eight hex digits and )");
        value.type = static_cast<os::RegType>(*type);
        rest.remove_prefix(close + 1);
      }
      if (rest.empty() || rest.front() != u':') Fail("expected : after hex or hex(N)");
      value.data = FromFileForm(value.type, HexBytes(rest.substr(1)));
    } else {
      Fail("unknown data: a value is \"text\", dword:, hex:, hex(N): or - to delete it");
    }
    return value;
  }

  // The bytes of a comma-separated list of hex pairs, continued on the next line after a "\"
  // at the end of a line.
  std::string HexBytes(std::u16string_view rest) {
    std::string bytes;
    for (;;) {
      rest = Trim(rest);
      // The mark is looked for after trimming, so blanks behind the backslash do not break the
      // continuation.
      const bool continued = !rest.empty() && rest.back() == u'\\';
      if (continued) rest = TrimRight(rest.substr(0, rest.size() - 1));
      while (!(rest = Trim(rest)).empty()) {
        const std::size_t comma = rest.find(u',');
        const std::u16string_view item = TrimRight(rest.substr(0, comma));
        // Nothing is left after a last comma, so the loop ends without an empty item. This is what
        // lets a line end in ",\" and go on with the next pair below.
        rest = comma == std::u16string_view::npos ? std::u16string_view() : rest.substr(comma + 1);
        // A longer item is refused before parsing, so the number always fits in one byte; a single
        // digit such as "a" is read as 0x0a.
        const std::optional<std::uint32_t> byte = item.size() <= 2 ? HexNumber(item) : std::nullopt;
        if (item.empty()) Fail("an empty byte between two commas in hex data");
        if (!byte)
          Fail("bad hex data '" + Ansi(item, "hex data") +
               "': each byte is one or two hex digits, between commas");
        bytes += static_cast<char>(*byte);
      }
      if (!continued) return bytes;
      // Tested before NextLine, which would otherwise read past the last line.
      if (next_ >= lines_.size())
        Fail("the hex data ends with \\ but the file ends before its next line");
      // The next line is taken as data whatever it begins with, so a comment or blank line gets no
      // special treatment inside hex data.
      rest = NextLine();
    }
  }

  // What the hive stores for the bytes of a hex(N) value: texts without their terminating
  // NUL, and, in a Unicode file, as 8-bit text.
  std::string FromFileForm(os::RegType type, std::string bytes) const {
    const bool text = type == os::RegType::Sz || type == os::RegType::ExpandSz;
    // Other types, binary included, are stored byte for byte as listed.
    if (!text && type != kMultiSz) return bytes;
    if (form_ == Form::kUnicode) {
      if (bytes.size() % 2 != 0) Fail("UTF-16 text data of an odd number of bytes");
      std::u16string wide = Utf16FromLittleEndian(bytes);
      // Removes one terminator at most: 41 00 00 00 as type 2 is stored as "A", and further NULs
      // remain part of the data. Multi-strings keep theirs, as the NULs separate their parts.
      if (text && !wide.empty() && wide.back() == u'\0') wide.pop_back();
      return Ansi(wide, "the text data");
    }
    if (text && !bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    return bytes;
  }

  // Views into the constructor's text, without their line ends.
  std::vector<std::u16string_view> lines_;
  // The index of the next unread line, so lineNumber_, which counts from 1, equals it after each
  // NextLine.
  std::size_t next_ = 0;
  int lineNumber_ = 0;
  Form form_ = Form::kRegedit4;
};

// Writing: the document as 8-bit text (the Unicode form is converted as a whole at the end).

std::string QuotedText(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Turns a\b into "a\\b" in the file. Line breaks are not escaped here; AppendValue keeps such
    // texts away from this function.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + '"';
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// The bytes a hex(N) value shows for what the hive stores.
std::string ToFileForm(Form form, os::RegType type, const std::string& data) {
  const bool text = type == os::RegType::Sz || type == os::RegType::ExpandSz;
  if (!text && type != kMultiSz) return data;
  // Widening happens before the terminator is added, which is why the Unicode form then needs two
  // zero bytes and the 8-bit form one.
  std::string bytes = form == Form::kUnicode ? LittleEndianFromUtf16(AnsiToUtf16(data)) : data;
  if (text) bytes.append(form == Form::kUnicode ? 2 : 1, '\0');
  return bytes;
}

// Empty data still writes one line, holding just the prefix.
void AppendHex(std::string& out, const std::string& prefix, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string line = prefix;
  // Counts the items on the current line. A line is broken only when it holds at least one, so a
  // prefix longer than the limit still gets a byte after it instead of an empty continuation.
  std::size_t onLine = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    std::string item{kDigits[b >> 4], kDigits[b & 0xF]};
    if (i + 1 < bytes.size()) item += ',';
    // Room for the item and the "\" that would continue the line.
    if (onLine > 0 && line.size() + item.size() + 1 > kHexLineWidth) {
      // Items are three characters wide, so a full continuation line holds 2 + 25 * 3 = 77
      // characters plus the backslash; a 26th item would need 81.
      out += line + "\\\r\n";
      line = "  ";
      onLine = 0;
    }
    line += item;
    ++onLine;
  }
  out += line + "\r\n";
}

// Picks the most readable form that loses nothing: a quoted text, then a dword, and hex for the
// rest.
void AppendValue(std::string& out, Form form, const Value& value) {
  if (HasLineBreak(value.name))
    throw WriteError("the value name '" + value.name +
                     "' holds a line break, which a registry file cannot carry");
  // An empty name is written as @, which the parser reads back as an empty name.
  const std::string name = value.name.empty() ? "@" : QuotedText(value.name);
  if (value.remove) {
    out += name + "=-\r\n";
    return;
  }
  const std::string& data = value.data;
  // Text with a line break or a NUL cannot stand between quotes on one line, so it falls through
  // and is written as hex(1).
  if (value.type == os::RegType::Sz && !HasLineBreak(data) &&
      data.find('\0') == std::string::npos) {
    out += name + "=" + QuotedText(data) + "\r\n";
    return;
  }
  // A dword of any size other than four bytes also falls through and is written as hex(4), which
  // keeps its bytes as they are.
  if (value.type == os::RegType::Dword && data.size() == 4) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::uint32_t number = *os::DwordFromData(data);
    std::string digits(8, '0');
    // Fills the digits from the right, lowest four bits first, so 26 becomes 0000001a.
    for (int i = 0; i < 8; ++i) digits[7 - i] = kDigits[(number >> (4 * i)) & 0xF];
    out += name + "=dword:" + digits + "\r\n";
    return;
  }
  std::string prefix = name + "=hex";
  if (value.type != os::RegType::Binary) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string number;
    // The test for an empty number makes the loop run at least once, so type 0 is written as
    // hex(0) rather than hex().
    for (auto type = static_cast<std::uint32_t>(value.type); number.empty() || type != 0;
         type >>= 4)
      number.insert(number.begin(), kDigits[type & 0xF]);
    prefix += "(" + number + ")";
  }
  AppendHex(out, prefix + ":", ToFileForm(form, value.type, data));
}

}  // namespace

std::string_view HeaderOf(Form form) {
  return form == Form::kUnicode ? kUnicodeHeader : kRegedit4Header;
}

// The decoded text is a temporary that lives until the end of this full expression, long enough
// for the parser's views; a Parser kept beyond it would be left with dangling lines.
Document Parse(std::string_view bytes) { return Parser(DecodeFile(bytes)).Run(); }

std::string Write(const Document& document) {
  std::string text = std::string(HeaderOf(document.form)) + "\r\n\r\n";
  for (const Key& key : document.keys) {
    // The checks run while the text is being built, but a throw discards it, so the caller never
    // receives half a file.
    if (HasLineBreak(key.path))
      throw WriteError("the key name '" + key.path +
                       "' holds a line break, which a registry file cannot carry");
    if (key.remove && !key.values.empty())
      throw WriteError("a deleted key has no values: " + key.path);
    // Path and root are joined by a backslash unless the path is empty, which gives
    // [HKEY_CURRENT_USER] for the root itself.
    text += std::string(key.remove ? "[-" : "[") + std::string(kRoot) +
            (key.path.empty() ? "" : "\\" + key.path) + "]\r\n";
    for (const Value& value : key.values) AppendValue(text, document.form, value);
    text += "\r\n";
  }
  if (document.form == Form::kRegedit4) return text;
  // The first two bytes are the little-endian byte-order mark that DecodeFile looks for. Hex data
  // is already spelled out in ASCII digits by now, so widening the text does not change the bytes
  // it stands for.
  return "\xFF\xFE" + LittleEndianFromUtf16(AnsiToUtf16(text));
}

}  // namespace qzhost::regfile
