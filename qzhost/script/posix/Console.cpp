#include "qzhost/script/Console.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include <editline/readline.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qzhost {

namespace {

class Console final : public LineSource {
 public:
  explicit Console(bool showPrompt) : showPrompt_(showPrompt) { using_history(); }

  std::optional<std::string> ReadLine(std::string_view prompt) override {
    const std::string shown = showPrompt_ ? std::string(prompt) : std::string();
    char* raw = readline(shown.c_str());
    if (raw == nullptr) {
      // The end of input (Ctrl-D) leaves the cursor after the prompt: what follows starts on a
      // line of its own.
      if (showPrompt_) std::cout << '\n' << std::flush;
      return std::nullopt;
    }
    std::string line(raw);
    std::free(raw);
    if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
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

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

std::size_t OutputColumns() {
  winsize size{};
  if (isatty(STDOUT_FILENO) != 0 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
      size.ws_col >= 20)
    return size.ws_col;
  return 80;
}

void UseExactStandardOutput() {}  // POSIX streams never translate line ends

}  // namespace qzhost
