// TConfigAboutFRM: the add-in's configuration dialog, with its About face.
//
// The list face edits the directory-menu entries and the parent-menu choice of the settings
// key (settings/SettingsKey.h) in memory, in the string grid RegStrGrid: row 0 is the header,
// rows 1 to RowCount - 2 are the entries in settings order, the last row is always the blank
// row, which Update turns into a new entry. The settings are read once, when the form is
// created, and written only by OK. The editing state (idle, editing, New, New edited) is held
// by nothing but the enabled flags of NewBTN, DeleteBTN, UpdateBTN, UndoBTN and RegStrGrid.
//
// The form also keeps the snapshot of the stored values that it loaded, so that OK never
// replaces silently what it could not show or what changed since: values that are not strings
// are named and replaced only when the user agrees, and a save that finds the stored list
// changed elsewhere (compared inside its own update) asks before overwriting it.
//
// The About face (AboutBtn swaps the two) shows the product, version and contact texts. A
// right-click on its logo shows or hides a note when the companion expert is installed, and a
// hidden phrase typed into the directory box and followed by Browse... gives the list face's
// logo a pop-up menu whose one command writes the IDE's menus, two levels deep, to
// menuitems.txt on the user's desktop.
//
// The form's controls come from its form resource TCONFIGABOUTFRM (resources/ConfigAboutFRM.dfm),
// embedded in the add-in: the form owns them, and the fields below borrow them. The form
// borrows the class library's Application and Screen and the host's tool services.
//
// The configure command (ConfigureCommand.h) is defined in Config.cpp: it shows the dialog
// modally and rebuilds the expert's menus after OK.
#pragma once

#include <string>

#include "classlib/Buttons.h"
#include "classlib/ExtCtrls.h"
#include "classlib/FormReader.h"
#include "classlib/Forms.h"
#include "classlib/Grids.h"
#include "classlib/Menus.h"
#include "classlib/Panel.h"
#include "classlib/StdCtrls.h"
#include "settings/SettingsKey.h"

namespace qz {

// The name of the form resource, an kRtRcData resource of the add-in.
inline constexpr const char* kConfigFormResource = "TCONFIGABOUTFRM";
// The texts the About face shows.
inline constexpr const char* kVersionText = "Version 1.02.0";
inline constexpr const char* kContactEMail = "qz-expert@example.org";
inline constexpr const char* kContactWeb = "https://qz-expert.example.org/";
// What Browse... looks for in the upper-cased directory text.
inline constexpr const char* kHiddenPhrase = "OWLS FLY LOW";
// The IDE's list of experts, and the file name of the companion expert in it.
inline constexpr const char* kExpertsKey = "Software\\Borland\\Delphi\\4.0\\Experts";
inline constexpr const char* kCompanionExpertFile = "KTVEXPRT.DLL";
// The menu list's file, in the user's desktop folder (os::DesktopDir()).
inline constexpr const char* kMenuListFile = "menuitems.txt";

// "Yes" for true, "No" for false: the text of a flag cell of the grid.
std::string YesNoText(bool value);

// The contact text of the About face: the sentence, LF CR TAB, the e-mail address, LF CR,
// "or visit", LF CR TAB and the web address.
std::string ContactText();

// The file-name part of an expert's path as the IDE's expert list stores it: the text after
// the last "\", ":" or "/", or the whole text when it has none of them.
std::string ExpertFileName(const std::string& path);

class TConfigAboutFRM : public classlib::TForm, public classlib::TPublishedMethods {
 public:
  // Reads the form resource (binding the handlers below by name), finds the controls, then
  // raises OnCreate (FormCreate), which loads the settings. Throws EResNotFound or EReadError
  // when the resource is missing or broken, and passes on a registry error of the load; what
  // was created is freed again.
  explicit TConfigAboutFRM(classlib::TComponent* AOwner);
  std::string ClassName() const override { return "TConfigAboutFRM"; }

