#include "qzhost/script/LineSource.h"

namespace qzhost {

std::optional<std::string> StreamLineSource::ReadLine(std::string_view) {
  std::string line;
  if (!std::getline(in_, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace qzhost
