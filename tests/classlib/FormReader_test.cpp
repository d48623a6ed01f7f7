/*
 * Checks the reader that builds a form's components from a text description, given directly or
 * stored as a module resource. A test form publishes named handlers, the reader binds the events
 * in the text to them by name, and simulated user input then shows through a shared log which
 * handlers ran. Reading must raise no event, and references may name components that come later in
 * the text. A text with an error must give its line number and leave the form without new
 * components and with its old name.
 */
#include "classlib/FormReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "classlib/Buttons.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Grids.h"
#include "classlib/Menus.h"
#include "classlib/Panel.h"
#include "classlib/StdCtrls.h"

namespace classlib {
namespace {

// A form class that publishes its handlers; each handler logs its name.
class TTestForm : public TForm, public TPublishedMethods {
 public:
  // The name "Original" lets a test see whether a failed read changed the form. The handlers in
  // the loop capture only a pointer to their name, which stays valid because string literals live
  // as long as the program.
  TTestForm() : TForm(nullptr) {
    SetName("Original");
    for (const char* name : {"FormCreate", "OKBtnClick", "RecordChanged", "CreateListClick"}) {
      PublishedMethods().Add(name, [this, name](TObject*) { log.push_back(name); });
    }
    // Registered with its own signature, so the reader can tell it from the plain handlers and
    // refuse it for an event such as OnClick.
    PublishedMethods().Add("ProgramIcon2MouseDown", this, &TTestForm::ProgramIcon2MouseDown);
  }
  // The reader compares this with the class named on the first line of the text; a text for a
  // TOtherForm is refused.
  std::string ClassName() const override { return "TTestForm"; }

  void ProgramIcon2MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    log.push_back(button == TMouseButton::mbRight ? "right down" : "other down");
  }

  std::vector<std::string> log;
};

// The order in this text matters. Label4 and ProgramIcon1 refer to components that are declared
// after them, so references can be resolved only once everything exists. OnChange stands before
// Text and OnClick before Checked, so a reader that set properties with the events already bound
// would run the handlers.
constexpr const char* kDialogText = R"(object ConfigAboutFRM: TTestForm
  Left = 192
  BorderStyle = bsDialog
  Caption = 'Configure ' +
    'QZ Expert'
  ClientHeight = 474
  ClientWidth = 564
  Font.Height = -14
  Font.Name = 'MS Sans Serif'
  Position = poScreenCenter
  PixelsPerInch = 120
  TextHeight = 16
  OnCreate = FormCreate
  object ListPNL: TPanel
    Left = 2
    Top = 2
    Width = 557
    Height = 407
    TabOrder = 1
    object Label4: TLabel
      Caption = '&Sub-menu caption'
      FocusControl = CaptionEBX
    end
    object CaptionEBX: TEdit
      OnChange = RecordChanged
      TabOrder = 8
      Text = 'it''s'#13#10'done'
    end
    object RegStrGrid: TStringGrid
      ColCount = 6
      FixedCols = 0
      RowCount = 2
      Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goRowSelect]
      OnClick = RecordChanged
    end
    object GroupBox1: TGroupBox
      Caption = 'Show...'
      object DprXBX: TCheckBox
        OnClick = RecordChanged
        Caption = 'DPR files'
        Checked = True
      end
    end
    object ParentMenuCBX: TComboBox
      ItemHeight = 16
      Items.Strings = (
        'QZ E&xpert'
        'Delphi File Menu')
    end
    object ProgramIcon1: TImage
      PopupMenu = DebugPopup
      OnMouseDown = ProgramIcon2MouseDown
    end
  end
  object CancelBtn: TBitBtn
    Kind = bkCancel
  end
  object OKBtn: TBitBtn
    Caption = 'OK'
    Default = True
    ModalResult = mrOk
    OnClick = OKBtnClick
  end
  object DebugPopup: TPopupMenu
    object CreateListofDelphimenuitems1: TMenuItem
      Caption = 'Create List of Delphi menu items'
      OnClick = CreateListClick
    end
  end
end
)";

