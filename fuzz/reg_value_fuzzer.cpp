// The registry command's value texts: "reg set ... --type dword|binary" on any text, against a
// hive in the scratch folder.
//
// The first byte of the input picks the type (even: dword, odd: binary), the rest is the
// VALUE word. A value that the command accepts must read back as the documented grammar says
// it should:
//   dword   a decimal number from -2147483648 to 4294967295 (negative ones stored as their
//           32-bit two's complement), or 0x / 0X and one to eight hex digits;
//   binary  an even number of hex digits, two per byte;
// and a value outside that grammar must be refused with a CommandError, nothing stored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzFolder.h"
#include "os/Registry.h"
#include "qzhost/registry/RegistryCommands.h"
#include "qzhost/script/Interpreter.h"

namespace {

constexpr const char* kKey = "Software\\QZ Fuzz";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number a dword text stands for, by the documented grammar, or nothing.
std::optional<std::uint32_t> ExpectedDword(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const std::string_view digits = text.substr(2);
    if (digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
      if (HexDigit(c) < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(HexDigit(c));
    }
    return value;
  }
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 4294967295LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < -2147483648LL) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The hex text of the bytes a binary text stands for (lower case), or nothing.
std::optional<std::string> ExpectedBinary(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string hex;
  for (char c : text) {
    if (HexDigit(c) < 0) return std::nullopt;
    hex += "0123456789abcdef"[HexDigit(c)];
  }
  return hex;
}

qzhost::Json Reg(std::vector<std::string> words) { return qzhost::RunRegistryCommand(words); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qzfuzz::ConfineToScratchFolder();
  os::SetCurrentUserHivePath(qzfuzz::ScratchFolder().Path("values.db"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return -1;
  const bool dword = data[0] % 2 == 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // A marker that a refused value must leave in place.
  Reg({"set", kKey, "Value", "untouched"});
  bool accepted = true;
  try {
    Reg({"set", "--type", dword ? "dword" : "binary", "--", kKey, "Value", text});
  } catch (const qzhost::CommandError&) {
    accepted = false;
  }
  const qzhost::Json got = Reg({"get", kKey, "Value"});

  if (dword) {
    const std::optional<std::uint32_t> expected = ExpectedDword(text);
    if (accepted != expected.has_value()) std::abort();
    if (accepted && (got["value-type"] != "REG_DWORD" || got["data"] != *expected)) std::abort();
  } else {
    const std::optional<std::string> expected = ExpectedBinary(text);
    if (accepted != expected.has_value()) std::abort();
    if (accepted && (got["value-type"] != "REG_BINARY" || got["data"] != *expected)) std::abort();
  }
  if (!accepted && (got["value-type"] != "REG_SZ" || got["data"] != "untouched")) std::abort();
  return 0;
}
