// LineSource: where command lines come from: a stream (a script file, a pipe, a string in a
// test) or the interactive console (Console.h).
#pragma once

#include <exception>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace qzhost {

// Thrown by ReadLine of a source that waits for more than its input (a window's message loop)
// when what the read was for has ended meanwhile: a modal window that its user closed. The
// reader gives the read up; the line, when it comes, goes to the next read.
class ReadAbandoned : public std::exception {
 public:
  const char* what() const noexcept override { return "the read was given up"; }
};

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line end, or empty at the end of input. prompt is shown only
  // where a person types.
  virtual std::optional<std::string> ReadLine(std::string_view prompt) = 0;
  // A person types the lines (their mistakes do not fail the session).
  virtual bool interactive() const { return false; }
};

// Lines of a stream, which it borrows; a CR before the LF is dropped.
class StreamLineSource final : public LineSource {
 public:
  explicit StreamLineSource(std::istream& in) : in_(in) {}
  std::optional<std::string> ReadLine(std::string_view prompt) override;

 private:
  std::istream& in_;
};

}  // namespace qzhost