  // Controls of the form, owned by it.
  classlib::TPanel* ListPNL = nullptr;
  classlib::TImage* ProgramIcon1 = nullptr;
  classlib::TComboBox* ParentMenuCBX = nullptr;
  classlib::TStringGrid* RegStrGrid = nullptr;
  classlib::TBitBtn* UpBTN = nullptr;
  classlib::TBitBtn* DownBTN = nullptr;
  classlib::TButton* NewBTN = nullptr;
  classlib::TButton* UpdateBTN = nullptr;
  classlib::TButton* UndoBTN = nullptr;
  classlib::TButton* DeleteBTN = nullptr;
  classlib::TEdit* CaptionEBX = nullptr;
  classlib::TEdit* DirEBX = nullptr;
  classlib::TButton* BrowsePBT = nullptr;
  classlib::TCheckBox* DprXBX = nullptr;
  classlib::TCheckBox* DpkXBX = nullptr;
  classlib::TCheckBox* PasXBX = nullptr;
  classlib::TCheckBox* DirXBX = nullptr;
  classlib::TPanel* AboutPNL = nullptr;
  classlib::TImage* ProgramIcon2 = nullptr;
  classlib::TLabel* ProductNameLAB = nullptr;
  classlib::TLabel* Version = nullptr;
  classlib::TLabel* Copyright = nullptr;
  classlib::TLabel* ContactLBL = nullptr;
  classlib::TLabel* KTVLabel = nullptr;
  classlib::TLabel* AvailableLAB = nullptr;
  classlib::TLabel* ChangesLAB = nullptr;
  classlib::TBitBtn* OKBtn = nullptr;
  classlib::TBitBtn* CancelBtn = nullptr;
  classlib::TBitBtn* AboutBtn = nullptr;
  classlib::TPopupMenu* DebugPopup = nullptr;

  // Handlers bound by the form resource; Sender is not used.
  void FormCreate(classlib::TObject* Sender);
  void RegStrGridClick(classlib::TObject* Sender);
  void RecordChanged(classlib::TObject* Sender);
  void NewBTNClick(classlib::TObject* Sender);
  void UndoBTNClick(classlib::TObject* Sender);
  void UpdateBTNClick(classlib::TObject* Sender);
  void DeleteBTNClick(classlib::TObject* Sender);
  void UpBTNClick(classlib::TObject* Sender);
  void DownBTNClick(classlib::TObject* Sender);
  void OKBtnClick(classlib::TObject* Sender);
  void BrowsePBTClick(classlib::TObject* Sender);
  void AboutBtnClick(classlib::TObject* Sender);
  void ProgramIcon2MouseDown(classlib::TObject* Sender, classlib::TMouseButton Button,
                             classlib::TShiftState Shift, int X, int Y);
  void CreateListofDelphimenuitems1Click(classlib::TObject* Sender);

  // Whether the IDE's expert list (kExpertsKey, opened read-only and never created) holds a
  // plain string value whose file-name part, in upper case, is kCompanionExpertFile.
  bool CompanionExpertInstalled();

 private:
  // Fills the parent-menu box and the grid from the settings key.
  void LoadSettings();
  // Writes the grid's entries and the parent-menu choice, all or nothing, under the
  // hourglass, then sets the modal result to OK. When the stored values differ from the loaded
  // snapshot, asks first; any answer but Yes writes nothing and leaves the dialog open. A
  // registry error passes on, the stored list left as it was and the modal result untouched.
  void SaveSettings();
  // True when the loaded settings hold no value that is not a string, or the user agrees to
  // replace those that do (they are named in the question).
  bool ConfirmReplacingUnreadable();
  // Commits the edit area to the selected row; false (after an error box) when the directory
  // does not exist.
  bool UpdateRecord();
  // Whether the edit area holds something not committed: always in the New state (grid
  // disabled), else EditsDifferFromRow.
  bool RecordPending();
  bool EditsDifferFromRow();
  void SetIdleButtons();
  // The selected row: the top of the grid's selection.
  int SelectedRow() const;
  // Selects one whole row.
  void SelectRow(int row);
  void SwapRows(int a, int b);
  // The About face's texts that FormCreate sets after the list is loaded.
  void PrepareAboutTexts();

  // The stored values as LoadSettings read them, or as the user agreed to overwrite them.
  SettingsSnapshot loaded_;
};

}  // namespace qz
