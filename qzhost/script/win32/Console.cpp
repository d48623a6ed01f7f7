// The console on Windows. In a console window, lines are read with the console's own line input
// (its editing keys and history) and Tab completes the last word: the read wakes on Tab, the
// line is completed (TabCompletion) and shown again, and the read goes on with it. Lines cross
// into the ANSI code page, as every text of the host and its add-ins does. Without a console
// (a pipe, a file), plain lines from standard input, with the prompt written before each.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "qzhost/script/Console.h"
#include "qzhost/script/TabCompletion.h"

namespace qzhost {

namespace {

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), count);
  return wide;
}

std::string Ansi(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count = WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), size, ansi.data(), count, nullptr, nullptr);
  return ansi;
}

class Console final : public LineSource {
 public:
  explicit Console(bool showPrompt) : showPrompt_(showPrompt) {
    in_ = GetStdHandle(STD_INPUT_HANDLE);
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    windowed_ = GetConsoleMode(in_, &mode) != 0 && GetConsoleScreenBufferInfo(out_, &info) != 0;
  }
  void SetCompleter(Completer completer) override { completer_ = std::move(completer); }

  std::optional<std::string> ReadLine(std::string_view prompt) override {
    if (!windowed_) return ReadPlainLine(prompt);
    std::cout << std::flush;
    const std::wstring shownPrompt = showPrompt_ ? Wide(prompt) : std::wstring();
    Write(shownPrompt);
    std::wstring line;  // what is typed so far
    for (;;) {
      CONSOLE_SCREEN_BUFFER_INFO info{};
      if (GetConsoleScreenBufferInfo(out_, &info) == 0) return std::nullopt;
      const COORD start = info.dwCursorPosition;
      // The read takes the line as typed already: it is shown, and can be edited.
      Write(line);
      std::vector<wchar_t> buffer(std::max<std::size_t>(4096, line.size() + 1024));
      std::copy(line.begin(), line.end(), buffer.begin());
      CONSOLE_READCONSOLE_CONTROL control{};
      control.nLength = sizeof control;
      control.nInitialChars = static_cast<ULONG>(line.size());
      control.dwCtrlWakeupMask = 1u << L'\t';
      DWORD read = 0;
      if (ReadConsoleW(in_, buffer.data(), static_cast<DWORD>(buffer.size()), &read, &control) ==
              0 ||
          read == 0)
        return std::nullopt;
      std::wstring got(buffer.data(), read);
      const std::size_t tab = got.find(L'\t');
      if (tab == std::wstring::npos) {
        while (!got.empty() && (got.back() == L'\n' || got.back() == L'\r')) got.pop_back();
        // Ctrl-Z (and, as on POSIX, a line of Ctrl-D alone, which a terminal under Wine
        // passes on) ends the input.
        if ((!got.empty() && got.front() == 0x1A) || got == L"\x04") return std::nullopt;
        return Ansi(got);
      }
      // Tab: complete what stands before it; what stood after it follows the completion.
      std::wstring rest = got.substr(tab + 1);
      while (!rest.empty() && (rest.back() == L'\n' || rest.back() == L'\r')) rest.pop_back();
      const std::string typed = Ansi(got.substr(0, tab));
      const TabOutcome outcome =
          CompleteOnTab(typed, completer_ ? completer_(typed) : std::vector<std::string>{});
      line = Wide(outcome.line) + rest;
      if (!outcome.listed.empty()) {
        std::string list = "\r\n";
        for (const std::string& completion : outcome.listed) list += completion + "  ";
        list += "\r\n";
        Write(Wide(list) + shownPrompt);
        continue;
      }
      Erase(start);
    }
  }
  bool interactive() const override { return true; }

 private:
  std::optional<std::string> ReadPlainLine(std::string_view prompt) {
    if (showPrompt_) std::cout << prompt << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  void Write(const std::wstring& text) {
    DWORD written = 0;
    if (!text.empty())
      WriteConsoleW(out_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

  // Blanks what the read showed from start to the cursor (the line and the tab's spaces) and
  // puts the cursor back at start.
  void Erase(COORD start) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(out_, &info) == 0) return;
    const long width = info.dwSize.X;
    const long cells =
        (info.dwCursorPosition.Y - start.Y) * width + (info.dwCursorPosition.X - start.X);
    DWORD done = 0;
    if (cells > 0) FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(cells), start, &done);
    SetConsoleCursorPosition(out_, start);
  }

  bool showPrompt_;
  bool windowed_ = false;
  HANDLE in_ = nullptr;  // the process's standard handles, not owned
  HANDLE out_ = nullptr;
  Completer completer_;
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
