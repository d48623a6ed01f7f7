// The configuration dialog's About face and its two hidden diagnostics: the companion-expert
// note on the About face's logo and the menu list behind the list face's logo.
#include <string>

#include "Config.h"
#include "classlib/Classes.h"
#include "classlib/Registry.h"
#include "classlib/SysUtils.h"
#include "ide/ToolIntf.h"
#include "os/Paths.h"

namespace qz {

namespace {

constexpr const char* kVersionPattern = "<VERSION>";
constexpr const char* kThisVersion = "4";   // the Delphi version this edition is for
constexpr const char* kOtherVersion = "3";  // the edition that is also available

// The three blanks before each child line of the menu list.
constexpr const char* kChildIndent = "   ";

std::string MenuLine(ide::TIMenuItemIntf& item) {
  return item.GetCaption() + "," + item.GetName() + "," + std::to_string(item.GetIndex());
}

}  // namespace

std::string ContactText() {
  return std::string("For bug reports, suggestions or comments please contact : ") +
         "\x0A\x0D\x09" + kContactEMail + "\x0A\x0D" + "or visit" + "\x0A\x0D\x09" + kContactWeb;
}

std::string ExpertFileName(const std::string& path) {
  // The expert list holds Windows paths ("\" and ":"); "/" is a separator there as well, and
  // the only one of a POSIX path.
  const std::size_t last = path.find_last_of("\\:/");
  return last == std::string::npos ? path : path.substr(last + 1);
}

void TConfigAboutFRM::PrepareAboutTexts() {
  ProductNameLAB->SetCaption(
      classlib::ReplaceTextAll(ProductNameLAB->Caption(), kVersionPattern, kThisVersion));
  AvailableLAB->SetCaption(
      classlib::ReplaceTextAll(AvailableLAB->Caption(), kVersionPattern, kOtherVersion));
  ContactLBL->SetCaption(ContactText());
}

void TConfigAboutFRM::AboutBtnClick(classlib::TObject* /*Sender*/) {
  AboutPNL->SetVisible(!AboutPNL->Visible());
  ListPNL->SetVisible(!ListPNL->Visible());
  ChangesLAB->SetVisible(!ChangesLAB->Visible());
  OKBtn->SetEnabled(!OKBtn->Enabled());
  CancelBtn->SetEnabled(!CancelBtn->Enabled());
  AboutBtn->SetCaption(AboutPNL->Visible() ? "&Config" : "&About");
  // Enter and Escape reach only the buttons that can be pressed.
  OKBtn->SetDefault(OKBtn->Enabled());
  CancelBtn->SetCancel(CancelBtn->Enabled());
}

void TConfigAboutFRM::ProgramIcon2MouseDown(classlib::TObject* /*Sender*/,
                                            classlib::TMouseButton Button,
                                            classlib::TShiftState /*Shift*/, int /*X*/, int /*Y*/) {
  if (Button != classlib::TMouseButton::mbRight) return;
  // Asked afresh at every right-click.
  if (CompanionExpertInstalled()) KTVLabel->SetVisible(!KTVLabel->Visible());
}

bool TConfigAboutFRM::CompanionExpertInstalled() {
  classlib::TRegistry registry;
  if (!registry.OpenKeyReadOnly(kExpertsKey)) return false;
  for (const std::string& name : registry.GetValueNames()) {
    // Plain strings only: an expandable string naming the companion does not count.
    if (registry.GetDataType(name) != classlib::TRegDataType::rdString) continue;
    if (classlib::UpperCase(ExpertFileName(registry.ReadString(name))) == kCompanionExpertFile) {
      return true;
    }
  }
  return false;
}

void TConfigAboutFRM::CreateListofDelphimenuitems1Click(classlib::TObject* /*Sender*/) {
  if (ide::ToolServices == nullptr) return;
  classlib::TStringList lines;
  // Released in reverse order on every path: the menu bar before the main menu.
  const ide::Ref<ide::TIMainMenuIntf> mainMenu = ide::ToolServices->GetMainMenu();
  if (!mainMenu) return;
  const ide::Ref<ide::TIMenuItemIntf> menuBar = mainMenu->GetMenuItems();
  if (!menuBar) return;
  const int count = menuBar->GetItemCount();
  for (int i = 0; i < count; ++i) {
    const ide::Ref<ide::TIMenuItemIntf> item = menuBar->GetItem(i);
    if (!item) continue;
    lines.Add(MenuLine(*item));
    const int childCount = item->GetItemCount();
    for (int j = 0; j < childCount; ++j) {
      const ide::Ref<ide::TIMenuItemIntf> child = item->GetItem(j);
      if (child) lines.Add(kChildIndent + MenuLine(*child));
    }
  }
  // A file that cannot be written raises EFileError, which the default error report shows.
  lines.SaveToFile(os::DesktopDir() + classlib::PathDelim + kMenuListFile);
}

}  // namespace qz
