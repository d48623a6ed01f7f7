// TStringList: adding lines and saving them as CR LF text.
//
// SaveToFile hands the whole text to the OS layer's atomic file write, so that a failure leaves
// the old file (or no file) rather than a half-written one.
#include <string>

#include "classlib/Classes.h"
#include "os/FileWrite.h"

namespace classlib {

int TStringList::Add(const std::string& line) {
  lines_.push_back(line);
  return static_cast<int>(lines_.size()) - 1;
}

void TStringList::SaveToFile(const std::string& path) const {
  std::string text;
  std::size_t length = 0;
  for (const std::string& line : lines_) length += line.size() + 2;
  text.reserve(length);
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  if (const auto failure = os::WriteFileAtomically(path, text)) {
    const char* what = failure->step == os::FileWriteFailure::Step::kCreate ? "Cannot create file"
                                                                            : "Cannot write file";
    throw EFileError(std::string(what) + " \"" + path + "\": " + failure->error.message);
  }
}

}  // namespace classlib
