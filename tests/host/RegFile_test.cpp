// Registry files: the registry editor's own files in both forms, round trips of every value
// type and of odd texts, the exact bytes written, and bad files with the line and the reason.
#include "qzhost/registry/RegFile.h"

#include <gtest/gtest.h>

#include <string>

#include "ReadFile.h"

namespace qzhost::regfile {
namespace {

using os::RegType;
using namespace std::string_literals;

// Key paths are held relative to HKEY_CURRENT_USER, without the root's name: the reader takes it
// off and the writer puts it back.
const std::string kSettings = "Software\\Marhaven\\QZ Expert\\Delphi 4";

std::string Fixture(const std::string& name) {
  const std::string bytes = testsupport::ReadFile(QZ_TEST_SOURCE_DIR "/regfiles/" + name);
  // A non-fatal check, because the ASSERT macros need a function that returns void. After an empty
  // fixture the caller's Parse still runs.
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// Data is the raw stored bytes whatever the type, so dwords and binary blobs are built here too.
// The line is 0, to match documents that have gone through WithoutLines.
Value Text(const std::string& name, const std::string& data, RegType type = RegType::Sz) {
  return Value{name, false, type, data, 0};
}

// The document without the line numbers that reading adds.
Document WithoutLines(Document document) {
  // The parameter is a copy, so the caller's document keeps its line numbers for later checks.
  // They must be cleared because comparing values compares their lines too.
  for (Key& key : document.keys) {
    key.line = 0;
    for (Value& value : key.values) value.line = 0;
  }
  return document;
}

TEST(RegFileTest, ReadsTheRegistryEditorsUnicodeFile) {
  const Document document = Parse(Fixture("unicode.reg"));
  EXPECT_EQ(document.form, Form::kUnicode);
  ASSERT_EQ(document.keys.size(), 3u);
  const Key& settings = document.keys[0];
  EXPECT_EQ(settings.path, kSettings);
  // Lines count from 1.
  EXPECT_EQ(settings.line, 3);
  std::string blob;
  // Built byte by byte because the blob starts with a NUL, which would end a plain string literal
  // at once.
  for (int i = 0; i < 32; ++i) blob += static_cast<char>(i);
  // The values must come in file order. UTF-16 text arrives as single bytes of the ANSI code page,
  // so the accented letter is one byte, E9. The expandable string loses its terminating NUL, while
  // type 7 keeps its NULs, because there they are part of the data. Types 7 and 11 are cast from
  // their numbers.
  const std::vector<Value> expected = {
      Text("ParentMenu", ""),
      Text("Caption1", "Projects"),
      Text("Directory1", "C:\\Projects"),
      Text("FileTypes1", "1111"),
      Text("Caption2", "Caf\xE9 \x80 \"quoted\""),
      Text("Directory2", "D:\\Source\\"),
      Text("FileTypes2", "1010"),
      Text("", "default"),
      Text("Count", os::DwordData(42), RegType::Dword),
      Text("Blob", blob, RegType::Binary),
      Text("Path", "%PATH%\\\xE9", RegType::ExpandSz),
      Text("List", std::string("a\0b\0\0", 5), static_cast<RegType>(7)),
      Text("Big", std::string("\1\0\0\0\0\0\0\0", 8), static_cast<RegType>(11)),
  };
  EXPECT_EQ(WithoutLines(document).keys[0].values, expected);
  EXPECT_EQ(settings.values[10].line, 15) << "after the continued line";

  // A ] inside a key name must not end the key line, and an = or ] inside a quoted value name must
  // not end the name.
  const Key& odd = document.keys[1];
  EXPECT_EQ(odd.path, kSettings + "\\Odd]name=");
  ASSERT_EQ(odd.values.size(), 2u);
  EXPECT_EQ(odd.values[0].name, "a=b]");
  EXPECT_EQ(odd.values[1].name, "Gone");
  EXPECT_TRUE(odd.values[1].remove);
  EXPECT_TRUE(document.keys[2].remove);
  EXPECT_EQ(document.keys[2].path, "Software\\Marhaven\\Old");
}

TEST(RegFileTest, ReadsTheRegistryEditorsRegedit4File) {
  const Document document = Parse(Fixture("regedit4.reg"));
  EXPECT_EQ(document.form, Form::kRegedit4);
  ASSERT_EQ(document.keys.size(), 2u);
  const std::vector<Value>& values = document.keys[0].values;
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(values[1].data, "Caf\xE9 \x80 \"quoted\"") << "8-bit text as it is";
  EXPECT_EQ(values[5].data, os::DwordData(0xFFFFFFFF));
  EXPECT_EQ(values[6].data.size(), 32u);
  EXPECT_EQ(values[7], Value({"Path", false, RegType::ExpandSz, "%PATH%\\\xE9", 12}))
      << "hex(2) is 8-bit text in this form, its NUL dropped";
  EXPECT_TRUE(document.keys[1].remove);
}

// Every value type and the odd texts, through both forms and back.
TEST(RegFileTest, EveryTypeAndOddTextsRoundTripInBothForms) {
  // NUL is left out here and has its own value below. The rest include CR, LF, the quote and the
  // backslash, and in the Unicode form each byte must become a character that maps back to the
  // same byte.
  std::string allBytes;
  for (int c = 1; c < 256; ++c) allBytes += static_cast<char>(c);
  Document document;
  // An empty path is HKEY_CURRENT_USER itself.
  document.keys.push_back(Key{"", false, {Text("AtRoot", "x")}, 0});
  // Each value aims at one way to lose data: a final backslash could escape the closing quote, a
  // name of only @ could be taken for the default value, NULs at the end of a plain string could
  // be dropped as terminators, and a dword of two bytes must not be padded to four.
  document.keys.push_back(
      Key{"Software\\Odd ]=\" names\xE9",
          false,
          {
              Text("", "the default value"),
              Text("quote\" back\\slash = ] @", "\\\"\\\\\"\""),
              Text("@", "a name that is only @"),
              Text("empty", ""),
              Text("high", allBytes),
              Text("lines", "one\r\ntwo\nthree\r"),
              Text("nul", std::string("a\0b\0", 4)),
              Text("trailing backslash", "C:\\dir\\"),
              Text("long", std::string(100000, 'x')),
              Text("expand", "%USERPROFILE%\\\x80", RegType::ExpandSz),
              Text("expand empty", "", RegType::ExpandSz),
              Text("dword", os::DwordData(0x8000000F), RegType::Dword),
              Text("short dword", "\x01\x02", RegType::Dword),
              Text("binary", std::string(1000, '\xAB') + std::string("\0", 1), RegType::Binary),
              Text("binary empty", "", RegType::Binary),
              Text("none", "\x01", RegType::None),
              Text("multi", std::string("one\0tw\xF6\0\0", 9), static_cast<RegType>(7)),
              Text("qword", "12345678", static_cast<RegType>(11)),
              Text("high type", "z", static_cast<RegType>(0xFFFF0001)),
          },
          0});
  // A deleted key carries no values, since the reader refuses a value line below one.
  document.keys.push_back(Key{"Software\\Gone", true, {}, 0});
  // A removed value has to be given as Sz with empty data, because that is how the reader returns
  // it and the comparison covers those fields.
  document.keys.push_back(Key{
      "Software\\Odd ]=\" names\xE9\\deleted", false, {Value{"old", true, RegType::Sz, "", 0}}, 0});
  for (Form form : {Form::kRegedit4, Form::kUnicode}) {
    document.form = form;
    const std::string bytes = Write(document);
    // In UTF-16LE a line break is the bytes 0D 00 0A 00, so the CR is two bytes before the LF; in
    // 8-bit text it is one. The check also catches a bare LF from the "lines" value getting into
    // the file unescaped.
    for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
      ASSERT_EQ(bytes[at - (form == Form::kUnicode ? 2 : 1)], '\r') << "CR LF at " << at;
    const Document back = WithoutLines(Parse(bytes));
    EXPECT_EQ(back.form, form);
    EXPECT_EQ(back.keys, document.keys) << HeaderOf(form);
  }
}

TEST(RegFileTest, WritesTheRegistryEditorsLayout) {
  Document document;
  document.keys.push_back(Key{"Software\\A",
                              false,
                              {
                                  Text("", "d"),
                                  Text("S", "a\"b\\c"),
                                  Text("D", os::DwordData(10), RegType::Dword),
                                  Text("B", std::string(30, '\x01'), RegType::Binary),
                                  Text("E", "%X%", RegType::ExpandSz),
                                  Text("Q", "\x02", static_cast<RegType>(11)),
                              },
                              0});
  document.keys.push_back(Key{"Software\\A\\B", false, {}, 0});
  const std::string bytes = Write(document);
  // The B line shows the wrapping: 8 characters up to the colon, 23 bytes at 3 characters each and
  // the backslash make 78, and one more byte would make 81. The E data gains a 00 that the value
  // does not hold, the terminator that reading drops again. The type number in hex() is itself
  // hexadecimal, so 11 is written as b.
  EXPECT_EQ(bytes,
            "REGEDIT4\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\A]\r\n"
            "@=\"d\"\r\n"
            "\"S\"=\"a\\\"b\\\\c\"\r\n"
            "\"D\"=dword:0000000a\r\n"
            "\"B\"=hex:01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,01,\\\r\n"
            "  01,01,01,01,01,01,01\r\n"
            "\"E\"=hex(2):25,58,25,00\r\n"
            "\"Q\"=hex(b):02\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\A\\B]\r\n"
            "\r\n");
  // The length leaves out the CR LF.
  for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos;
       start = end + 2)
    EXPECT_LE(end - start, 80u) << "a line of more than 80 columns";

  document.form = Form::kUnicode;
  const std::string unicode = Write(document);
  // The s suffix keeps the NULs inside the literal; as a plain C string it would end after the W.
  ASSERT_TRUE(unicode.starts_with("\xFF\xFEW\0i\0n\0"s));
  // Looks for hex(2):25,00, where the percent sign takes two bytes. The literal is split so that
  // no digit follows a \0 directly, which would make it a longer octal escape.
  EXPECT_NE(unicode.find("h\0e\0x\0(\0"
                         "2\0)\0:\0"
                         "2\0"
                         "5\0,\0"
                         "0\0"
                         "0\0,\0"s),
            std::string::npos)
      << "hex(2) holds UTF-16LE text in the Unicode form";

  // A line break in a key or value name makes Write throw, unlike one in string data, which
  // survives the round trip above.
  Document broken;
  broken.keys.push_back(Key{"A\nB", false, {}, 0});
  EXPECT_THROW(Write(broken), WriteError);
  broken.keys[0] = Key{"A", false, {Text("x\ry", "")}, 0};
  EXPECT_THROW(Write(broken), WriteError);
}

// Byte-order mark, then each unit low byte first: U+4E2D becomes 2D 4E.
std::string Utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

TEST(RegFileTest, BadFilesAreRefusedWithTheLineAndTheReason) {
  struct Case {
    std::string file;
    int line;
    const char* reason;  // the start of it
  };
  const std::string k = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n";
  std::string truncated = Fixture("unicode.reg");
  truncated.resize(truncated.size() / 2 | 1);  // cut inside line 13
  const Case cases[] = {
      {"", 1, "no header"},
      {"REGEDIT5\r\n", 1, "no header"},
      {"[HKEY_CURRENT_USER\\A]\r\n", 1, "no header"},
      {"\xEF\xBB\xBFREGEDIT4\r\n", 1, "a UTF-8 file"},
      {std::string("R\0E\0G\0", 6), 1, "UTF-16 text without a byte-order mark"},
      {truncated, 13, "the UTF-16 file ends in the middle of a character"},
      {k + "\"name=\"x\"\r\n", 4, "expected = after the value name"},
      {k + "\"name\"=\"x\r\n", 4, "unterminated quote: the text"},
      {k + "\"name=x\r\n", 4, "unterminated quote: the value name"},
      {k + "\"name\"=\"x\\\"\r\n", 4, "unterminated quote"},
      {k + "\"a\"=\"b\\t\"\r\n", 4, "the escape \\ before 't'"},
      {k + "\"a\"=\"b\" junk\r\n", 4, "text after the closing quote"},
      {k + "\"a\"=hex:0g\r\n", 4, "bad hex data '0g'"},
      {k + "\"a\"=hex:01,123\r\n", 4, "bad hex data '123'"},
      {k + "\"a\"=hex:01,,02\r\n", 4, "an empty byte between two commas"},
      {k + "\"a\"=hex:01,\\\r\n  02,zz\r\n", 5, "bad hex data 'zz'"},
      {k + "\"a\"=hex:01,\\\r\n", 4, "the hex data ends with \\"},
      {k + "\"a\"=hex(2:01\r\n", 4, "hex( needs a type number"},
      {k + "\"a\"=hex(123456789):01\r\n", 4, "hex( needs a type number"},
      {k + "\"a\"=hex 01\r\n", 4, "expected : after hex"},
      {k + "\"a\"=dword:123456789\r\n", 4, "a dword needs one to eight hex digits"},
      {k + "\"a\"=dword:\r\n", 4, "a dword needs one to eight hex digits"},
      {k + "\"a\"=dword:-1\r\n", 4, "a dword needs one to eight hex digits"},
      {k + "\"a\"=qword:1\r\n", 4, "unknown data"},
      {k + "\"a\"=\r\n", 4, "no data after ="},
      {k + "\"a\"=- x\r\n", 4, "text after the -"},
      {k + "name=\"x\"\r\n", 4, "expected a key line"},
      {"REGEDIT4\r\n\"a\"=\"b\"\r\n", 2, "a value line before the first key line"},
      {"REGEDIT4\r\n[-HKEY_CURRENT_USER\\A]\r\n\"a\"=\"b\"\r\n", 3,
       "a value line under a deleted key"},
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A\r\n", 2, "a key line without its closing ]"},
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A] x\r\n", 2, "text after the ]"},
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A\\\\B]\r\n", 2, "an empty key name"},
      {"REGEDIT4\r\n[HKEY_CURRENT_USER\\A\\]\r\n", 2, "an empty key name"},
      {"REGEDIT4\r\n[-HKEY_CURRENT_USER]\r\n", 2, "HKEY_CURRENT_USER itself cannot be deleted"},
      {"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\A]\r\n", 3,
       "the key is under HKEY_LOCAL_MACHINE: only keys under HKEY_CURRENT_USER can be imported"},
      {"REGEDIT4\r\n[-HKEY_CLASSES_ROOT\\.txt]\r\n", 2, "the key is under HKEY_CLASSES_ROOT"},
      {"REGEDIT4\r\n[HKCU\\A]\r\n", 2, "the key path does not begin with HKEY_CURRENT_USER"},
      {"REGEDIT4\r\n[Software\\A]\r\n", 2, "the key path does not begin with HKEY_CURRENT_USER"},
      {Utf16File(u"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\A]\r\n"
                 u"\"a\"=\"\u4E2D\"\r\n"),
       3, "the character U+4E2D in the text has no byte in the ANSI code page"},
      {Utf16File(u"Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\A]\r\n"
                 u"\"a\"=hex(2):41,00,00\r\n"),
       3, "UTF-16 text data of an odd number of bytes"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.file);
      // Reached when Parse returns without throwing. The failure is non-fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted: " << c.reason;
    } catch (const SyntaxError& error) {
      EXPECT_EQ(error.line(), c.line) << c.reason << " / " << error.what();
      // Only the start is compared, so a reason may go on with details the table leaves out.
      EXPECT_TRUE(error.reason().starts_with(c.reason)) << c.reason << " / " << error.what();
    }
  }
}

TEST(RegFileTest, AcceptsWhatHandEditedFilesHold) {
  // A single hex digit counts as a byte, and hex may be in capitals. The blank line after the
  // backslash matters: with the file ending there, the same data is refused.
  const Document document = Parse(
      "REGEDIT4\n"  // LF alone
      "; a comment\n"
      "  [HKEY_CURRENT_USER\\A]  \n"
      "\t\"a\" = \"b\\r\\n\"\t\n"  // line breaks as Wine's registry editor writes them
      "\"h\"=HEX:1,Ff,\\\n"
      "\n");  // a continuation onto a blank line, leaving a trailing comma
  ASSERT_EQ(document.keys.size(), 1u);
  ASSERT_EQ(document.keys[0].values.size(), 2u);
  // \r and \n are decoded to real line breaks, while an escape such as \t is an error.
  EXPECT_EQ(document.keys[0].values[0].data, "b\r\n");
  EXPECT_EQ(document.keys[0].values[1].data, "\x01\xFF");
  EXPECT_EQ(Parse("REGEDIT4").keys.size(), 0u) << "a header alone is an empty file";
}

}  // namespace
}  // namespace qzhost::regfile
