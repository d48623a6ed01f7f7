// An add-in with a menu and settings of its own: a top-level "&Notes" menu before Help, whose
// "&Show Note" item shows the note kept in the current user's registry in a message box, and
// whose "C&ount: N" item counts its clicks in the registry, so the count goes on in the next
// session. notes.qzs beside it is its test, run with qzhost --strict.
//
//   Software\Marhaven\QZ Notes   Note    REG_SZ     the note (made "(no note)" when missing)
//                                Clicks  REG_DWORD  the clicks so far
#include <string>

#include "classlib/Dialogs.h"
#include "classlib/Registry.h"
#include "ide/ExptIntf.h"
#include "ide/MenuNames.h"

namespace {

constexpr const char* kNotesKey = "Software\\Marhaven\\QZ Notes";
constexpr ide::TIMenuFlags kShown = ide::mfEnabled | ide::mfVisible;

std::string CountCaption(int clicks) { return "C&ount: " + std::to_string(clicks); }

class NotesExpert final : public ide::TIExpert {
 public:
  NotesExpert() {
    if (ide::ToolServices == nullptr) return;
    ReadSettings();
    ide::Ref<ide::TIMainMenuIntf> mainMenu = ide::ToolServices->GetMainMenu();
    if (!mainMenu) return;
    ide::Ref<ide::TIMenuItemIntf> bar = mainMenu->GetMenuItems();
    ide::Ref<ide::TIMenuItemIntf> help = mainMenu->FindMenuItem(ide::menu::kHelpMenu);
    if (!bar) return;
    // Before Help, or last when the IDE has none.
    const int index = help ? help->GetIndex() : -1;
    menu_ = bar->InsertItem(index, "&Notes", "NotesMenu", "", 0, 0, 0, kShown, nullptr);
    if (!menu_) return;
    show_ = menu_->InsertItem(-1, "&Show Note", "NotesShowItem", "Shows the note", 0, 0, 0, kShown,
                              ide::BindClick(this, &NotesExpert::Show));
    count_ = menu_->InsertItem(-1, CountCaption(clicks_), "NotesCountItem",
                               "Counts its clicks in the registry", 0, 0, 0, kShown,
                               ide::BindClick(this, &NotesExpert::Count));
  }
  // The items first, then their menu: each reference owns its item.
  ~NotesExpert() override {
    count_.Free();
    show_.Free();
    menu_.Free();
  }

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

  void Show(ide::TIMenuItemIntf*) {
    classlib::MessageDlg(note_, classlib::TMsgDlgType::mtInformation, classlib::mbOK, 0);
  }

  // A registry error passes on to the IDE, which shows it in its error box; the caption then
  // stays as it was.
  void Count(ide::TIMenuItemIntf* sender) {
    classlib::TRegistry registry;
    if (!registry.OpenKey(kNotesKey, true)) return;
    registry.WriteInteger("Clicks", clicks_ + 1);
    ++clicks_;
    sender->SetCaption(CountCaption(clicks_));
  }

  ide::Ref<ide::TIMenuItemIntf> menu_, show_, count_;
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
