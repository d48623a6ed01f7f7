// FrontEnd: what a platform puts around the core when the host runs with windows. The core
// (menu tree, tool services, command language, output) stays the same; a front end shows it,
// keeps its windows in step through the core's seams (the menu tree's observer) and feeds its
// users' actions back through the same paths as the commands (ClickMenuItem).
//
//   std::unique_ptr<FrontEnd> frontEnd = MakeFrontEnd(options, *input);
//   LineSource& commands = frontEnd ? frontEnd->Input() : *input;
//   Ide ide(options, commands, std::cout, std::cerr);
//   if (frontEnd) frontEnd->Attach(ide);   // before Start: it sees the menus being built
//
// The front end must outlive the Ide (declare it first); it borrows the Ide and the input.
#pragma once

#include <memory>

#include "qzhost/LineSource.h"
#include "qzhost/Options.h"

namespace qzhost {

class Ide;

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // The commands, read from the input given to MakeFrontEnd in a way that keeps the windows
  // answering while a command is awaited.
  virtual LineSource& Input() = 0;
  // Shows ide: follows its menu tree and adds the commands that need windows (screenshot).
  virtual void Attach(Ide& ide) = 0;
};

// The platform's front end reading input, or null when the host runs headless: with
// --headless, on a platform without one, or when no window can be made (no display).
std::unique_ptr<FrontEnd> MakeFrontEnd(const Options& options, LineSource& input);

}  // namespace qzhost
