// The one error handler of the add-in's destructors: an exception raised while the expert or a
// directory menu is destroyed is shown in an error box with one OK button, as
// "Destruction Error " CR LF and the exception's message, and goes no further.
#pragma once

#include <exception>
#include <string_view>

namespace qz {

// Shows the "Destruction Error " box. Never throws.
void ShowDestructionError(std::string_view message) noexcept;

// Runs steps; an exception leaving them ends them there and is shown by ShowDestructionError.
template <class Steps>
void GuardDestruction(Steps&& steps) noexcept {
  try {
    steps();
  } catch (const std::exception& error) {
    ShowDestructionError(error.what());
  } catch (...) {
    ShowDestructionError("unknown exception");
  }
}

}  // namespace qz
