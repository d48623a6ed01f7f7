// An add-in built against a copy of the SDK headers one interface version ahead of this host
// (tests/host/CMakeLists.txt makes the copy), linked so that unreferenced sections are dropped.
// The host must refuse it from its file alone: each piece of its code that runs (its static
// initialiser, which runs when the library loads, its entry point and its expert's
// constructor, which calls the host) appends a line to the file that QZ_NEWER_ADDIN_MARK
// names, so any of it that ran leaves a trace.
#include <cstdlib>
#include <fstream>
#include <string>

#include "ide/ExptIntf.h"
#include "ide/MenuNames.h"

static_assert(ide::kInterfaceVersion == QZ_NEWER_INTERFACE_VERSION,
              "built against the copy of the SDK headers, not the live ones");

namespace {

void Mark(const std::string& what) {
  const char* file = std::getenv("QZ_NEWER_ADDIN_MARK");
  if (file == nullptr || *file == '\0') return;
  std::ofstream(file, std::ios::app | std::ios::binary) << what << '\n';
}

[[maybe_unused]] const bool kMarkedOnLoad = (Mark("static initialiser"), true);

class NewerExpert final : public ide::TIExpert {
 public:
  NewerExpert() {
    Mark("constructor");
    if (ide::ToolServices == nullptr) return;
    ide::Ref<ide::TIMainMenuIntf> mainMenu = ide::ToolServices->GetMainMenu();
    if (mainMenu) tools_ = mainMenu->FindMenuItem(ide::menu::kToolsMenu);
  }
  std::string GetName() override { return "NewerExpert"; }
  std::string GetAuthor() override { return ""; }
  std::string GetComment() override { return ""; }
  std::string GetPage() override { return ""; }
  ide::HICON GetGlyph() override { return 0; }
  ide::TExpertStyle GetStyle() override { return ide::esAddIn; }
  ide::TExpertState GetState() override { return 0; }
  std::string GetIDString() override { return "Test.NewerExpert"; }
  std::string GetMenuText() override { return ""; }
  void Execute() override {}

 private:
  ide::Ref<ide::TIMenuItemIntf> tools_;
};

}  // namespace

QZ_EXPERT_ENTRY_POINT {
  static_cast<void>(terminate);
  Mark("entry point");
  ide::ToolServices = toolServices;
  return registerProc(new NewerExpert());
}