// Follows the text from top to bottom and compares each kind of value with the property it ends up
// in: joined strings, numbers, enumeration names, sets, string lists and references.
TEST(FormReaderTest, ReadsNestingPropertiesAndReferences) {
  TTestForm form;
  ReadComponentText(form, kDialogText);

  // The name from the text replaces the "Original" given by the constructor.
  EXPECT_EQ(form.Name(), "ConfigAboutFRM");
  EXPECT_EQ(form.Caption(), "Configure QZ Expert");
  EXPECT_EQ(form.BorderStyle(), TFormBorderStyle::bsDialog);
  EXPECT_EQ(form.Position(), TPosition::poScreenCenter);
  EXPECT_EQ(form.ClientWidth(), 564);
  EXPECT_EQ(form.ClientHeight(), 474);
  EXPECT_EQ(form.Left(), 192);

  // The count takes in every object below the form at any depth, menu and menu item included.
  // Nesting in the text sets the Parent, while the form is the owner of them all, which is why
  // FindChild can look up each one directly on the form.
  ASSERT_EQ(form.ComponentCount(), 12);
  for (int i = 0; i < form.ComponentCount(); ++i) EXPECT_EQ(form.Component(i)->Owner(), &form);

  auto& panel = FindChild<TPanel>(form, "ListPNL");
  EXPECT_EQ(panel.Parent(), &form);
  EXPECT_EQ(panel.Width(), 557);
  EXPECT_EQ(panel.TabOrder(), 1);
  auto& edit = FindChild<TEdit>(form, "CaptionEBX");
  EXPECT_EQ(edit.Parent(), &panel);
  // In the text, a doubled quote stands for one quote, and #13#10 between the quoted parts adds a
  // carriage return and a line feed.
  EXPECT_EQ(edit.Text(), "it's\r\ndone");
  EXPECT_EQ(FindChild<TLabel>(form, "Label4").FocusControl(), &edit);  // named further down

  auto& grid = FindChild<TStringGrid>(form, "RegStrGrid");
  EXPECT_EQ(grid.ColCount(), 6);
  EXPECT_EQ(grid.FixedCols(), 0);
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.Options(), goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                                goColSizing | goRowSelect);
  auto& box = FindChild<TCheckBox>(form, "DprXBX");
  EXPECT_EQ(box.Parent(), &FindChild<TGroupBox>(form, "GroupBox1"));
  EXPECT_TRUE(box.Checked());
  auto& combo = FindChild<TComboBox>(form, "ParentMenuCBX");
  EXPECT_EQ(combo.Items().Lines(), (std::vector<std::string>{"QZ E&xpert", "Delphi File Menu"}));
  EXPECT_EQ(combo.ItemHeight(), 16);

  auto& cancel = FindChild<TBitBtn>(form, "CancelBtn");
  // The text gives this button only its Kind; the caption and the Cancel flag both follow from
  // bkCancel.
  EXPECT_EQ(cancel.Caption(), "Cancel");
  EXPECT_TRUE(cancel.Cancel());
  EXPECT_EQ(FindChild<TBitBtn>(form, "OKBtn").ModalResult(), mrOk);
  auto& popup = FindChild<TPopupMenu>(form, "DebugPopup");
  EXPECT_EQ(FindChild<TImage>(form, "ProgramIcon1").PopupMenu(), &popup);
  ASSERT_EQ(popup.Items().Count(), 1);
  // The item is owned by the form like the rest, but its nesting puts it in the menu's own list of
  // items.
  EXPECT_EQ(popup.Items().Items(0), &FindChild<TMenuItem>(form, "CreateListofDelphimenuitems1"));
}

// After the read, each simulated action must reach the handler named in the text, and the log must
// hold them in the order of the actions.
TEST(FormReaderTest, BindsEventsWithoutRunningAnyWhileReading) {
  TTestForm form;
  ReadComponentText(form, kDialogText);
  // Text and Checked follow their events in the text, yet raised nothing.
  EXPECT_TRUE(form.log.empty());

  // Reading binds OnCreate but does not raise it, so the test does. The form is then shown,
  // because user input to a control on a hidden form is dropped.
  form.DoCreate();
  form.Show();
  FindChild<TEdit>(form, "CaptionEBX").UserType("Projects");
  FindChild<TCheckBox>(form, "DprXBX").UserClick();
  FindChild<TStringGrid>(form, "RegStrGrid").UserSelectRow(1);
  FindChild<TImage>(form, "ProgramIcon1").UserMouseDown(TMouseButton::mbRight, 0, 1, 1);
  FindChild<TMenuItem>(form, "CreateListofDelphimenuitems1").UserClick();
  // Enter goes to OKBtn, the button with Default = True. Its handler logs "OKBtnClick", and its
  // ModalResult of mrOk passes to the form.
  EXPECT_TRUE(PressEnter(form));
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_EQ(form.log, (std::vector<std::string>{"FormCreate", "RecordChanged", "RecordChanged",
                                                "RecordChanged", "right down", "CreateListClick",
                                                "OKBtnClick"}));
}

