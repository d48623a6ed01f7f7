// Ide: the whole IDE stand-in, usable in-process (tests, benchmarks) as well as by qzhost's
// main().
//
//   qzhost::StreamLineSource input(script);
//   qzhost::Ide ide(options, input, std::cout, std::cerr);
//   if (!ide.Start()) return 2;      // application, screen, splash, menus, add-ins
//   ide.Execute("menu &File");       // one command line
//   int status = ide.RunInput();     // the rest of the input, then the release
//
// Start() does what the IDE does at start-up, in this order: points the registry at the hive
// and the desktop folder (Options), creates the application object (its command line is
// Options::commandLine, verbatim) and the screen, installs the HostUserInterface, gives the
// application its window handle (kMainWindowHandle, also GetParentHandle's answer), shows the
// splash form, builds the standard menus, removes the --without items, loads the add-ins
// (ExpertLoader: each --expert, or else the default add-in and then each one that the IDE's list
// of experts in the registry names, ExpertsList) and hides the splash form.
//
// Only one Ide may be started at a time in a process: the class library has one application
// object. Every reference an add-in or a caller obtained through the tool services must end
// before the Ide is destroyed; the destructor releases the experts that are still loaded
// (without an event) and then destroys the application.
//
// Owns everything it creates; borrows the input and the two streams.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "classlib/Forms.h"
#include "ide/ToolIntf.h"
#include "qzhost/ide/Editor.h"
#include "qzhost/ide/ExpertLoader.h"
#include "qzhost/ide/Options.h"
#include "qzhost/ide/ToolServices.h"
#include "qzhost/menu/MenuServices.h"
#include "qzhost/menu/MenuTree.h"
#include "qzhost/modal/FormCommands.h"
#include "qzhost/modal/HostUserInterface.h"
#include "qzhost/output/Output.h"
#include "qzhost/script/Interpreter.h"
#include "qzhost/script/LineSource.h"

namespace qzhost {

class Ide {
 public:
  static constexpr ide::HWND kMainWindowHandle = 0x00010C2A;

  Ide(Options options, LineSource& input, std::ostream& out, std::ostream& err);
  Ide(const Ide&) = delete;
  Ide& operator=(const Ide&) = delete;
  ~Ide();

  // Start-up; false (reported) when it cannot: an unknown --without name, or an application
  // object that exists already.
  bool Start();
  // Runs one command line; returns whether it succeeded.
  bool Execute(std::string_view line);
  // Runs the input until it ends or "quit", releases the experts if that has not happened,
  // and returns the exit status: 1 when a command failed in a non-interactive session or the
  // input ended while something modal was open, or, with --strict, when an add-in could not be
  // loaded or an exception reached the error box (in every mode; the last line says why);
  // else 0.
  int RunInput();
  // Ends every expert (last registered first) and unloads the add-ins; emits the release
  // event.
  ReleaseResult ReleaseExperts();

  const Options& options() const { return options_; }
  MenuTree& menu() { return tree_; }
  MenuServices& menuServices() { return menuServices_; }
  // The host's own tool services (items inserted through it count as the host's).
  ide::TIToolServices& toolServices() { return *hostServices_; }
  Editor& editor() { return editor_; }
  ExpertLoader& experts() { return loader_; }
  HostUserInterface& userInterface() { return ui_; }
  Interpreter& interpreter() { return interpreter_; }
  Output& output() { return out_; }
  classlib::TForm* splashForm() const { return splash_; }
  // Shows the modal UI (message boxes, forms, pop-up menus, folder dialogs) in real windows
  // too. Before Start; borrowed, and it must outlive the Ide.
  void SetNativeModals(NativeModals* native) {
    native_ = native;
    ui_.SetNative(native);
  }
  // A command failed or the input ended while something modal was open.
  bool failed() const { return interpreter_.anyFailed() || ui_.abandonedModal(); }

 private:
  std::unique_ptr<ToolServicesImpl> MakeServices(OwnerTag owner);
  // The --expert add-ins, or the default one and then those of the IDE's list of experts.
  void LoadExperts();
  // With --strict: reports what fails the run, if anything; false then.
  bool StrictCheck();

  Options options_;
  Output out_;
  Editor editor_;
  MenuTree tree_;
  MenuServices menuServices_;
  std::unique_ptr<ToolServicesImpl> hostServices_;
  ExpertLoader loader_;
  Interpreter interpreter_;
  HostUserInterface ui_;
  // The form commands' pop-up and folder-dialog handlers; made after the ordinary commands,
  // whose table it extends.
  std::optional<FormUi> formUi_;
  std::unique_ptr<classlib::TApplication> application_;
  std::unique_ptr<classlib::TScreen> screen_;
  classlib::TForm* splash_ = nullptr;  // owned by the application
  NativeModals* native_ = nullptr;
  bool started_ = false;
  bool released_ = false;
};

// Points the registry at Options::registryPath (or the default hive) and sets the desktop
// folder when Options::desktopDir is given.
void ApplyEnvironment(const Options& options);

// The one-shot "qzhost [options] reg ...": runs the registry command without starting the
// IDE and returns the exit status (0 or 1).
int RunOneShotRegistry(const Options& options, std::ostream& out, std::ostream& err);

// The folder of the running executable.
std::string ExecutableDir();

// The default add-in: qzexpert4.so in the folder of the running executable, or, where there is
// none, in ../lib/qzhost/ from there (the installed layout).
std::string DefaultExpertPath();

// The version of the host ("1.2.0").
const char* HostVersion();

// Clicks node as a user would, as the click command does: a hidden, disabled, submenu or
// separator item is not clicked (the click event says why); otherwise its click handler runs
// under the application's error reporting. node must be a live item below the bar.
void ClickMenuItem(Ide& ide, MenuNode* node);

// Registers the ordinary commands (menu, click, splash, editor, reg, release, quit, help).
void RegisterStandardCommands(Ide& ide);

}  // namespace qzhost
