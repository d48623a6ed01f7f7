// FrontEnd: what a platform puts around the core. The core (menu tree, tool services, command
// language, output) stays the same; a front end with windows shows it, keeps its windows in
// step through the core's seams (the menu tree's observer) and feeds its users' actions back
// through the same paths as the commands (ClickMenuItem). Every front end owns the commands of
// the windows (screenshot, native-*): the headless one answers that they need windows.
//
//   std::unique_ptr<FrontEnd> frontEnd = MakeFrontEnd(options, *input);
//   Ide ide(options, frontEnd->Input(), std::cout, std::cerr);
//   frontEnd->Attach(ide);   // before Start: it sees the menus being built
//
// The front end must outlive the Ide (declare it first); it borrows the Ide and the input.
#pragma once

#include <memory>

#include "qzhost/ide/Options.h"
#include "qzhost/script/LineSource.h"

namespace qzhost {

class Ide;

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // The commands, read from the input given to MakeFrontEnd (with windows, in a way that
  // keeps them answering while a command is awaited).
  virtual LineSource& Input() = 0;
  // Shows ide and adds the commands of the windows and the text form of what they print.
  virtual void Attach(Ide& ide) = 0;
};

// The platform's front end reading input: the headless one with --headless, on a platform
// without windows, or when no window can be made (no display).
std::unique_ptr<FrontEnd> MakeFrontEnd(const Options& options, LineSource& input);

// The front end without windows: the commands come straight from input; screenshot and the
// native-* aids are errors that say what they need (help does not list the aids).
std::unique_ptr<FrontEnd> MakeHeadlessFrontEnd(LineSource& input);

}  // namespace qzhost
