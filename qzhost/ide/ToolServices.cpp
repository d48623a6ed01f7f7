/*
 * Answers an add-in's tool-service calls from the shared Editor, the stored configuration and one
 * main menu object made at construction. File and project calls go straight to the Editor, so
 * their results follow its current state. A refusal reason is accepted only between OpenRefusal
 * and CloseRefusal, and the latter hands it over.
 */
#include "qzhost/ide/ToolServices.h"

#include <utility>

namespace qzhost {

ToolServicesImpl::ToolServicesImpl(MenuServices& menus, Editor& editor, OwnerTag owner,
                                   const ToolServicesConfig& config)
    : editor_(editor),
      owner_(owner),
      config_(config),
      mainMenu_(std::make_unique<MainMenuImpl>(menus, owner, config.withoutMenuBar)) {}

ToolServicesImpl::~ToolServicesImpl() = default;

bool ToolServicesImpl::CloseProject() { return editor_.CloseProject(); }
bool ToolServicesImpl::OpenProject(const std::string& path) { return editor_.OpenProject(path); }
// Writes nothing: the result only says whether a project is open.
bool ToolServicesImpl::SaveProject() { return editor_.project().has_value(); }
bool ToolServicesImpl::CloseFile(const std::string& path) { return editor_.CloseFile(path); }
bool ToolServicesImpl::SaveFile(const std::string& path) { return editor_.IsFileOpen(path); }
bool ToolServicesImpl::OpenFile(const std::string& path) { return editor_.OpenFile(path); }
bool ToolServicesImpl::ReloadFile(const std::string& path) { return editor_.IsFileOpen(path); }

std::string ToolServicesImpl::GetProjectName() { return editor_.project().value_or(""); }

int ToolServicesImpl::GetUnitCount() { return static_cast<int>(editor_.files().size()); }

std::string ToolServicesImpl::GetUnitName(int index) {
  const auto& files = editor_.files();
  // With two files open, 0 and 1 give names, while -1 and 2 give an empty string.
  if (index < 0 || static_cast<std::size_t>(index) >= files.size()) return "";
  return files[static_cast<std::size_t>(index)];
}

bool ToolServicesImpl::IsFileOpen(const std::string& path) { return editor_.IsFileOpen(path); }

ide::HWND ToolServicesImpl::GetParentHandle() { return config_.parentHandle; }

ide::Ref<ide::TIMainMenuIntf> ToolServicesImpl::GetMainMenu() {
  if (config_.withoutMainMenu) return {};
  // Counts the caller's reference; mainMenu_ still owns the object, so it dies with these
  // services.
  mainMenu_->AddRef();
  return ide::Ref<ide::TIMainMenuIntf>(mainMenu_.get());
}

bool ToolServicesImpl::SetRefusalReason(const std::string& reason) {
  if (!refusalOpen_) return false;
  // A later call within the same window replaces the earlier reason.
  refusalReason_ = reason;
  return true;
}

void ToolServicesImpl::OpenRefusal() {
  refusalOpen_ = true;
  refusalReason_.reset();
}

std::optional<std::string> ToolServicesImpl::CloseRefusal() {
  refusalOpen_ = false;
  // The exchange leaves the member empty, which merely moving from the optional would not.
  return std::exchange(refusalReason_, std::nullopt);
}

}  // namespace qzhost
