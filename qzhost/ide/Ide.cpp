#include "qzhost/ide/Ide.h"

#include <exception>

#include "classlib/UserInterface.h"
#include "os/DynamicLibrary.h"
#include "os/FileSystem.h"
#include "os/Paths.h"
#include "os/Platform.h"
#include "os/Registry.h"
#include "qzhost/ide/ExpertsList.h"
#include "qzhost/menu/StandardMenus.h"
#include "qzhost/modal/Splash.h"
#include "qzhost/registry/RegistryCommands.h"

#ifndef QZHOST_VERSION
#define QZHOST_VERSION "0.0.0"
#endif

namespace qzhost {

const char* HostVersion() { return QZHOST_VERSION; }

std::string ExecutableDir() {
  static const int anchor = 0;
  const std::string self = os::ModuleFileName(os::ModuleHandleOf(&anchor));
  std::size_t slash = self.size();
  while (slash > 0 && !os::IsPathDelimiter(self[slash - 1])) --slash;
  return slash == 0 ? std::string(".") : self.substr(0, slash - 1);
}

std::string DefaultExpertPath() {
  const std::string dir = ExecutableDir();
  const std::string file = std::string("qzexpert4") + os::kSharedLibrarySuffix;
  const std::string beside = dir + os::kPathDelim + file;
  // The installed layout keeps the libraries in a folder of the program's own, beside bin/.
  std::size_t slash = dir.size();
  while (slash > 0 && !os::IsPathDelimiter(dir[slash - 1])) --slash;
  const std::string prefix = slash > 1 ? dir.substr(0, slash - 1) : dir + os::kPathDelim + "..";
  const std::string installed =
      prefix + os::kPathDelim + "lib" + os::kPathDelim + "qzhost" + os::kPathDelim + file;
  if (!os::FileExists(beside) && os::FileExists(installed)) return installed;
  return beside;
}

void ApplyEnvironment(const Options& options) {
  if (options.registryWait) os::SetRegistryWaitLimit(*options.registryWait);
  // No file: the platform's default hive (on Windows the registry itself).
  os::SetCurrentUserHivePath(options.registryPath);
  if (!options.desktopDir.empty()) os::SetDesktopDir(options.desktopDir);
}

int RunOneShotRegistry(const Options& options, std::ostream& out, std::ostream& err) {
  Output output(options.json, out, err);
  AddRegistryText(output);
  const std::vector<std::string>& words = options.oneShotRegistry;
  if (words.empty()) {
    output.Error(std::string("usage: qzhost [OPTIONS] ") + RegistryUsage());
    return 2;
  }
  // A command that only reads makes no hive, and no folder for one.
  const bool reads = words[0] == "list" || words[0] == "get" || words[0] == "export";
  if (reads && !options.registryPath.empty()) {
    const std::string& hive = options.registryPath;
    std::size_t slash = hive.size();
    while (slash > 0 && !os::IsPathDelimiter(hive[slash - 1])) --slash;
    const std::string folder = slash <= 1 ? hive.substr(0, slash) : hive.substr(0, slash - 1);
    if (!folder.empty() && !os::DirectoryExists(folder)) {
      output.Error("reg: cannot read the hive " + hive + ": the folder " + folder +
                   " does not exist");
      return 1;
    }
  }
  ApplyEnvironment(options);
  try {
    output.Emit(RunRegistryCommand(options.oneShotRegistry));
    output.Done("reg", true);
    if (!output.writeFailure().empty()) {
      output.ReportWriteFailure();
      return 1;
    }
    return 0;
  } catch (const std::exception& error) {
    output.Error(std::string("reg: ") + error.what());
    output.Done("reg", false);
    return 1;
  }
}

Ide::Ide(Options options, LineSource& input, std::ostream& out, std::ostream& err)
    : options_(std::move(options)),
      out_(options_.json, out, err),
      editor_(out_),
      menuServices_(tree_),
      loader_(out_, tree_, [this](OwnerTag owner) { return MakeServices(owner); }),
      interpreter_(out_, input),
      ui_(out_, interpreter_) {
  interpreter_.SetEcho(options_.echo);
  hostServices_ = std::make_unique<ToolServicesImpl>(
      menuServices_, editor_, kHostOwner, ToolServicesConfig{kMainWindowHandle, false, false});
  RegisterStandardCommands(*this);
  ui_.AddOutsideCommands(interpreter_.commands());
  formUi_.emplace(out_, interpreter_, ui_);
}

Ide::~Ide() {
  if (!started_) return;
  if (loader_.AddInCount() != 0 || loader_.ExpertCount() != 0) loader_.ReleaseAll(true);
  application_.reset();
  screen_.reset();
  classlib::SetUserInterface(nullptr);
}

std::unique_ptr<ToolServicesImpl> Ide::MakeServices(OwnerTag owner) {
  if (options_.noToolServices) return nullptr;
  ToolServicesConfig config;
  config.parentHandle = kMainWindowHandle;
  for (const std::string& name : options_.without) {
    if (name == "MainMenu") config.withoutMainMenu = true;
    if (name == "MenuBar") config.withoutMenuBar = true;
  }
  return std::make_unique<ToolServicesImpl>(menuServices_, editor_, owner, config);
}

bool Ide::Start() {
  if (started_) {
    out_.Error("the IDE has started already");
    return false;
  }
  try {
    ApplyEnvironment(options_);
    std::vector<std::string> commandLine = options_.commandLine;
    if (commandLine.empty()) commandLine.push_back("qzhost");
    application_ = std::make_unique<classlib::TApplication>(std::move(commandLine));
    screen_ = std::make_unique<classlib::TScreen>();
  } catch (const std::exception& error) {
    application_.reset();
    out_.Error(std::string("cannot start: ") + error.what());
    return false;
  }
  started_ = true;
  classlib::SetUserInterface(&ui_);
  formUi_->Install(native_);
  application_->SetHandle(kMainWindowHandle);
  application_->SetTitle("IDE");
  if (!options_.noSplashForm) splash_ = CreateSplashForm(*application_);

  BuildStandardMenus(tree_);
  for (const std::string& name : options_.without) {
    if (name == "MainMenu" || name == "MenuBar") continue;
    MenuNode* node = tree_.FindByName(name);
    if (node == nullptr) {
      out_.Error("--without: the standard menus have no item named " + name);
      return false;
    }
    tree_.Remove(node);
  }

  LoadExperts();
  if (splash_ != nullptr) splash_->Hide();
  return true;
}

void Ide::LoadExperts() {
  const auto source =
      options_.expertsGiven ? ExpertLoader::Source::kCommandLine : ExpertLoader::Source::kDefault;
  for (const std::string& path : options_.experts) loader_.Load(path, source);
  if (options_.expertsGiven) return;
  std::vector<ListedExpert> listed;
  try {
    listed = ReadExpertsList(ExecutableDir());
  } catch (const std::exception& error) {
    out_.Error(std::string("cannot read the IDE's list of experts (") + kExpertsListKey +
               "): " + error.what());
    return;
  }
  for (const ListedExpert& entry : listed) {
    if (entry.problem.empty())
      loader_.Load(entry.path, ExpertLoader::Source::kExpertsList);
    else
      loader_.ListError(std::string(kExpertsListKey) + "\\" + entry.value, entry.problem);
  }
}

bool Ide::Execute(std::string_view line) { return interpreter_.ExecuteLine(line); }

ReleaseResult Ide::ReleaseExperts() {
  released_ = true;
  return loader_.ReleaseAll();
}

int Ide::RunInput() {
  interpreter_.RunInput();
  if (!released_) ReleaseExperts();
  const bool commandFailed = interpreter_.anyFailed() && !interpreter_.interactive();
  const bool strictFailed = options_.strict && !StrictCheck();
  if (!out_.writeFailure().empty()) {
    out_.ReportWriteFailure();
    return 1;
  }
  return commandFailed || ui_.abandonedModal() || strictFailed ? 1 : 0;
}

bool Ide::StrictCheck() {
  const std::size_t loadErrors = loader_.LoadErrorCount();
  const std::size_t exceptions = ui_.exceptionsReported();
  if (loadErrors == 0 && exceptions == 0) return true;
  std::string why;
  if (loadErrors > 0)
    why = std::to_string(loadErrors) + (loadErrors == 1 ? " add-in" : " add-ins") +
          " could not be loaded";
  if (exceptions > 0)
    why += (why.empty() ? "" : " and ") + std::to_string(exceptions) +
           (exceptions == 1 ? " exception reached" : " exceptions reached") +
           " the IDE's error box";
  out_.Error("--strict: " + why + "; exit status 1");
  return false;
}

}  // namespace qzhost
