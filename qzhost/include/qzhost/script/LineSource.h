// LineSource: where command lines come from: a stream (a script file, a pipe, a string in a
// test) or the interactive console (Console.h).
#pragma once

#include <cstddef>
#include <exception>
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // What completes the last word of a line being typed (Interpreter::Complete), for a source
  // where a person types; others ignore it. It must outlive the source's reads.
  using Completer = std::function<std::vector<std::string>(std::string_view typed)>;
  virtual void SetCompleter(Completer) {}
  // Where the last line read came from, for messages; number is how many lines have been read.
  virtual std::string Where(std::size_t number) const { return "line " + std::to_string(number); }
};

// Lines of a stream, which it borrows; a CR before the LF is dropped.
class StreamLineSource final : public LineSource {
 public:
  explicit StreamLineSource(std::istream& in) : in_(in) {}
  std::optional<std::string> ReadLine(std::string_view prompt) override;

 private:
  std::istream& in_;
};

// The lines of script files, one file after the other; owns the files.
class ScriptFiles final : public LineSource {
 public:
  // Opens every file first; throws std::runtime_error naming the first that cannot be opened.
  explicit ScriptFiles(const std::vector<std::string>& paths);
  std::optional<std::string> ReadLine(std::string_view prompt) override;
  // "line N" of a single file; "FILE line N" when there are several.
  std::string Where(std::size_t number) const override;

 private:
  struct Script {
    std::string path;
    std::unique_ptr<std::ifstream> stream;
  };
  std::vector<Script> scripts_;
  std::size_t current_ = 0;
  std::size_t lineInFile_ = 0;
};

}  // namespace qzhost
