#include "qzhost/script/Console.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <editline/readline.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qzhost {

namespace {

// The completer of the console that reads now: libedit calls back without a context.
LineSource::Completer* g_completer = nullptr;
std::vector<std::string> g_matches;

char* NextMatch(const char*, int state) {
  static std::size_t next = 0;
  if (state == 0) next = 0;
  if (next >= g_matches.size()) return nullptr;
  return strdup(g_matches[next++].c_str());
}

char** CompleteWord(const char* text, int, int end) {
  rl_attempted_completion_over = 1;  // never the file names that libedit would offer instead
  if (g_completer == nullptr || !*g_completer) return nullptr;
  g_matches = (*g_completer)(std::string_view(rl_line_buffer, static_cast<std::size_t>(end)));
  if (g_matches.empty()) return nullptr;
  return rl_completion_matches(text, NextMatch);
}

class Console final : public LineSource {
 public:
  explicit Console(bool showPrompt) : showPrompt_(showPrompt) {
    using_history();
    rl_attempted_completion_function = CompleteWord;
    rl_basic_word_break_characters = " \t";
  }
  ~Console() override {
    if (g_completer == &completer_) g_completer = nullptr;
  }
  void SetCompleter(Completer completer) override { completer_ = std::move(completer); }

  std::optional<std::string> ReadLine(std::string_view prompt) override {
    const std::string shown = showPrompt_ ? std::string(prompt) : std::string();
    g_completer = &completer_;
    char* raw = readline(shown.c_str());
    g_completer = nullptr;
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
  Completer completer_;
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
