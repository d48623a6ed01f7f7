#include "qzhost/ExpertLoader.h"

#include <limits>

#include "classlib/Forms.h"
#include "classlib/SysUtils.h"
#include "os/FileSystem.h"

namespace qzhost {

namespace {

// The loader whose entry point call is in progress: the registration callback is a plain
// function and learns from here where the expert comes from.
ExpertLoader* g_registering = nullptr;

// Runs call; an exception that leaves it goes to the application's error reporting.
void Guarded(const std::function<void()>& call) {
  if (classlib::Application != nullptr) {
    classlib::Application->Guard(call);
    return;
  }
  try {
    call();
  } catch (...) {
  }
}

}  // namespace

ExpertLoader::ExpertLoader(Output& out, MenuTree& tree, ServicesFactory factory)
    : out_(out), tree_(tree), factory_(std::move(factory)) {}

ExpertLoader::~ExpertLoader() {
  if (!experts_.empty() || !addIns_.empty()) ReleaseAll(true);
}

void ExpertLoader::LoadError(const std::string& path, const std::string& message) {
  out_.Emit({{"type", "load-error"}, {"path", JsonText(path)}, {"message", JsonText(message)}});
}

bool ExpertLoader::Load(const std::string& path) {
  if (path.empty()) {
    LoadError(path, "no file name given");
    return false;
  }
  if (os::DirectoryExists(path)) {
    LoadError(path, "is a directory, not a shared library");
    return false;
  }
  if (!os::FileExists(path)) {
    LoadError(path, "no such file");
    return false;
  }
  std::string error;
  std::optional<os::DynamicLibrary> library = os::DynamicLibrary::Load(path, error);
  if (!library) {
    LoadError(path, "cannot be loaded as a shared library: " + error);
    return false;
  }
  auto entry = reinterpret_cast<ide::TExpertInitProc>(library->Symbol(ide::kExpertEntryPoint));
  if (entry == nullptr) {
    LoadError(path, std::string("exports no entry point ") + ide::kExpertEntryPoint +
                        ", so it is not an expert");
    return false;
  }
  if (addIns_.size() >= std::numeric_limits<OwnerTag>::max() - 1u) {
    LoadError(path, "too many add-ins loaded");
    return false;
  }

  auto addIn = std::make_unique<AddIn>();
  addIn->path = path;
  addIn->library = std::move(library);
  const auto owner = static_cast<OwnerTag>(addIns_.size() + 1);
  if (factory_) addIn->services = factory_(owner);
  AddIn* current = addIn.get();
  addIns_.push_back(std::move(addIn));

  const std::size_t expertsBefore = experts_.size();
  bool returned = false;
  bool threw = true;
  ExpertLoader* const outer = std::exchange(g_registering, this);
  AddIn* const outerLoading = std::exchange(loading_, current);
  Guarded([&] {
    returned = entry(current->services.get(), &ExpertLoader::RegisterExpert, &current->terminate);
    threw = false;
  });
  loading_ = outerLoading;
  g_registering = outer;

  if (!threw && experts_.size() == expertsBefore) {
    LoadError(path, returned ? "its entry point registered no expert"
                             : "its entry point failed and registered no expert");
    return false;
  }
  return true;
}

bool ExpertLoader::RegisterExpert(ide::TIExpert* expert) {
  if (expert == nullptr) return false;
  ExpertLoader* self = g_registering;
  if (self == nullptr || self->loading_ == nullptr) {
    // Registration outside an entry point call: the IDE takes the reference and drops it.
    Guarded([&] { expert->Release(); });
    return false;
  }
  Expert entry;
  entry.expert = expert;
  Guarded([&] { entry.name = expert->GetName(); });
  self->experts_.push_back(entry);
  self->out_.Emit({{"type", "expert-loaded"},
                   {"path", JsonText(self->loading_->path)},
                   {"name", JsonText(entry.name)}});
  return true;
}

ReleaseResult ExpertLoader::ReleaseAll(bool quiet) {
  ReleaseResult result;
  while (!experts_.empty()) {
    ide::TIExpert* expert = experts_.back().expert;
    experts_.pop_back();
    Guarded([&] { expert->Release(); });
    ++result.experts;
  }
  // What is still in the menu now was leaked; its click handlers are the add-ins' code and
  // must go before the libraries do.
  result.remaining = tree_.CountAddInItems();
  tree_.RemoveAddInItems();
  for (auto it = addIns_.rbegin(); it != addIns_.rend(); ++it) {
    AddIn& addIn = **it;
    if (addIn.terminate != nullptr) Guarded([&] { addIn.terminate(); });
  }
  while (!addIns_.empty()) {
    std::unique_ptr<AddIn> addIn = std::move(addIns_.back());
    addIns_.pop_back();
    addIn->library.reset();   // unloads the library (its static objects end here)
    addIn->services.reset();  // after: those objects may still hold references
  }
  if (!quiet)
    out_.Emit({{"type", "release"}, {"experts", result.experts}, {"remaining", result.remaining}});
  return result;
}

std::vector<std::string> ExpertLoader::ExpertNames() const {
  std::vector<std::string> names;
  for (const Expert& e : experts_) names.push_back(e.name);
  return names;
}

}  // namespace qzhost
