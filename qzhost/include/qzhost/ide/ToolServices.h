// ToolServices: the host's TIToolServices, one object per loaded add-in (and one for the
// host's own in-process callers), so that the items each one inserts are counted for it.
//
// SetRefusalReason keeps the add-in's text only while the loader has opened the refusal for the
// call of its entry point (OpenRefusal ... CloseRefusal); at any other time it keeps nothing.
//
// Borrows the MenuServices and the Editor; owns its main-menu object, which it hands out
// with one more reference on each GetMainMenu. The host owns the object itself (through a
// unique_ptr): references an add-in adds or ends are counted, but never free it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ide/ToolIntf.h"
#include "qzhost/ide/Editor.h"
#include "qzhost/menu/MenuServices.h"

namespace qzhost {

struct ToolServicesConfig {
  ide::HWND parentHandle = 0;
  bool withoutMainMenu = false;  // GetMainMenu gives nothing
  bool withoutMenuBar = false;   // GetMenuItems gives nothing
};

class ToolServicesImpl final : public ide::TIToolServices {
 public:
  ToolServicesImpl(MenuServices& menus, Editor& editor, OwnerTag owner,
                   const ToolServicesConfig& config);
  ~ToolServicesImpl() override;

  int AddRef() override { return ++count_; }
  int Release() override { return count_ > 0 ? --count_ : 0; }

  bool CloseProject() override;
  bool OpenProject(const std::string& path) override;
  bool SaveProject() override;
  bool CloseFile(const std::string& path) override;
  bool SaveFile(const std::string& path) override;
  bool OpenFile(const std::string& path) override;
  bool ReloadFile(const std::string& path) override;
  std::string GetProjectName() override;
  int GetUnitCount() override;
  std::string GetUnitName(int index) override;
  bool IsFileOpen(const std::string& path) override;
  ide::HWND GetParentHandle() override;
  ide::Ref<ide::TIMainMenuIntf> GetMainMenu() override;
  bool SetRefusalReason(const std::string& reason) override;

  // From now on SetRefusalReason keeps its text, the last one given.
  void OpenRefusal();
  // Ends that, and hands over the reason given since OpenRefusal, if any.
  std::optional<std::string> CloseRefusal();

  OwnerTag owner() const { return owner_; }

 private:
  Editor& editor_;
  OwnerTag owner_;
  ToolServicesConfig config_;
  std::unique_ptr<MainMenuImpl> mainMenu_;
  bool refusalOpen_ = false;
  std::optional<std::string> refusalReason_;
  int count_ = 1;
};

}  // namespace qzhost
