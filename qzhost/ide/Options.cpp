#include "qzhost/ide/Options.h"

#include "os/FileSystem.h"
#include "os/Platform.h"
#include "qzhost/menu/StandardMenus.h"

#include <optional>

namespace qzhost {

namespace {

// A wait in milliseconds: decimal digits, at most an hour.
std::chrono::milliseconds ParseMilliseconds(const std::string& option, const std::string& text) {
  constexpr long long kMax = 3600000;
  long long ms = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || (ms = ms * 10 + (c - '0')) > kMax) {
      ms = -1;
      break;
    }
  }
  if (text.empty() || ms < 0) {
    throw OptionsError(option + " needs a number of milliseconds from 0 to " +
                       std::to_string(kMax) + ", not '" + text + "'");
  }
  return std::chrono::milliseconds(ms);
}

// Why a word that is neither an option nor an IDE switch is refused, and what was meant.
std::string BareWordError(const std::string& word) {
  std::string text =
      "'" + word + "' is neither an option nor an IDE switch (switches begin with - or /)";
  const std::string suffix = os::kSharedLibrarySuffix;
  if (word.size() > suffix.size() && word.ends_with(suffix))
    return text + "; did you mean --expert " + word + "?";
  if (os::FileExists(word)) return text + "; did you mean --script " + word + "?";
  return text + " (try --help)";
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& argv, const std::string& defaultExpert) {
  Options options;
  options.commandLine = argv;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (arg == "reg") {
      options.oneShot = true;
      options.oneShotRegistry.assign(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
      break;
    }
    if (arg == "-h") {
      options.help = true;
      continue;
    }
    if (!arg.starts_with('-') && !arg.starts_with('/')) throw OptionsError(BareWordError(arg));
    if (!arg.starts_with("--")) {
      options.ideSwitches.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= argv.size()) throw OptionsError("option " + name + " needs a value");
      return argv[++i];
    };
    auto flag = [&](bool& target) {
      if (inlineValue) throw OptionsError("option " + name + " takes no value");
      target = true;
    };
    if (name == "--registry") {
      options.registryPath = value();
      if (options.registryPath.empty()) throw OptionsError("--registry needs a file name");
    } else if (name == "--registry-wait") {
      options.registryWait = ParseMilliseconds(name, value());
    } else if (name == "--expert") {
      options.experts.push_back(value());
    } else if (name == "--script") {
      options.scriptPaths.push_back(value());
      if (options.scriptPaths.back().empty()) throw OptionsError("--script needs a file name");
    } else if (name == "--desktop") {
      options.desktopDir = value();
    } else if (name == "--without") {
      // Checked here, so that a bad name stops every mode (the one-shot reg too) before
      // anything runs.
      std::string item = value();
      if (item.empty()) throw OptionsError("--without needs the name of a standard menu item");
      if (item != "MainMenu" && item != "MenuBar" && !IsStandardMenuName(item))
        throw OptionsError("--without: the standard menus have no item named " + item);
      options.without.push_back(std::move(item));
    } else if (name == "--json") {
      flag(options.json);
    } else if (name == "--echo") {
      flag(options.echo);
    } else if (name == "--strict") {
      flag(options.strict);
    } else if (name == "--headless") {
      flag(options.headless);
    } else if (name == "--help") {
      flag(options.help);
    } else if (name == "--version") {
      flag(options.version);
    } else if (name == "--no-splash-form") {
      flag(options.noSplashForm);
    } else if (name == "--no-tool-services") {
      flag(options.noToolServices);
    } else {
      throw OptionsError("unknown option " + name + " (try --help)");
    }
  }
  options.expertsGiven = !options.experts.empty();
  if (options.experts.empty() && !defaultExpert.empty()) options.experts.push_back(defaultExpert);
  return options;
}

std::string UsageText() {
#ifdef _WIN32
  const std::string defaultHive = "the registry's own HKEY_CURRENT_USER";
  const std::string defaultDesktop = "the shell's desktop folder";
#else
  const std::string defaultHive = "$XDG_CONFIG_HOME/qzhost/registry.db";
  const std::string defaultDesktop = "$XDG_DESKTOP_DIR if absolute, else ~/Desktop";
#endif
  const std::string defaultExpert = std::string("qzexpert4") + os::kSharedLibrarySuffix;
  return R"(usage: qzhost [OPTIONS] [IDE-SWITCHES...]
       qzhost [OPTIONS] reg list|get|set|delete|delete-key|export|import ...

The IDE stand-in: starts like the IDE (splash form, main menu), loads add-ins through their
entry point INITEXPERT0017 and runs commands from standard input or a script.

Options:
  --registry FILE     the current user's registry hive (default )" +
         defaultHive + R"()
  --registry-wait MS  how long a change waits for another program's lock on the hive (default 5000)
  --expert PATH       an add-in to load; repeatable (default: )" +
         defaultExpert + R"( beside qzhost)
  --script FILE       read commands from FILE instead of standard input; repeatable: the
                      files run one after the other
  --json              print one JSON object per line, a "done" object after each command
  --echo              show each line of the script before its output (text mode): commands
                      after the prompt, comments as they stand
  --strict            end with status 1 when an add-in failed to load or an exception reached
                      the IDE's error box, in every mode (the last line says why)
  --desktop DIR       the user's desktop folder (default )" +
         defaultDesktop + R"()
  --headless          no windows (Windows: the IDE's main window is not opened)
  --help, -h          this text
  --version           the version
Test aids:
  --without NAME      remove the standard menu item NAME before loading add-ins (repeatable);
                      MainMenu: GetMainMenu gives nothing; MenuBar: GetMenuItems gives nothing
  --no-splash-form    the application gets no form at all
  --no-tool-services  entry points get no tool services
Every other argument that begins with - or / is an IDE switch; add-ins see all arguments
through ParamStr.
Type 'help' at the prompt for the commands.
)";
}

}  // namespace qzhost
