#include "qzhost/script/Interpreter.h"

#include <algorithm>

#include <exception>
#include <utility>

#include "qzhost/script/WordSplitter.h"

namespace qzhost {

namespace {

// Sets a variable for the lifetime of the object and gives it its old value back at the end.
template <class T>
class Restore {
 public:
  Restore(T& variable, T value) : variable_(variable), old_(std::exchange(variable, value)) {}
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;
  ~Restore() { variable_ = old_; }

 private:
  T& variable_;
  T old_;
};

}  // namespace

void CommandTable::Add(Command command) {
  const auto it = std::find_if(commands_.begin(), commands_.end(),
                               [&](const Command& c) { return c.name == command.name; });
  if (it != commands_.end())
    *it = std::move(command);
  else
    commands_.push_back(std::move(command));
}

const Command* CommandTable::Find(std::string_view name) const {
  const auto it = std::find_if(commands_.begin(), commands_.end(),
                               [&](const Command& c) { return c.name == name; });
  return it != commands_.end() ? &*it : nullptr;
}

Command OutsideItsScope(std::string name, std::string usage, std::string summary,
                        std::string scopeName) {
  auto run = [scopeName](CommandCall& call) {
    if (call.scope != nullptr)
      throw CommandError(call.scope->Description() + " is open, not a " + scopeName);
    throw CommandError("no " + scopeName + " is open");
  };
  return {std::move(name), std::move(usage), std::move(summary), true, run, false};
}

namespace {

// word as the command language reads it back: in single quotes when it holds a blank, a quote
// or a backslash.
std::string Quoted(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t'\"\\#") == std::string::npos) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::vector<std::string> Interpreter::Complete(std::string_view typed) const {
  const std::size_t start = typed.find_last_of(" \t") + 1;  // npos + 1 is 0
  const SplitResult before = SplitWords(typed.substr(0, start));
  std::vector<std::string> matches;
  if (!before.ok()) return matches;
  // The partial word as typed, an opening quote dropped.
  std::string_view partial = typed.substr(start);
  if (!partial.empty() && (partial.front() == '\'' || partial.front() == '"'))
    partial.remove_prefix(1);
  std::vector<std::string> candidates;
  if (before.words.empty()) {
    auto add = [&](const CommandTable& table, bool modalOnly) {
      for (const Command& c : table.commands())
        if (c.listed && (!modalOnly || c.inModal)) candidates.push_back(c.name);
    };
    if (scope_ != nullptr) add(scope_->commands(), false);
    add(commands_, scope_ != nullptr);
  } else {
    const std::string& name = before.words.front();
    const Command* command = scope_ != nullptr ? scope_->commands().Find(name) : nullptr;
    if (command == nullptr) command = commands_.Find(name);
    if (command != nullptr && command->complete)
      candidates = command->complete(std::span<const std::string>(before.words).subspan(1));
  }
  for (const std::string& candidate : candidates)
    if (candidate.starts_with(partial) &&
        std::find(matches.begin(), matches.end(), Quoted(candidate)) == matches.end())
      matches.push_back(Quoted(candidate));
  return matches;
}

std::string Interpreter::Prompt() const {
  if (scope_ == nullptr) return "qzhost> ";
  return "qzhost [" + scope_->Description() + "]> ";
}

void Interpreter::Fail(const std::string& command, const std::string& message) {
  failed_ = true;
  std::string text;
  // A script's errors say where; at the prompt the line is the one just typed.
  if (fromInput_ && !input_.interactive()) text = input_.Where(lineNumber_) + ": ";
  if (!command.empty()) text += command + ": ";
  out_.Error(text + message);
}

bool Interpreter::ExecuteLine(std::string_view line) {
  SplitResult split = SplitWords(line);
  if (!split.ok()) {
    Fail("", split.error);
    out_.Done("", false);
    return false;
  }
  if (split.words.empty() || split.words.front().starts_with('#')) return true;

  CommandCall call;
  call.words = std::move(split.words);
  call.scope = scope_;
  const std::string name = call.words.front();

  const Command* command = scope_ != nullptr ? scope_->commands().Find(name) : nullptr;
  bool ok = false;
  if (command == nullptr) {
    command = commands_.Find(name);
    if (command == nullptr) {
      Fail("", "unknown command '" + name + "' (try 'help')");
    } else if (scope_ != nullptr && !command->inModal) {
      Fail(name, "not available while " + scope_->Description() + " is open");
      command = nullptr;
    }
  }
  if (command != nullptr) {
    // Copy: a command may change the table it came from.
    const std::function<void(CommandCall&)> run = command->run;
    try {
      run(call);
      ok = true;
    } catch (const std::exception& error) {
      Fail(name, error.what());
    }
  }
  out_.Done(name, ok);
  return ok;
}

bool Interpreter::RunNextInputLine() {
  std::optional<std::string> line = input_.ReadLine(Prompt());
  if (!line) return false;
  ++lineNumber_;
  if (echo_) out_.Echo(*line);
  const Restore<bool> fromInput(fromInput_, true);
  ExecuteLine(*line);
  return true;
}

bool Interpreter::RunModal(ModalScope& scope) {
  // The outer scope comes back however the loop ends, an exception from the input included.
  const Restore<ModalScope*> inScope(scope_, &scope);
  bool finished = scope.Finished();
  while (!finished) {
    try {
      if (!out_.writeFailure().empty() || !RunNextInputLine()) break;
    } catch (const ReadAbandoned&) {
      // The scope's window was closed by its user while the line was awaited.
    }
    finished = scope.Finished();
  }
  return finished;
}

void Interpreter::RunInput() {
  for (;;) {
    try {
      // Nobody sees what the commands print once the output cannot be written.
      if (quit_ || !out_.writeFailure().empty() || !RunNextInputLine()) return;
    } catch (const ReadAbandoned&) {
    }
  }
}

}  // namespace qzhost
