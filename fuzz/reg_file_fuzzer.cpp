// The registry file reader (regfile::Parse, what "reg import" reads) on any bytes.
//
// Checked besides not crashing: a file is either read or refused with SyntaxError, and a
// document that was read survives being written and read again: the same keys and values, in
// the same order (only the line numbers may differ). A document that cannot be written (a
// name with a line break) must be refused with WriteError. With QZ_FUZZ_ECHO set, the reader's
// error is printed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "qzhost/registry/RegFile.h"

namespace {

namespace regfile = qzhost::regfile;

// The document without the lines it was read from.
regfile::Document WithoutLines(regfile::Document document) {
  for (regfile::Key& key : document.keys) {
    key.line = 0;
    for (regfile::Value& value : key.values) value.line = 0;
  }
  return document;
}

bool operator==(const regfile::Document& a, const regfile::Document& b) {
  return a.form == b.form && a.keys == b.keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  regfile::Document document;
  try {
    document = WithoutLines(regfile::Parse(bytes));
  } catch (const regfile::SyntaxError& error) {
    if (std::getenv("QZ_FUZZ_ECHO") != nullptr) std::printf("%s\n", error.what());
    return 0;
  }
  std::string written;
  try {
    written = regfile::Write(document);
  } catch (const regfile::WriteError&) {
    return 0;
  }
  try {
    if (!(WithoutLines(regfile::Parse(written)) == document)) std::abort();
  } catch (const regfile::SyntaxError&) {
    std::abort();  // what Write wrote must read back
  }
  return 0;
}