// Quoted parts and character codes that touch form one string, and a plus sign joins parts across
// lines. Codes are decimal, or hexadecimal after a dollar sign: #$41 is 65, the letter A, and #67
// is C.
TEST(FormReaderTest, StringValues) {
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {
      {"'it''s'#13#10", "it's\r\n"},
      {"'a'#13#10'b'", "a\r\nb"},
      {"'one ' +\n    'two'", "one two"},
      {"#$41'B'#67", "ABC"},
      {"''", ""},
      {"'tab'#9", "tab\t"},
  };
  for (const auto& c : cases) {
    TTestForm form;
    ReadComponentText(form, std::string("object F: TTestForm\n  Caption = ") + c.value + "\nend");
    EXPECT_EQ(form.Caption(), c.expected) << c.value;
  }
}

// A bad text: the error names the line and the fault, and the form is left as it was.
TEST(FormReaderTest, ErrorsNameTheLineAndLeaveNothingCreated) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"object F: TTestForm\n  object B: TButton\n    Colour = 1\n  end\nend",
       "line 3: property Colour does not exist in TButton"},
      {"object F: TTestForm\n  object B: TFancyButton\n  end\nend",
       "line 2: class TFancyButton not found"},
      {"object F: TTestForm\n  object B: TButton\n    Left = 'x'\n  end\nend",
       "line 3: Left of B: a number expected but a string found"},
      {"object F: TTestForm\n  object B: TButton\n    OnClick = NoSuchClick\n  end\nend",
       "line 3: OnClick of B: method NoSuchClick not found"},
      {"object F: TTestForm\n  object B: TButton\n    OnClick = ProgramIcon2MouseDown\n  end\nend",
       "line 3: OnClick of B: method ProgramIcon2MouseDown is a mouse handler"},
      {"object F: TTestForm\n  object B: TBitBtn\n    Kind = bkMaybe\n  end\nend",
       "line 3: Kind of B: unknown value bkMaybe"},
      {"object F: TTestForm\n  object B: TButton\n    Caption = 'abc\n  end\nend",
       "line 3: unterminated string"},
      {"object F: TTestForm\n  Caption = #256\nend", "line 2: character code #256 is above 255"},
      {"object F: TTestForm\n  object B: TButton\n", "line 3: 'end' of B (line 2) expected"},
      {"object F: TOtherForm\nend", "line 1: the text describes a TOtherForm but the form is a"},
      {"object F: TTestForm\nend\nend", "line 3: text after the form's 'end'"},
      {"object F: TTestForm\n  object B: TButton\n  end\n  object B: TEdit\n  end\nend",
       "line 4: a component named B exists already"},
      {"object F: TTestForm\n  object I: TImage\n    PopupMenu = Nowhere\n  end\nend",
       "line 3: PopupMenu of I: component Nowhere not found"},
      // Found only while creating, after other components exist.
      {"object F: TTestForm\n  object P: TPanel\n    object E: TEdit\n    end\n  end\n"
       "  object L: TLabel\n    object B: TButton\n    end\n  end\nend",
       "line 7: B cannot be put on L: a TLabel holds no controls"},
      {"object F: TTestForm\n  object P: TPanel\n  end\n  object G: TStringGrid\n"
       "    RowCount = 1\n  end\nend",
       "line 5: RowCount of G: Fixed row count must be less than row count"},
      {"object F: TTestForm\n  object E: TEdit\n  end\n  object L: TLabel\n"
       "    FocusControl = M\n  end\n  object M: TLabel\n  end\nend",
       "line 5: FocusControl of L: component M is not a TWinControl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TTestForm form;
    // The message is searched for as a part of the whole, since an entry may give only its
    // beginning, as the one for TOtherForm does.
    try {
      ReadComponentText(form, c.text);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.ControlCount(), 0);
    EXPECT_EQ(form.Name(), "Original");
    EXPECT_TRUE(form.log.empty());
    // The names are free again: the same form reads a good text that uses them.
    ReadComponentText(form, "object F: TTestForm\n object B: TButton\n end\nend");
    EXPECT_EQ(form.ComponentCount(), 1);
  }
}

