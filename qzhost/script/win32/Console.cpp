// The console on Windows: plain lines from standard input, with the prompt written before each.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "qzhost/script/Console.h"

namespace qzhost {

namespace {

class Console final : public LineSource {
 public:
  explicit Console(bool showPrompt) : showPrompt_(showPrompt) {}

  std::optional<std::string> ReadLine(std::string_view prompt) override {
    if (showPrompt_) std::cout << prompt << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  bool interactive() const override { return true; }

 private:
  bool showPrompt_;
};

}  // namespace

std::unique_ptr<LineSource> MakeConsole(bool showPrompt) {
  return std::make_unique<Console>(showPrompt);
}

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

std::size_t OutputColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (_isatty(_fileno(stdout)) != 0 &&
      GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) != 0) {
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    if (columns >= 20) return static_cast<std::size_t>(columns);
  }
  return 80;
}

void UseExactStandardOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace qzhost
