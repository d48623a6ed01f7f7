#include "qzhost/ide/ExpertLoader.h"

#include <limits>
#include <optional>

#include "classlib/Forms.h"
#include "classlib/SysUtils.h"
#include "os/FileSystem.h"
#include "qzhost/ide/InterfaceRecord.h"

namespace qzhost {

namespace {

// The loader whose entry point call is in progress: the registration callback is a plain
// function and learns from here where the expert comes from.
ExpertLoader* g_registering = nullptr;

// An exception that left a call of the add-in: its message, and whether the application's
// default error reporting has shown it.
struct Escaped {
  std::string message;
  bool shown = false;
};

// Runs call. An exception that leaves it goes to the application's error reporting when there
// is an application object, and is returned either way.
std::optional<Escaped> Run(const std::function<void()>& call) {
  const auto report = [](const std::exception& error) {
    if (classlib::Application == nullptr) return Escaped{error.what(), false};
    classlib::Application->HandleException(error);
    return Escaped{error.what(), true};
  };
  try {
    call();
  } catch (const std::exception& error) {
    return report(error);
  } catch (...) {
    return report(classlib::Exception(classlib::TApplication::kUnknownExceptionText));
  }
  return std::nullopt;
}

// Runs call. An exception that leaves it goes to the application's error reporting when there
// is an application object; without one its message is returned, for the caller to report.
// Either way the exception is reported, never dropped.
std::optional<std::string> Guarded(const std::function<void()>& call) {
  std::optional<Escaped> escaped = Run(call);
  if (!escaped || escaped->shown) return std::nullopt;
  return std::move(escaped->message);
}

std::string VersionMessage(int version) {
  return "was built for interface version " + std::to_string(version) +
         ", but this host implements version " + std::to_string(ide::kInterfaceVersion) +
         "; rebuild it with this SDK";
}

}  // namespace

ExpertLoader::ExpertLoader(Output& out, MenuTree& tree, ServicesFactory factory)
    : out_(out), tree_(tree), factory_(std::move(factory)) {
  out.AddRenderer("expert-loaded", [](std::ostream& text, const Json& o) {
    text << "loaded expert " << PlainText(o["name"]) << " from " << PlainText(o["path"]) << '\n';
  });
  out.AddRenderer(
      "load-error",
      [](std::ostream& text, const Json& o) {
        text << "qzhost: cannot load expert " << PlainText(o["path"]) << ": "
             << PlainText(o["message"]) << '\n';
      },
      Output::Stream::kErr);
  out.AddRenderer(
      "load-note",
      [](std::ostream& text, const Json& o) {
        text << "qzhost: note: expert " << PlainText(o["path"]) << " " << PlainText(o["message"])
             << '\n';
      },
      Output::Stream::kErr);
  out.AddRenderer("release", [](std::ostream& text, const Json& o) {
    text << "released " << o["experts"] << " expert(s)";
    if (o.value("remaining", 0) > 0)
      text << "; " << o["remaining"] << " menu item(s) they inserted were left behind and removed";
    text << '\n';
  });
}

ExpertLoader::~ExpertLoader() {
  if (!experts_.empty() || !addIns_.empty()) ReleaseAll(true);
}

void ExpertLoader::Report(const std::string& message) {
  out_.Error("an add-in raised an exception: " + message);
}

void ExpertLoader::LoadError(const std::string& path, const std::string& message,
                             const Json& details) {
  ++loadErrors_;
  Json error = {{"type", "load-error"}, {"path", JsonText(path)}, {"message", JsonText(message)}};
  if (details.is_object()) error.update(details);
  out_.Emit(error);
}

void ExpertLoader::ReleaseExpertsFrom(std::size_t first) {
  while (experts_.size() > first) {
    ide::TIExpert* expert = experts_.back().expert;
    experts_.pop_back();
    if (const auto error = Guarded([&] { expert->Release(); })) Report(*error);
  }
}

bool ExpertLoader::Load(const std::string& path, Source source) {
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
  const std::optional<os::FileId> identity = os::IdentityOf(path);
  for (const std::unique_ptr<AddIn>& known : addIns_) {
    if (!identity || known->identity != identity) continue;
    if (source != Source::kExpertsList || known->source != Source::kDefault) {
      out_.Emit({{"type", "load-note"},
                 {"path", JsonText(path)},
                 {"loaded", JsonText(known->path)},
                 {"message", JsonText("is the file loaded already from " + known->path +
                                      "; it is not loaded again")}});
    }
    return known->loaded;
  }
  // The version the file declares, read before anything of it runs.
  const InterfaceRecord record = ReadInterfaceRecordOfFile(path);
  if (record.kind == InterfaceRecord::Kind::kUnreadable) {
    LoadError(path, "cannot be read for its interface version: " + record.problem);
    return false;
  }
  if (record.kind == InterfaceRecord::Kind::kFound && record.version != ide::kInterfaceVersion) {
    LoadError(path, VersionMessage(record.version));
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
  addIn->identity = identity;
  addIn->source = source;
  addIn->library = std::move(library);
  const auto owner = static_cast<OwnerTag>(addIns_.size() + 1);
  if (factory_) addIn->services = factory_(owner);
  AddIn* current = addIn.get();
  addIns_.push_back(std::move(addIn));

  const std::size_t expertsBefore = experts_.size();
  bool returned = false;
  if (current->services) current->services->OpenRefusal();
  ExpertLoader* const outer = std::exchange(g_registering, this);
  AddIn* const outerLoading = std::exchange(loading_, current);
  const std::optional<Escaped> escaped = Run([&] {
    returned = entry(current->services.get(), &ExpertLoader::RegisterExpert, &current->terminate);
  });
  loading_ = outerLoading;
  g_registering = outer;
  const std::optional<std::string> reason =
      current->services ? current->services->CloseRefusal() : std::nullopt;

  if (current->refusedVersion) {
    LoadError(path, VersionMessage(*current->refusedVersion));
    return false;
  }
  if (escaped) {
    // The add-in did not start: what it registered before the exception goes again.
    ReleaseExpertsFrom(expertsBefore);
    LoadError(path, "its entry point raised an exception: " + escaped->message,
              {{"exception", JsonText(escaped->message)}});
    return false;
  }
  if (experts_.size() == expertsBefore) {
    // An expert refused for its ID string has had its load error.
    if (current->refusedIds > 0) return false;
    std::string message = returned ? "its entry point registered no expert"
                                   : "its entry point failed and registered no expert";
    Json details;
    if (reason) {
      message += ": " + *reason;
      details = {{"reason", JsonText(*reason)}};
    }
    LoadError(path, message, details);
    return false;
  }
  current->loaded = true;
  return true;
}

bool IDE_CALL ExpertLoader::RegisterExpert(ide::TIExpert* expert) {
  if (expert == nullptr) return false;
  ExpertLoader* self = g_registering;
  if (self == nullptr || self->loading_ == nullptr) {
    // Registration outside an entry point call: the IDE takes the reference and drops it.
    Guarded([&] { expert->Release(); });
    return false;
  }
  // AddRef, Release and GetVersion keep their slots in every interface version, so asking an
  // expert of another version, and releasing it, is safe; nothing else of it is called.
  int version = 0;
  if (const auto error = Guarded([&] { version = expert->GetVersion(); })) self->Report(*error);
  if (version != ide::kInterfaceVersion) {
    if (!self->loading_->refusedVersion) self->loading_->refusedVersion = version;
    if (const auto error = Guarded([&] { expert->Release(); })) self->Report(*error);
    return false;
  }
  // One expert per ID string: a second one is refused, naming the file of the first.
  std::optional<std::string> id;
  if (const auto error = Guarded([&] { id = expert->GetIDString(); })) self->Report(*error);
  if (id) {
    for (const Expert& loaded : self->experts_) {
      if (loaded.id != id) continue;
      ++self->loading_->refusedIds;
      self->LoadError(self->loading_->path,
                      "its expert's ID string '" + *id + "' is taken by the expert loaded from " +
                          loaded.path + "; the expert is refused",
                      {{"loaded", JsonText(loaded.path)}, {"id", JsonText(*id)}});
      if (const auto error = Guarded([&] { expert->Release(); })) self->Report(*error);
      return false;
    }
  }
  Expert entry;
  entry.expert = expert;
  entry.id = std::move(id);
  entry.path = self->loading_->path;
  if (const auto error = Guarded([&] { entry.name = expert->GetName(); })) self->Report(*error);
  self->experts_.push_back(entry);
  self->out_.Emit({{"type", "expert-loaded"},
                   {"path", JsonText(self->loading_->path)},
                   {"name", JsonText(entry.name)}});
  return true;
}

ReleaseResult ExpertLoader::ReleaseAll(bool quiet) {
  ReleaseResult result;
  result.experts = experts_.size();
  ReleaseExpertsFrom(0);
  // What is still in the menu now was leaked; its click handlers are the add-ins' code and
  // must go before the libraries do.
  result.remaining = tree_.CountAddInItems();
  tree_.RemoveAddInItems();
  for (auto it = addIns_.rbegin(); it != addIns_.rend(); ++it) {
    AddIn& addIn = **it;
    if (addIn.terminate == nullptr) continue;
    if (const auto error = Guarded([&] { addIn.terminate(); })) Report(*error);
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

ide::TIExpert* ExpertLoader::ExpertAt(std::size_t index) const {
  return index < experts_.size() ? experts_[index].expert : nullptr;
}

std::vector<std::string> ExpertLoader::ExpertNames() const {
  std::vector<std::string> names;
  for (const Expert& e : experts_) names.push_back(e.name);
  return names;
}

}  // namespace qzhost
