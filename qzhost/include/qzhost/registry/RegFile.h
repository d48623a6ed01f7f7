// RegFile: the registry editor's text format, the ".reg" file: a file's bytes read into the
// changes it describes, and keys with their values written as such a file. Bytes in, bytes
// out: no file and no hive (RegFileHive.h applies and collects documents).
//
// Two forms are read, told apart by the header line:
//   REGEDIT4                               8-bit text in the ANSI code page (Windows-1252)
//   Windows Registry Editor Version 5.00   UTF-16LE text after a byte-order mark (FF FE)
// After the header: blank lines, comments (";..."), key lines "[HKEY_CURRENT_USER\A\B]" and
// "[-HKEY_CURRENT_USER\A]" (deletes the key and everything below it), and value lines
// "NAME"=DATA or @=DATA (the default value), where DATA is one of
//   "text"            REG_SZ; \\ and \" are escapes, and \r and \n (as Wine's registry editor
//                     writes line breaks) are read too
//   dword:0000002a    REG_DWORD, one to eight hex digits
//   hex:01,ff         REG_BINARY, bytes as hex pairs between commas
//   hex(N):...        a value of type N (hex); types 1 and 2 (REG_SZ, REG_EXPAND_SZ) hold text
//                     with a terminating NUL, type 7 (REG_MULTI_SZ) a list of texts, each in
//                     the file's form (8-bit, or UTF-16LE in the Unicode form)
//   -                 deletes the value
// A line of hex bytes that ends with "\" continues on the next line. Lines end with CR LF
// (LF alone is read too). Only keys under HKEY_CURRENT_USER are accepted: this host keeps only
// the current user's registry.
//
// Texts inside a document are what the hive stores: 8-bit ANSI text, strings without a
// terminating NUL. Every 8-bit text is written unchanged in the REGEDIT4 form, and goes to
// UTF-16 and back unchanged in the Unicode form; a Unicode file's character that has no ANSI
// byte is refused, not replaced.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "os/Registry.h"

namespace qzhost::regfile {

enum class Form {
  kRegedit4,  // "REGEDIT4", 8-bit ANSI text
  kUnicode,   // "Windows Registry Editor Version 5.00", UTF-16LE with a byte-order mark
};

// The header line of a form.
std::string_view HeaderOf(Form form);

struct Value {
  std::string name;     // "" for the key's default value ("@")
  bool remove = false;  // "NAME"=- : the value is deleted; type and data are unused
  os::RegType type = os::RegType::Sz;
  std::string data;  // as the hive stores it
  int line = 0;      // where it stands in a file that was read; 0 for one that was built
  friend bool operator==(const Value&, const Value&) = default;
};

struct Key {
  std::string path;     // below HKEY_CURRENT_USER, names joined by "\"; "" is HKEY_CURRENT_USER
  bool remove = false;  // [-KEY]: the key is deleted with everything below it; no values
  std::vector<Value> values;
  int line = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

struct Document {
  Form form = Form::kRegedit4;
  std::vector<Key> keys;  // in file order
};

// A file that is not a registry file, or a line that is wrong: its number (from 1) and why.
class SyntaxError : public std::runtime_error {
 public:
  SyntaxError(int line, const std::string& reason)
      : std::runtime_error("line " + std::to_string(line) + ": " + reason),
        line_(line),
        reason_(reason) {}
  int line() const { return line_; }
  const std::string& reason() const { return reason_; }

 private:
  int line_;
  std::string reason_;
};

// Reads a whole file. Throws SyntaxError at the first fault; a document is only ever
// returned whole.
Document Parse(std::string_view bytes);

// A document that cannot be written: a key or value name with a line break, which no line of
// the format can carry, or a value line under a deleted key.
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file's bytes: the header, a blank line, then each key line with its value lines and a
// blank line, all ending with CR LF; strings that hold a line break or a NUL are written as
// hex(1) so that they stay on one line. Hex lines are continued with "\" before 80 columns.
std::string Write(const Document& document);

}  // namespace qzhost::regfile
