// qzhost: parse the options, create the IDE (with its windows, where the platform has a front
// end), start it (loading the add-ins), run the commands, release.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "os/HeapMemory.h"
#include "qzhost/frontend/FrontEnd.h"
#include "qzhost/ide/Ide.h"
#include "qzhost/output/Output.h"
#include "qzhost/script/Console.h"

namespace {

// Whether --json stands among the options, before the word reg of a one-shot command: an error
// in the other options is then a JSON error object as well.
bool AsksForJson(const std::vector<std::string>& args) {
  const auto end = std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "reg");
  return std::find(args.begin(), end, "--json") != end;
}

}  // namespace

int main(int argc, char** argv) {
  // A directory menu frees its folder's listing before its items grow: their pages are reused.
  os::KeepFreedHeapMemory();
  qzhost::UseExactStandardOutput();
  const std::vector<std::string> args(argv, argv + argc);
  qzhost::Options options;
  try {
    options = qzhost::ParseOptions(args, qzhost::DefaultExpertPath());
  } catch (const qzhost::OptionsError& error) {
    qzhost::Output(AsksForJson(args), std::cout, std::cerr).Error(error.what());
    return 2;
  }
  if (options.help) {
    std::cout << qzhost::UsageText();
    return 0;
  }
  if (options.version) {
    if (options.json)
      std::cout << qzhost::Json{{"type", "version"}, {"version", qzhost::HostVersion()}}.dump()
                << '\n';
    else
      std::cout << "qzhost " << qzhost::HostVersion() << '\n';
    return 0;
  }
  if (options.oneShot) return qzhost::RunOneShotRegistry(options, std::cout, std::cerr);

  std::unique_ptr<qzhost::LineSource> input;
  if (!options.scriptPaths.empty()) {
    try {
      input = std::make_unique<qzhost::ScriptFiles>(options.scriptPaths);
    } catch (const std::runtime_error& error) {
      qzhost::Output(options.json, std::cout, std::cerr).Error(error.what());
      return 2;
    }
  } else if (qzhost::StandardInputIsTerminal()) {
    input = qzhost::MakeConsole(!options.json);
  } else {
    input = std::make_unique<qzhost::StreamLineSource>(std::cin);
  }

  // The windows, where the platform has them and there is a display; they read the commands
  // from input.
  const std::unique_ptr<qzhost::FrontEnd> frontEnd = qzhost::MakeFrontEnd(options, *input);
  qzhost::Ide ide(options, frontEnd->Input(), std::cout, std::cerr);
  frontEnd->Attach(ide);
  if (!ide.Start()) return 2;
  return ide.RunInput();
}
