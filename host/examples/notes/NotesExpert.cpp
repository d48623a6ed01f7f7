// An add-in with settings of its own: one item in the IDE's Tools menu, directly above
// "Configure Tools...", whose caption shows the note kept in the current user's registry and
// how often the item was clicked. Each click counts itself in the registry, so the count goes
// on in the next session.
//
//   Software\Marhaven\QZ Notes   Note    REG_SZ     the note (made "(no note)" when missing)
//                                Clicks  REG_DWORD  the clicks so far
#include <string>

#include "classlib/Registry.h"
#include "ide/ExptIntf.h"
#include "ide/MenuNames.h"

namespace {

constexpr const char* kNotesKey = "Software\\Marhaven\\QZ Notes";

// The caption for a note and a count: "&Note: text", and " (n)" once it has been clicked.
std::string Caption(const std::string& note, int clicks) {
  std::string caption = "&Note: " + note;
  if (clicks > 0) caption += " (" + std::to_string(clicks) + ")";
  return caption;
}

class NotesExpert final : public ide::TIExpert {
 public:
  NotesExpert() {
    if (ide::ToolServices == nullptr) return;
    ReadSettings();
    ide::Ref<ide::TIMainMenuIntf> mainMenu = ide::ToolServices->GetMainMenu();
    if (!mainMenu) return;
    ide::Ref<ide::TIMenuItemIntf> tools = mainMenu->FindMenuItem(ide::menu::kToolsMenu);
    ide::Ref<ide::TIMenuItemIntf> anchor = mainMenu->FindMenuItem(ide::menu::kToolsToolsItem);
    if (!tools || !anchor) return;
    item_ = tools->InsertItem(anchor->GetIndex(), Caption(note_, clicks_), "NotesItem",
                              "Counts its clicks in the registry", 0, 0, 0,
                              ide::mfEnabled | ide::mfVisible,
                              ide::BindClick(this, &NotesExpert::Click));
  }
  ~NotesExpert() override { item_.Free(); }

  std::string GetName() override { return "NotesExpert"; }
  std::string GetAuthor() override { return "Example"; }
  std::string GetComment() override { return "Keeps a note and counts its clicks in the registry"; }
  std::string GetPage() override { return ""; }
  ide::HICON GetGlyph() override { return 0; }
  ide::TExpertStyle GetStyle() override { return ide::esAddIn; }
  ide::TExpertState GetState() override { return ide::esEnabled; }
  std::string GetIDString() override { return "Example.NotesExpert"; }
  std::string GetMenuText() override { return ""; }
  void Execute() override {}

 private:
  // The note and the count as the registry has them; a missing note is written, so that the
  // user finds the value to edit. A count of another type counts as none.
  void ReadSettings() {
    classlib::TRegistry registry;  // closes its key when it ends
    if (!registry.OpenKey(kNotesKey, true)) return;
    if (registry.ValueExists("Note")) {
      note_ = registry.ReadString("Note");
    } else {
      registry.WriteString("Note", note_);
    }
    if (registry.GetDataType("Clicks") == classlib::TRegDataType::rdInteger) {
      clicks_ = registry.ReadInteger("Clicks");
    }
  }

  // A registry error passes on to the IDE, which reports it; the caption then stays as it was.
  void Click(ide::TIMenuItemIntf* sender) {
    classlib::TRegistry registry;
    if (!registry.OpenKey(kNotesKey, true)) return;
    registry.WriteInteger("Clicks", clicks_ + 1);
    ++clicks_;
    sender->SetCaption(Caption(note_, clicks_));
  }

  ide::Ref<ide::TIMenuItemIntf> item_;
  std::string note_ = "(no note)";
  int clicks_ = 0;
};

}  // namespace

QZ_EXPERT_ENTRY_POINT {
  static_cast<void>(terminate);
  ide::ToolServices = toolServices;
  // The IDE takes the expert's reference and ends it with Release when it unloads the add-in.
  return registerProc(new NotesExpert());
}
