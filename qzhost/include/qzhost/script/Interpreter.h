// Interpreter: the command language. It reads lines from a LineSource, splits them into
// words (WordSplitter), looks the first word up and runs the command, reporting failures
// through the Output and, in JSON mode, ending every command with a done object.
//
// Modal UI runs nested loops on the same input (RunModal): while a ModalScope is open its own
// command table is consulted first, then the ordinary commands that are marked as usable in
// a modal state. Scopes nest (a message box over a modal form).
//
// Borrows the Output and the LineSource; owns the command table.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qzhost/output/Output.h"
#include "qzhost/script/LineSource.h"

namespace qzhost {

class ModalScope;

// A failure of a command: the message is shown as the error, the session goes on.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandCall {
  std::vector<std::string> words;  // words[0] is the command's name
  ModalScope* scope = nullptr;     // the innermost open modal, or null
  std::span<const std::string> args() const {
    return std::span<const std::string>(words).subspan(1);
  }
};

struct Command {
  std::string name;
  std::string usage;     // e.g. "menu [PATH...]"
  std::string summary;   // one line
  bool inModal = false;  // usable while something modal is open
  // Throws CommandError (or any std::exception) to fail.
  std::function<void(CommandCall&)> run;
  bool listed = true;  // shown by help
  // The words that may follow args (the words typed after the command's name), for the
  // prompt's completion; none when empty.
  std::function<std::vector<std::string>(std::span<const std::string> args)> complete = {};
};

class CommandTable {
 public:
  // Adds a command, or replaces the one of the same name.
  void Add(Command command);
  const Command* Find(std::string_view name) const;
  const std::vector<Command>& commands() const { return commands_; }

 private:
  std::vector<Command> commands_;
};

// A command of a modal scope as an ordinary command, for when its scope is not the innermost:
// it fails, saying what is open instead ("no modal form is open", "the message box is open,
// not a pop-up menu"). Unlisted, as it cannot be used then.
Command OutsideItsScope(std::string name, std::string usage, std::string summary,
                        std::string scopeName);

// Something modal that reads its user's actions from the input: a message box, a form.
class ModalScope {
 public:
  explicit ModalScope(const CommandTable& commands) : commands_(commands) {}
  virtual ~ModalScope() = default;
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

  // The user's action ended it.
  virtual bool Finished() const = 0;
  // What is open, for prompts and messages ("the message box", "the modal form X").
  virtual std::string Description() const = 0;
  // The commands that act on it; consulted before the ordinary ones.
  const CommandTable& commands() const { return commands_; }

 private:
  const CommandTable& commands_;
};

class Interpreter {
 public:
  // Completes what a person types at input's prompt.
  Interpreter(Output& out, LineSource& input) : out_(out), input_(input) {
    input.SetCompleter([this](std::string_view typed) { return Complete(typed); });
  }
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  CommandTable& commands() { return commands_; }
  const CommandTable& commands() const { return commands_; }
  Output& out() { return out_; }

  // Runs one line in the current scope. Blank and comment lines do nothing and succeed.
  // Returns whether the command succeeded.
  bool ExecuteLine(std::string_view line);
  // Reads and runs lines until scope is finished; false when the input ended first.
  bool RunModal(ModalScope& scope);
  // Reads and runs lines until the input ends, a command asks to quit or the output cannot be
  // written.
  void RunInput();
  // The completions of the last word of a line being typed (what follows its last blank): the
  // names of the commands usable now for the first word, else what the command's complete
  // gives, each that begins with the word typed, quoted as a word when it must be.
  std::vector<std::string> Complete(std::string_view typed) const;

  // Shows each line read from the input before it runs (Output::Echo).
  void SetEcho(bool echo) { echo_ = echo; }
  void RequestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  // Some command failed (or a line could not be read) since the start.
  bool anyFailed() const { return failed_; }
  void MarkFailed() { failed_ = true; }
  ModalScope* currentScope() const { return scope_; }
  bool interactive() const { return input_.interactive(); }

 private:
  std::string Prompt() const;
  // Reads the next line of the input and runs it as read from the input; false when the input
  // has ended.
  bool RunNextInputLine();
  void Fail(const std::string& command, const std::string& message);

  Output& out_;
  LineSource& input_;
  CommandTable commands_;
  ModalScope* scope_ = nullptr;
  std::size_t lineNumber_ = 0;  // lines read from the input so far
  bool fromInput_ = false;      // the line being run was read from the input
  bool quit_ = false;
  bool echo_ = false;
  bool failed_ = false;
};

}  // namespace qzhost
