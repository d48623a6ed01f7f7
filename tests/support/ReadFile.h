// Reading a whole file in tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// Every byte of the file, unchanged; "" when it is empty or cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testsupport