// The name is matched without regard to case, and a derived class satisfies a request for its
// base. ListPNL exists but is a TPanel, and NoSuchEBX does not exist; both cases throw the same
// exception type.
TEST(FormReaderTest, FindChildChecksNameAndClass) {
  TTestForm form;
  ReadComponentText(form, kDialogText);
  EXPECT_EQ(FindChild<TButton>(form, "okbtn").Name(), "OKBtn");  // a TBitBtn is a TButton
  EXPECT_THROW(FindChild<TEdit>(form, "ListPNL"), EReadError);
  EXPECT_THROW(FindChild<TEdit>(form, "NoSuchEBX"), EReadError);
}

// A module of its own, with the form text and the logo bitmap as resources.
class FormResourceTest : public ::testing::Test {
 protected:
  // Registering, reading and unregistering all go by this handle, so the destructor can drop both
  // resources with one call.
  static constexpr HINSTANCE kModule = 0x7e57;
  // The members declared below are initialized before this body runs, so text_ and logo_ are
  // complete when they are registered.
  FormResourceTest() {
    RegisterResource(kModule, kRtRcData, "TTESTFORM", AsBytes(text_));
    RegisterResource(kModule, kRtBitmap, "LOGO", logo_);
  }
  ~FormResourceTest() override { UnregisterResources(kModule); }
  // Gives a view of the string's own bytes without copying them, so the string must stay alive and
  // unchanged while the view is in use.
  static std::span<const std::uint8_t> AsBytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
  }

  std::string text_ =
      "object F: TTestForm\n"
      "  object Logo: TImage\n"
      "    AutoSize = True\n"
      "    Picture.Bitmap = resource 'logo'\n"
      "  end\n"
      "  object Missing: TImage\n"
      "    Visible = False\n"
      "  end\n"
      "end\n";
  std::vector<std::uint8_t> logo_ = StandardGlyphBytes(TBitBtnKind::bkOK);
};

// The resources are registered in upper case but asked for as "TTestForm" and 'logo', so the
// lookup has to ignore case. AutoSize is set before the picture in the text, and loading the
// bitmap then gives the image its 36 by 18.
TEST_F(FormResourceTest, ReadsTheModulesFormTextAndBitmaps) {
  TTestForm form;
  ReadComponentResource(form, kModule, "TTestForm");
  auto& logo = FindChild<TImage>(form, "Logo");
  EXPECT_EQ(logo.Width(), 36);  // sized to the picture
  EXPECT_EQ(logo.Height(), 18);
  EXPECT_FALSE(FindChild<TImage>(form, "Missing").Visible());

  TTestForm other;
  // A missing form text has no line to blame, so it is reported as EResNotFound and not as
  // EReadError.
  EXPECT_THROW(ReadComponentResource(other, kModule, "TNOSUCHFORM"), EResNotFound);
}

// Here the form text itself is found and only the bitmap is not, so the failure is reported like
// any other fault in the text, with line, property and component, and the image already begun is
// removed.
TEST_F(FormResourceTest, AMissingBitmapIsAnErrorOfItsLine) {
  TTestForm form;
  const char* text =
      "object F: TTestForm\n  object I: TImage\n    Picture.Bitmap = resource 'NONE'\n"
      "  end\nend";
  try {
    ReadComponentText(form, text, kModule);
    ADD_FAILURE() << "no error";
  } catch (const EReadError& error) {
    EXPECT_NE(std::string(error.what()).find("line 3: Picture.Bitmap of I:"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(form.ComponentCount(), 0);
  // Without a module argument there is nowhere to look up a bitmap, and the same text must fail
  // with the same exception type.
  EXPECT_THROW(ReadComponentText(form, text), EReadError);  // no module at all
}

}  // namespace
}  // namespace classlib
