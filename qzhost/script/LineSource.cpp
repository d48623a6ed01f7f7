/*
 * Supplies script lines one at a time, from a stream or from several files read in turn, and names
 * a line's place for error messages. A closing carriage return is cut, so Windows line ends read
 * the same.
 */
#include "qzhost/script/LineSource.h"

#include <stdexcept>

namespace qzhost {

std::optional<std::string> StreamLineSource::ReadLine(std::string_view) {
  std::string line;
  if (!std::getline(in_, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

ScriptFiles::ScriptFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*stream) throw std::runtime_error("cannot open the script " + path);
    scripts_.push_back({path, std::move(stream)});
  }
}

std::optional<std::string> ScriptFiles::ReadLine(std::string_view) {
  // current_ moves on only when a read fails, so Where still names the file of the line just
  // returned. The next file counts its lines from 1 again.
  for (; current_ < scripts_.size(); ++current_, lineInFile_ = 0) {
    std::string line;
    if (!std::getline(*scripts_[current_].stream, line)) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++lineInFile_;
    return line;
  }
  return std::nullopt;
}

std::string ScriptFiles::Where(std::size_t number) const {
  if (scripts_.size() <= 1) return "line " + std::to_string(number);
  const std::size_t file = current_ < scripts_.size() ? current_ : scripts_.size() - 1;
  return scripts_[file].path + " line " + std::to_string(lineInFile_);
}

}  // namespace qzhost
