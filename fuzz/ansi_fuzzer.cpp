// The ANSI text conversion (AnsiToUtf8) and the hex codec of registry data, on any bytes.
//
// Checked besides not crashing:
//   * the result is valid UTF-8: the JSON writer, which refuses anything else, accepts it;
//   * a text that is valid UTF-8 already comes back unchanged;
//   * ToHex and FromHex round-trip any bytes, and hex digits that FromHex accepts come back
//     from ToHex in lower case.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "qzhost/output/AnsiText.h"

namespace {

bool IsValidUtf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string utf8 = qzhost::AnsiToUtf8(bytes);
  if (!IsValidUtf8(utf8)) std::abort();
  if (IsValidUtf8(std::string(bytes)) && utf8 != bytes) std::abort();

  std::string back;
  if (!qzhost::FromHex(qzhost::ToHex(bytes), back) || back != bytes) std::abort();
  std::string decoded;
  if (qzhost::FromHex(bytes, decoded) && qzhost::ToHex(decoded) != Lower(bytes)) std::abort();
  return 0;
}
