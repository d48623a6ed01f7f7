// Quoting for the scripts that tests give the host program, qzhost.
#pragma once

#include <string>

namespace testsupport {

// A word of qzhost's command language that stays one word, whatever it holds: the text in
// single quotes, each single quote in it written as '\''.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace testsupport
