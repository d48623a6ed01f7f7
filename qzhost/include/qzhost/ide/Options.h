// Options: the host's command line.
//
//   --registry FILE   the current user's registry hive (default: the platform's own,
//   os::CurrentUserHive)
//   --registry-wait MS  how long a change waits for another program's lock on the hive
//   --expert PATH     an add-in to load; repeatable (default: qzexpert4.so beside qzhost or in
//                     ../lib/qzhost, then the IDE's list of experts in the registry)
//   --script FILE     read commands from FILE instead of standard input; repeatable, the files
//                     run one after the other
//   --json            print one JSON object per line
//   --echo            show each line of the input before its output (text mode)
//   --strict          a load error or an exception that reaches the error box fails the run
//   --desktop DIR     the user's desktop folder (default $XDG_DESKTOP_DIR, else ~/Desktop)
//   --headless        no windows, where the platform has them (the same as without a display)
//   --help (-h), --version
// Test aids:
//   --without NAME    remove the standard menu item NAME before loading add-ins; repeatable;
//                     "MainMenu": GetMainMenu gives nothing; "MenuBar": GetMenuItems gives
//                     nothing; any other name that no standard item has is an error
//   --no-splash-form  the application gets no form at all
//   --no-tool-services  entry points get null tool services
//
// Options with a value also take the form --option=VALUE. Any other argument that begins with
// "-" or "/" is an IDE switch (kept; add-ins see every argument through ParamStr); other words
// starting with "--" are errors, and so are words that begin with neither (with a hint: a file
// there is most likely a script). The word "reg" ends the options: the rest is a one-shot
// registry command.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qzhost {

class OptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  // The program and every argument, verbatim: the application's command line.
  std::vector<std::string> commandLine;
  std::string registryPath;  // "" for the default hive
  // --registry-wait: how long a change waits for another program's lock on the hive.
  std::optional<std::chrono::milliseconds> registryWait;
  std::vector<std::string> experts;
  // Whether --expert named them; else experts is the default add-in, and the IDE's list of
  // experts in the registry is loaded after it.
  bool expertsGiven = false;
  std::vector<std::string> scriptPaths;  // run in order; none for standard input
  bool json = false;
  // --echo: each line of the input is shown before it runs (text mode).
  bool echo = false;
  // --strict: a load error or an exception shown by the default error reporting fails the run.
  bool strict = false;
  std::string desktopDir;  // "" for the default
  bool headless = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> without;
  bool noSplashForm = false;
  bool noToolServices = false;
  std::vector<std::string> ideSwitches;
  std::vector<std::string> oneShotRegistry;  // the words after "reg"
  bool oneShot = false;
};

// Parses argv. When no --expert is given, experts is {defaultExpert} (unless that is empty).
// Throws OptionsError with a message for the user.
Options ParseOptions(const std::vector<std::string>& argv, const std::string& defaultExpert);

std::string UsageText();

}  // namespace qzhost
