// The configuration dialog: the form's construction, its list face and the configure command.
// The About face and the hidden diagnostics are in ConfigAbout.cpp.
#include "Config.h"

#include <memory>
#include <utility>
#include <vector>

#include "ConfigureCommand.h"
#include "Exprt.h"
#include "HourGlass.h"
#include "bshellunit.h"
#include "classlib/Dialogs.h"
#include "classlib/Resources.h"
#include "classlib/SysUtils.h"
#include "settings/SettingsKey.h"

namespace qz {

namespace {

// An address inside the add-in, for the handle of its own module (and so its resources).
constexpr char kModuleAnchor = 0;

// The grid's columns: caption, directory and the four flags in FileTypes order.
enum Column : int { kCaptionCol = 0, kDirectoryCol, kDprCol, kDpkCol, kPasCol, kDirCol };
constexpr int kColumnCount = 6;
constexpr const char* kHeaders[kColumnCount] = {
    "SubMenu Caption", "Directory Path", "Dpr", "Dpk", "Pas", "Dir"};
constexpr int kCaptionWidth = 120;
constexpr int kDirectoryWidth = 200;
constexpr int kFlagWidth = 30;

constexpr const char* kBrowseCaption = "Select a directory...";
constexpr const char* kPendingQuestion =
    "The last item was not updated. Do you want to save your last changes?";
constexpr const char* kUnreadableQuestion =
    "Some settings could not be read, because they are not text: %s. Saving will replace "
    "them. Do you want to replace them?";
constexpr const char* kChangedStatement =
    "The directory menus were changed outside this dialog since it was opened.";
constexpr const char* kChangedUnreadableNote =
    " Some of the stored settings are not text and will be replaced too: %s.";
constexpr const char* kChangedQuestion = " Do you want to replace the stored menus with this list?";
constexpr const char* kCannotSave =
    "The settings cannot be saved: %s. The list stays as you edited "
    "it: OK tries again, Cancel closes the dialog without saving.";
constexpr int kOwnParentMenuItem = 0;  // "QZ E&xpert"
constexpr int kFileMenuItem = 1;       // "Delphi File Menu": stored as the empty text

// The text with its one "%s" replaced by the names, joined with ", ".
std::string WithNames(const char* text, const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  std::string result(text);
  return result.replace(result.find("%s"), 2, joined);
}

// A confirmation (Yes, No, Cancel): true only for Yes.
bool Confirmed(const std::string& question) {
  return classlib::MessageDlg(question, classlib::TMsgDlgType::mtConfirmation,
                              classlib::mbYesNoCancel, 0) == classlib::mrYes;
}

}  // namespace

std::string YesNoText(bool value) { return value ? "Yes" : "No"; }

TConfigAboutFRM::TConfigAboutFRM(classlib::TComponent* AOwner) : TForm(AOwner) {
  classlib::TMethodTable& methods = PublishedMethods();
  methods.Add("FormCreate", this, &TConfigAboutFRM::FormCreate);
  methods.Add("RegStrGridClick", this, &TConfigAboutFRM::RegStrGridClick);
  methods.Add("RecordChanged", this, &TConfigAboutFRM::RecordChanged);
  methods.Add("NewBTNClick", this, &TConfigAboutFRM::NewBTNClick);
  methods.Add("UndoBTNClick", this, &TConfigAboutFRM::UndoBTNClick);
  methods.Add("UpdateBTNClick", this, &TConfigAboutFRM::UpdateBTNClick);
  methods.Add("DeleteBTNClick", this, &TConfigAboutFRM::DeleteBTNClick);
  methods.Add("UpBTNClick", this, &TConfigAboutFRM::UpBTNClick);
  methods.Add("DownBTNClick", this, &TConfigAboutFRM::DownBTNClick);
  methods.Add("OKBtnClick", this, &TConfigAboutFRM::OKBtnClick);
  methods.Add("BrowsePBTClick", this, &TConfigAboutFRM::BrowsePBTClick);
  methods.Add("AboutBtnClick", this, &TConfigAboutFRM::AboutBtnClick);
  methods.Add("ProgramIcon2MouseDown", this, &TConfigAboutFRM::ProgramIcon2MouseDown);
  methods.Add("CreateListofDelphimenuitems1Click", this,
              &TConfigAboutFRM::CreateListofDelphimenuitems1Click);
  classlib::ReadComponentResource(*this, classlib::HInstanceOf(&kModuleAnchor),
                                  kConfigFormResource);

  using classlib::FindChild;
  ListPNL = &FindChild<classlib::TPanel>(*this, "ListPNL");
  ProgramIcon1 = &FindChild<classlib::TImage>(*this, "ProgramIcon1");
  ParentMenuCBX = &FindChild<classlib::TComboBox>(*this, "ParentMenuCBX");
  RegStrGrid = &FindChild<classlib::TStringGrid>(*this, "RegStrGrid");
  UpBTN = &FindChild<classlib::TBitBtn>(*this, "UpBTN");
  DownBTN = &FindChild<classlib::TBitBtn>(*this, "DownBTN");
  NewBTN = &FindChild<classlib::TButton>(*this, "NewBTN");
  UpdateBTN = &FindChild<classlib::TButton>(*this, "UpdateBTN");
  UndoBTN = &FindChild<classlib::TButton>(*this, "UndoBTN");
  DeleteBTN = &FindChild<classlib::TButton>(*this, "DeleteBTN");
  CaptionEBX = &FindChild<classlib::TEdit>(*this, "CaptionEBX");
  DirEBX = &FindChild<classlib::TEdit>(*this, "DirEBX");
  BrowsePBT = &FindChild<classlib::TButton>(*this, "BrowsePBT");
  DprXBX = &FindChild<classlib::TCheckBox>(*this, "DprXBX");
  DpkXBX = &FindChild<classlib::TCheckBox>(*this, "DpkXBX");
  PasXBX = &FindChild<classlib::TCheckBox>(*this, "PasXBX");
  DirXBX = &FindChild<classlib::TCheckBox>(*this, "DirXBX");
  AboutPNL = &FindChild<classlib::TPanel>(*this, "AboutPNL");
  ProgramIcon2 = &FindChild<classlib::TImage>(*this, "ProgramIcon2");
  ProductNameLAB = &FindChild<classlib::TLabel>(*this, "ProductNameLAB");
  Version = &FindChild<classlib::TLabel>(*this, "Version");
  Copyright = &FindChild<classlib::TLabel>(*this, "Copyright");
  ContactLBL = &FindChild<classlib::TLabel>(*this, "ContactLBL");
  KTVLabel = &FindChild<classlib::TLabel>(*this, "KTVLabel");
  AvailableLAB = &FindChild<classlib::TLabel>(*this, "AvailableLAB");
  ChangesLAB = &FindChild<classlib::TLabel>(*this, "ChangesLAB");
  OKBtn = &FindChild<classlib::TBitBtn>(*this, "OKBtn");
  CancelBtn = &FindChild<classlib::TBitBtn>(*this, "CancelBtn");
  AboutBtn = &FindChild<classlib::TBitBtn>(*this, "AboutBtn");
  DebugPopup = &FindChild<classlib::TPopupMenu>(*this, "DebugPopup");

  DoCreate();
}

void TConfigAboutFRM::FormCreate(classlib::TObject* /*Sender*/) {
  Version->SetCaption(kVersionText);
  RegStrGrid->SetColCount(kColumnCount);
  for (int col = 0; col < kColumnCount; ++col) RegStrGrid->SetCell(col, 0, kHeaders[col]);
  RegStrGrid->SetColWidth(kCaptionCol, kCaptionWidth);
  RegStrGrid->SetColWidth(kDirectoryCol, kDirectoryWidth);
  for (int col = kDprCol; col < RegStrGrid->ColCount(); ++col) {
    RegStrGrid->SetColWidth(col, kFlagWidth);
  }
  LoadSettings();
  RegStrGridClick(RegStrGrid);
  PrepareAboutTexts();
}

void TConfigAboutFRM::LoadSettings() {
  SettingsKey key;
  // A key that cannot be opened leaves the design state: the header, the blank row and a
  // parent-menu box with nothing selected.
  if (!key.Opened()) return;
  // What is shown is decoded from the very values that the save compares against.
  loaded_ = key.Snapshot();
  const StoredSettings settings = loaded_.Decoded();

  const std::optional<std::string>& parentMenu = settings.ParentMenu;
  if (parentMenu && !classlib::Trim(*parentMenu).empty()) {
    ParentMenuCBX->SetText(*parentMenu);
  } else {
    ParentMenuCBX->SetItemIndex(kFileMenuItem);
  }

  const int count = static_cast<int>(settings.Entries.size());
  RegStrGrid->SetRowCount(count + 2);  // the header, the entries and the blank row
  for (int row = 1; row <= count; ++row) {
    const DirectoryMenuEntry& entry = settings.Entries[static_cast<std::size_t>(row - 1)];
    RegStrGrid->SetCell(kCaptionCol, row, entry.Caption);
    RegStrGrid->SetCell(kDirectoryCol, row, entry.Directory);
    RegStrGrid->SetCell(kDprCol, row, YesNoText(entry.FileTypes.ShowDpr));
    RegStrGrid->SetCell(kDpkCol, row, YesNoText(entry.FileTypes.ShowDpk));
    RegStrGrid->SetCell(kPasCol, row, YesNoText(entry.FileTypes.ShowPas));
    RegStrGrid->SetCell(kDirCol, row, YesNoText(entry.FileTypes.ShowSubDirs));
  }
}

int TConfigAboutFRM::SelectedRow() const { return RegStrGrid->Selection().Top; }

void TConfigAboutFRM::SelectRow(int row) {
  RegStrGrid->SetSelection({0, row, RegStrGrid->ColCount() - 1, row});
}

void TConfigAboutFRM::RegStrGridClick(classlib::TObject* /*Sender*/) {
  const int row = SelectedRow();
  // Each change below raises the control's own change event (RecordChanged), so the buttons
  // are set idle last.
  CaptionEBX->SetText(RegStrGrid->Cells(kCaptionCol, row));
  DirEBX->SetText(RegStrGrid->Cells(kDirectoryCol, row));
  DprXBX->SetChecked(RegStrGrid->Cells(kDprCol, row) != "No");
  DpkXBX->SetChecked(RegStrGrid->Cells(kDpkCol, row) != "No");
  PasXBX->SetChecked(RegStrGrid->Cells(kPasCol, row) != "No");
  DirXBX->SetChecked(RegStrGrid->Cells(kDirCol, row) != "No");
  SetIdleButtons();
}

void TConfigAboutFRM::RecordChanged(classlib::TObject* /*Sender*/) {
  DeleteBTN->SetEnabled(false);
  NewBTN->SetEnabled(false);
  UpdateBTN->SetEnabled(true);
  UndoBTN->SetEnabled(true);
}

void TConfigAboutFRM::SetIdleButtons() {
  DeleteBTN->SetEnabled(true);
  NewBTN->SetEnabled(true);
  UpdateBTN->SetEnabled(false);
  UndoBTN->SetEnabled(false);
}

void TConfigAboutFRM::NewBTNClick(classlib::TObject* /*Sender*/) {
  DeleteBTN->SetEnabled(false);
  NewBTN->SetEnabled(false);
  SelectRow(RegStrGrid->RowCount() - 1);
  RegStrGrid->SetEnabled(false);
  DirEBX->SetText("");
  CaptionEBX->SetText("");
  DprXBX->SetChecked(true);
  DpkXBX->SetChecked(true);
  PasXBX->SetChecked(true);
  DirXBX->SetChecked(true);
  if (CaptionEBX->CanFocus()) CaptionEBX->SetFocus();
  SetIdleButtons();
}

void TConfigAboutFRM::UndoBTNClick(classlib::TObject* /*Sender*/) {
  DeleteBTN->SetEnabled(true);
  NewBTN->SetEnabled(true);
  RegStrGrid->SetEnabled(true);
  RegStrGridClick(RegStrGrid);
}

void TConfigAboutFRM::UpdateBTNClick(classlib::TObject* /*Sender*/) {
  static_cast<void>(UpdateRecord());
}

bool TConfigAboutFRM::UpdateRecord() {
  const std::string& directory = DirEBX->Text();
  if (!classlib::DirectoryExists(directory)) {
    classlib::MessageDlg("Path \"" + directory + "\" does not exist. Please specify a new path.",
                         classlib::TMsgDlgType::mtError, classlib::mbOK, 0);
    if (DirEBX->CanFocus()) DirEBX->SetFocus();
    return false;
  }
  const int row = SelectedRow();
  RegStrGrid->SetCell(kCaptionCol, row, CaptionEBX->Text());
  RegStrGrid->SetCell(kDirectoryCol, row, directory);
  RegStrGrid->SetCell(kDprCol, row, YesNoText(DprXBX->Checked()));
  RegStrGrid->SetCell(kDpkCol, row, YesNoText(DpkXBX->Checked()));
  RegStrGrid->SetCell(kPasCol, row, YesNoText(PasXBX->Checked()));
  RegStrGrid->SetCell(kDirCol, row, YesNoText(DirXBX->Checked()));
  // The blank row was filled: a new blank row goes behind it; the selection stays.
  if (row == RegStrGrid->RowCount() - 1) RegStrGrid->SetRowCount(RegStrGrid->RowCount() + 1);
  UndoBTNClick(UndoBTN);
  return true;
}

void TConfigAboutFRM::DeleteBTNClick(classlib::TObject* /*Sender*/) {
  const int row = SelectedRow();
  const int rowCount = RegStrGrid->RowCount();
  if (row == rowCount - 1) return;  // the blank row is never deleted
  for (int k = row; k <= rowCount - 2; ++k) {
    for (int col = 0; col < RegStrGrid->ColCount(); ++col) {
      RegStrGrid->SetCell(col, k, RegStrGrid->Cells(col, k + 1));
    }
  }
  RegStrGrid->SetRowCount(rowCount - 1);
  RegStrGridClick(RegStrGrid);
}

void TConfigAboutFRM::SwapRows(int a, int b) {
  for (int col = 0; col < RegStrGrid->ColCount(); ++col) {
    std::string cell = RegStrGrid->Cells(col, a);
    RegStrGrid->SetCell(col, a, RegStrGrid->Cells(col, b));
    RegStrGrid->SetCell(col, b, cell);
  }
}

void TConfigAboutFRM::UpBTNClick(classlib::TObject* /*Sender*/) {
  const int row = SelectedRow();
  // Only an entry other than the first moves up; never the blank row.
  if (row <= 1 || row >= RegStrGrid->RowCount() - 1) return;
  SwapRows(row - 1, row);
  SelectRow(row - 1);
}

void TConfigAboutFRM::DownBTNClick(classlib::TObject* /*Sender*/) {
  const int row = SelectedRow();
  // Only an entry other than the last moves down; never into the blank row.
  if (row >= RegStrGrid->RowCount() - 2) return;
  SwapRows(row, row + 1);
  SelectRow(row + 1);
}

bool TConfigAboutFRM::RecordPending() {
  if (!RegStrGrid->Enabled()) return true;  // the New state, typed into or not
  return EditsDifferFromRow();
}

bool TConfigAboutFRM::EditsDifferFromRow() {
  const int row = SelectedRow();
  if (CaptionEBX->Text() != RegStrGrid->Cells(kCaptionCol, row)) return true;
  if (DirEBX->Text() != RegStrGrid->Cells(kDirectoryCol, row)) return true;
  // A checked box matches only a "Yes" cell, so the blank row's empty cells never match.
  const std::pair<const classlib::TCheckBox*, int> flags[] = {
      {DprXBX, kDprCol}, {DpkXBX, kDpkCol}, {PasXBX, kPasCol}, {DirXBX, kDirCol}};
  for (const auto& [box, col] : flags) {
    if (box->Checked() != (RegStrGrid->Cells(col, row) == "Yes")) return true;
  }
  return false;
}

void TConfigAboutFRM::OKBtnClick(classlib::TObject* /*Sender*/) {
  if (RecordPending()) {
    const int answer = classlib::MessageDlg(kPendingQuestion, classlib::TMsgDlgType::mtConfirmation,
                                            classlib::mbYesNoCancel, 0);
    if (answer == classlib::mrCancel) return;
    if (answer == classlib::mrYes && !UpdateRecord()) return;
    // No: the uncommitted edits are dropped.
  }
  if (!ConfirmReplacingUnreadable()) return;
  SaveSettings();
}

bool TConfigAboutFRM::ConfirmReplacingUnreadable() {
  const std::vector<std::string> unreadable = loaded_.Unreadable();
  return unreadable.empty() || Confirmed(WithNames(kUnreadableQuestion, unreadable));
}

void TConfigAboutFRM::SaveSettings() {
  std::vector<DirectoryMenuEntry> rows;
  for (int row = 1; row <= RegStrGrid->RowCount() - 2; ++row) {
    const auto on = [this, row](int col) { return RegStrGrid->Cells(col, row) == "Yes"; };
    DirectoryMenuEntry entry;
    entry.Caption = RegStrGrid->Cells(kCaptionCol, row);
    entry.Directory = RegStrGrid->Cells(kDirectoryCol, row);
    entry.FileTypes.ShowDpr = on(kDprCol);
    entry.FileTypes.ShowDpk = on(kDpkCol);
    entry.FileTypes.ShowPas = on(kPasCol);
    entry.FileTypes.ShowSubDirs = on(kDirCol);
    rows.push_back(std::move(entry));
  }
  std::string parentMenu;
  switch (ParentMenuCBX->ItemIndex()) {
    case kOwnParentMenuItem:
      parentMenu = ParentMenuCBX->Items()[kOwnParentMenuItem];
      break;
    case kFileMenuItem:
      break;  // no own parent menu: the empty text
    default:
      parentMenu = ParentMenuCBX->Text();  // a typed caption, untrimmed
      break;
  }
  // Written as one update: a registry error (a hive or key that may not be written, a lock
  // held too long, a full disk) leaves the stored list as it was, and the error box says so and
  // why, without the hourglass; the modal result stays unset, so the dialog stays open with the
  // user's list. A key that cannot be opened writes nothing and still closes the dialog. A list
  // changed elsewhere is overwritten only when the user says so, and only as it is stored at
  // that moment: if it changes again while the question is open, the next attempt asks again.
  for (;;) {
    SettingsSnapshot current;
    SaveOutcome outcome;
    try {
      const HourGlassCursor hourGlass;
      outcome = WriteSettingsIfUnchanged(rows, parentMenu, loaded_, current);
    } catch (const classlib::ERegistryException& e) {
      const std::string reason = e.what();
      classlib::MessageDlg(WithNames(kCannotSave, {reason}), classlib::TMsgDlgType::mtError,
                           classlib::mbOK, 0);
      return;
    }
    if (outcome != SaveOutcome::kChangedElsewhere) break;
    std::string question = kChangedStatement;
    if (const std::vector<std::string> unreadable = current.Unreadable(); !unreadable.empty()) {
      question += WithNames(kChangedUnreadableNote, unreadable);
    }
    if (!Confirmed(question + kChangedQuestion)) return;  // stays open; nothing was written
    loaded_ = std::move(current);
  }
  SetModalResult(classlib::mrOk);
}

void TConfigAboutFRM::BrowsePBTClick(classlib::TObject* /*Sender*/) {
  if (classlib::UpperCase(DirEBX->Text()) == kHiddenPhrase) {
    ProgramIcon1->SetPopupMenu(DebugPopup);
    return;
  }
  std::string folder = DirEBX->Text();
  // Setting a different text raises the box's change event: the editing state.
  if (BrowseForFolder(kBrowseCaption, "", folder)) DirEBX->SetText(folder);
}

void RunConfigureCommand(TQZExpert& expert) {
  // Freed on every path; the application, its owner, lets go of it then.
  const auto dialog = std::make_unique<TConfigAboutFRM>(classlib::Application);
  if (dialog->ShowModal() == classlib::mrOk) {
    const HourGlassCursor hourGlass;
    expert.RebuildMenus(true);
  }
}

}  // namespace qz
