// ExpertLoader: loads add-ins through their entry point and ends them again.
//
// Loading one file, in named steps, each with its own message: the file must exist and not
// be a directory; its interface record (InterfaceRecord.h), read from the file before anything
// of it runs, must be readable and, when there is one, name this host's interface version; it
// must load as a shared library; it must export INITEXPERT0017. The entry point is called with
// the add-in's own tool services (or null), the registration callback and a termination slot.
// Every expert handed to the callback is kept, in order. A failed step is reported as one
// load-error event naming the file and the problem; nothing else happens for that file. An
// entry point that registers nothing may have given a reason (SetRefusalReason) for the load
// error.
//
// One file loads once, however it is named (another path, a symbolic link, on Windows another
// case or separator): a second naming loads nothing and is reported as a load-note, except when
// the IDE's list of experts names the host's default add-in, which is quiet.
//
// Releasing ends the experts, last registered first, then counts and removes whatever menu
// items the add-ins left behind, calls the termination procedures they stored and only then
// unloads the libraries, last loaded first.
//
// Version: a library whose interface record names another version is refused before it is
// loaded. A library without a record is loaded, and every registered expert is asked for its
// GetVersion; an expert built for another interface version than this host's is released at
// once, and the load fails with one load-error naming both versions.
//
// IDs: an expert whose GetIDString is that of an expert loaded already (from any file) is
// released at once and refused, with a load-error naming both files.
//
// Exceptions from an entry point, an expert's GetIDString, GetName or Release go to the
// application's default error reporting (Application->HandleException) and loading goes on;
// without an application object they are reported here, as error lines. An exception that
// leaves the entry point also fails the load: the experts it registered are released and a
// load-error carries the exception's message. No exception goes unreported.
//
// Owns the libraries, the experts' references and the add-ins' tool services; borrows the
// Output, the MenuTree and the factory.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/ExptIntf.h"
#include "os/DynamicLibrary.h"
#include "os/FileSystem.h"
#include "qzhost/ide/ToolServices.h"
#include "qzhost/menu/MenuTree.h"
#include "qzhost/output/Output.h"

namespace qzhost {

struct ReleaseResult {
  std::size_t experts = 0;    // experts released
  std::size_t remaining = 0;  // menu items the add-ins had inserted and not removed
};

class ExpertLoader {
 public:
  // Makes the tool services for an add-in with this owner tag; null means the entry point
  // gets none.
  using ServicesFactory = std::function<std::unique_ptr<ToolServicesImpl>(OwnerTag)>;

  ExpertLoader(Output& out, MenuTree& tree, ServicesFactory factory);
  ExpertLoader(const ExpertLoader&) = delete;
  ExpertLoader& operator=(const ExpertLoader&) = delete;
  // Releases what is still loaded (quietly).
  ~ExpertLoader();

  // Where a path to load comes from, which decides what naming a loaded file again says.
  enum class Source { kCommandLine, kDefault, kExpertsList };

  // Loads one add-in; false when a step failed (and was reported). A file loaded already is
  // not loaded again; the result is that of its first load.
  bool Load(const std::string& path, Source source = Source::kCommandLine);
  // A problem with an entry of the IDE's list of experts, reported as a load-error.
  void ListError(const std::string& where, const std::string& message) {
    LoadError(where, message);
  }
  // Ends every expert and unloads every add-in; emits a release event unless quiet.
  ReleaseResult ReleaseAll(bool quiet = false);

  std::size_t ExpertCount() const { return experts_.size(); }
  // Load errors reported so far.
  std::size_t LoadErrorCount() const { return loadErrors_; }
  std::size_t AddInCount() const { return addIns_.size(); }
  std::vector<std::string> ExpertNames() const;
  // The expert registered at a 0-based position, borrowed; null past the end.
  ide::TIExpert* ExpertAt(std::size_t index) const;

 private:
  struct AddIn {
    std::string path;
    std::optional<os::FileId> identity;
    Source source = Source::kCommandLine;
    bool loaded = false;  // its entry point registered an expert of this interface version
    std::optional<os::DynamicLibrary> library;
    std::unique_ptr<ToolServicesImpl> services;
    ide::TExpertTerminateProc terminate = nullptr;
    std::optional<int> refusedVersion;  // the version of the first expert refused for it
    std::size_t refusedIds = 0;         // experts refused for an ID string taken already
  };
  struct Expert {
    ide::TIExpert* expert = nullptr;
    std::string name;
    std::optional<std::string> id;  // none when GetIDString raised an exception
    std::string path;               // the file it came from
  };
  static bool IDE_CALL RegisterExpert(ide::TIExpert* expert);
  // An exception from an add-in that no application object has reported.
  void Report(const std::string& message);
  // A load-error event; details are further fields of it.
  void LoadError(const std::string& path, const std::string& message, const Json& details = {});
  // Releases the experts from position first on, last registered first.
  void ReleaseExpertsFrom(std::size_t first);

  Output& out_;
  MenuTree& tree_;
  ServicesFactory factory_;
  std::vector<std::unique_ptr<AddIn>> addIns_;
  std::vector<Expert> experts_;
  AddIn* loading_ = nullptr;  // the add-in whose entry point runs now
  std::size_t loadErrors_ = 0;
};

}  // namespace qzhost
