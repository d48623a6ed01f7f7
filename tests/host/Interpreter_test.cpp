// The interpreter's modal scopes: however a nested loop ends, the outer scope comes back.
#include "qzhost/Interpreter.h"

#include <algorithm>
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

}  // namespace
}  // namespace qzhost
