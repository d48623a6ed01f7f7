// The interpreter's modal scopes: however a nested loop ends, the outer scope comes back.
#include "qzhost/script/Interpreter.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace qzhost {
namespace {

// Lines from a list; reading past the end of the list throws, like a broken pipe might.
class ThrowingLines final : public LineSource {
 public:
  explicit ThrowingLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::optional<std::string> ReadLine(std::string_view prompt) override {
    prompts.emplace_back(prompt);
    if (next_ == lines_.size()) throw std::runtime_error("input broke");
    return lines_[next_++];
  }
  std::vector<std::string> prompts;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// A modal that only its "finish" command ends.
class Scope final : public ModalScope {
 public:
  explicit Scope(const CommandTable& commands) : ModalScope(commands) {}
  bool Finished() const override { return finished; }
  std::string Description() const override { return "the test modal"; }
  bool finished = false;
};

TEST(InterpreterTest, AnExceptionFromTheInputInsideAModalRestoresTheOuterScope) {
  std::ostringstream out, err;
  Output output(true, out, err);
  ThrowingLines input({"open", "open"});
  Interpreter interpreter(output, input);

  CommandTable modalCommands;
  std::vector<ModalScope*> seen;
  interpreter.commands().Add({"open", "open", "opens a modal", true, [&](CommandCall& call) {
                                seen.push_back(call.scope);
                                Scope scope(modalCommands);
                                interpreter.RunModal(scope);
                              }});

  // Line 1 opens a modal, line 2 opens one inside it, and reading line 3 throws: the command of
  // line 2 fails, then the one of line 1 (its own read throws), and the session is back at the
  // top with no scope open.
  EXPECT_THROW(interpreter.RunInput(), std::runtime_error);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], nullptr);
  EXPECT_NE(seen[1], nullptr) << "the second open ran inside the first";
  EXPECT_EQ(interpreter.currentScope(), nullptr);
  const std::string top = "qzhost> ", modal = "qzhost [the test modal]> ";
  EXPECT_EQ(input.prompts, (std::vector<std::string>{top, modal, modal, modal, top}));
  const std::string printed = out.str();
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 4) << "two errors, two dones";
}

// Lines from a list; before the reads named in abandonAt it runs onAbandon and gives the read
// up, as a window's message loop does when its user closed what the line was awaited for.
class AbandoningLines final : public LineSource {
 public:
  AbandoningLines(std::vector<std::string> lines, std::vector<int> abandonAt)
      : lines_(std::move(lines)), abandonAt_(std::move(abandonAt)) {}
  std::optional<std::string> ReadLine(std::string_view) override {
    const int read = reads_++;
    if (std::find(abandonAt_.begin(), abandonAt_.end(), read) != abandonAt_.end()) {
      if (onAbandon) onAbandon();
      throw ReadAbandoned();
    }
    if (next_ == lines_.size()) return std::nullopt;
    return lines_[next_++];
  }
  std::function<void()> onAbandon;

 private:
  std::vector<std::string> lines_;
  std::vector<int> abandonAt_;
  std::size_t next_ = 0;
  int reads_ = 0;
};

TEST(InterpreterTest, AReadGivenUpEndsAFinishedScopeAndLosesNoLine) {
  std::ostringstream out, err;
  Output output(true, out, err);
  // Read 0: "open"; read 1 (inside the modal): its user closes it; read 2 at the top is given
  // up with nothing finished; then "oops" and the end.
  AbandoningLines input({"open", "oops"}, {1, 2});
  Interpreter interpreter(output, input);
  CommandTable modalCommands;
  Scope scope(modalCommands);
  input.onAbandon = [&] { scope.finished = interpreter.currentScope() == &scope; };
  bool finished = false;
  interpreter.commands().Add({"open", "open", "opens a modal", true,
                              [&](CommandCall&) { finished = interpreter.RunModal(scope); }});

  interpreter.RunInput();
  EXPECT_TRUE(finished) << "the modal ended as finished, not as the end of the input";
  EXPECT_EQ(interpreter.currentScope(), nullptr);
  // "oops" is still the session's second line.
  EXPECT_NE(out.str().find("line 2: unknown command 'oops'"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace qzhost
