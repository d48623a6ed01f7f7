// Every property a form text may set, and that the class registry says a field shows, really
// shows in the host's dump of a dialog, and follows the value the text gave it.
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HostTestSupport.h"
#include "classlib/Buttons.h"
#include "classlib/ClassRegistry.h"
#include "classlib/FormReader.h"
#include "classlib/Forms.h"
#include "qzhost/modal/DialogDescription.h"

namespace qzhost {
namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string hex;
  char pair[3];
  for (std::uint8_t byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", byte);
    hex += pair;
  }
  return hex;
}

// One object of each class the text can create that sets every shown property to a value
// other than its default, and a plain one of each class beside it.
std::string FormText() {
  const std::string glyph =
      "{" + Hex(classlib::StandardGlyphBytes(classlib::TBitBtnKind::bkOK)) + "}";
  return R"(object FieldsForm: TForm
  object Menu: TPopupMenu
    object Item: TMenuItem
      Caption = 'It&em'
      Enabled = False
      Visible = False
      Checked = True
    end
  end
  object PlainMenu: TPopupMenu
    object PlainItem: TMenuItem
    end
  end
  object Edit: TEdit
    Left = 7
    Top = 8
    Width = 91
    Height = 19
    Visible = False
    Enabled = False
    Hint = 'a hint'
    PopupMenu = Menu
    Text = 'typed'
    ReadOnly = True
  end
  object PlainEdit: TEdit
  end
  object Label: TLabel
    Caption = 'La&bel'
    FocusControl = Edit
  end
  object PlainLabel: TLabel
  end
  object Button: TButton
    Caption = 'B&utton'
    Default = True
    Cancel = True
    ModalResult = mrOk
  end
  object PlainButton: TButton
  end
  object BitBtn: TBitBtn
    Glyph = )" +
         glyph + R"(
  end
  object DataBitBtn: TBitBtn
    Glyph.Data = )" +
         glyph + R"(
    NumGlyphs = 2
  end
  object PlainBitBtn: TBitBtn
  end
  object Check: TCheckBox
    Checked = True
  end
  object PlainCheck: TCheckBox
  end
  object Group: TGroupBox
    Caption = 'Gro&up'
  end
  object PlainGroup: TGroupBox
  end
  object Combo: TComboBox
    Items.Strings = ( 'one' 'two' )
    ItemIndex = 1
  end
  object TextCombo: TComboBox
    Text = 'typed'
  end
  object PlainCombo: TComboBox
  end
  object Grid: TStringGrid
    ColCount = 3
    RowCount = 4
    FixedCols = 0
    FixedRows = 2
    DefaultColWidth = 33
  end
  object PlainGrid: TStringGrid
  end
  object Panel: TPanel
    Caption = 'Pa&nel'
  end
  object PlainPanel: TPanel
  end
  object Image: TImage
    Picture.Bitmap = )" +
         glyph + R"(
  end
  object DataImage: TImage
    Picture.Data = )" +
         glyph + R"(
  end
  object PlainImage: TImage
  end
end
)";
}

struct Case {
  const char* className;  // the class that registers the property
  const char* property;
  const char* object;  // an object of that class (or a derived one) that sets it
  const char* plain;   // one that does not
};

// The shown properties, each with the objects that show it set and unset.
const Case kCases[] = {
    {"TControl", "Left", "Edit", "PlainEdit"},
    {"TControl", "Top", "Edit", "PlainEdit"},
    {"TControl", "Width", "Edit", "PlainEdit"},
    {"TControl", "Height", "Edit", "PlainEdit"},
    {"TControl", "Visible", "Edit", "PlainEdit"},
    {"TControl", "Enabled", "Edit", "PlainEdit"},
    {"TControl", "Hint", "Edit", "PlainEdit"},
    {"TControl", "PopupMenu", "Edit", "PlainEdit"},
    {"TLabel", "Caption", "Label", "PlainLabel"},
    {"TLabel", "FocusControl", "Label", "PlainLabel"},
    {"TButtonControl", "Caption", "Button", "PlainButton"},
    {"TButton", "Default", "Button", "PlainButton"},
    {"TButton", "Cancel", "Button", "PlainButton"},
    {"TButton", "ModalResult", "Button", "PlainButton"},
    {"TBitBtn", "Glyph", "BitBtn", "PlainBitBtn"},
    {"TBitBtn", "Glyph.Data", "DataBitBtn", "PlainBitBtn"},
    {"TBitBtn", "NumGlyphs", "DataBitBtn", "BitBtn"},
    {"TEdit", "Text", "Edit", "PlainEdit"},
    {"TEdit", "ReadOnly", "Edit", "PlainEdit"},
    {"TCheckBox", "Checked", "Check", "PlainCheck"},
    {"TGroupBox", "Caption", "Group", "PlainGroup"},
    {"TComboBox", "Text", "TextCombo", "PlainCombo"},
    {"TComboBox", "Items.Strings", "Combo", "PlainCombo"},
    {"TComboBox", "ItemIndex", "Combo", "PlainCombo"},
    {"TStringGrid", "ColCount", "Grid", "PlainGrid"},
    {"TStringGrid", "RowCount", "Grid", "PlainGrid"},
    {"TStringGrid", "FixedCols", "Grid", "PlainGrid"},
    {"TStringGrid", "FixedRows", "Grid", "PlainGrid"},
    {"TStringGrid", "DefaultColWidth", "Grid", "PlainGrid"},
    {"TPanel", "Caption", "Panel", "PlainPanel"},
    {"TImage", "Picture.Bitmap", "Image", "PlainImage"},
    {"TImage", "Picture.Data", "DataImage", "PlainImage"},
    {"TMenuItem", "Caption", "Item", "PlainItem"},
    {"TMenuItem", "Enabled", "Item", "PlainItem"},
    {"TMenuItem", "Visible", "Item", "PlainItem"},
    {"TMenuItem", "Checked", "Item", "PlainItem"},
};

TEST(DialogFieldsTest, EveryShownPropertyIsInTheDumpAndFollowsTheFormText) {
  classlib::TForm form(nullptr);
  classlib::ReadComponentText(form, FormText());
  const Json controls = DescribeDialog(form)["controls"];

  std::set<std::pair<std::string, std::string>> covered;
  for (const Case& c : kCases) {
    covered.emplace(c.className, c.property);
    const classlib::TClassInfo* info = classlib::FindComponentClass(c.className);
    ASSERT_NE(info, nullptr) << c.className;
    const classlib::TPropertyDef* property = info->FindProperty(c.property);
    ASSERT_NE(property, nullptr) << c.className << "." << c.property;
    ASSERT_NE(property->field, classlib::kNotShown) << c.className << "." << c.property;
    const Json& set = controls.at(c.object);
    const Json& plain = controls.at(c.plain);
    ASSERT_TRUE(set.contains(property->field)) << c.object << " has no " << property->field;
    EXPECT_NE(set[property->field], plain[property->field])
        << c.className << "." << c.property << " does not change field " << property->field;
  }

  // Every shown property of every class has a case above: a property added with a field
  // needs one, so that its getter is seen to work.
  for (const classlib::TClassInfo* info : classlib::RegisteredClasses()) {
    for (const classlib::TPropertyDef& property : info->Properties()) {
      if (property.field == classlib::kNotShown) continue;
      EXPECT_TRUE(covered.count({info->Name(), property.name}))
          << info->Name() << "." << property.name << " is shown by field " << property.field
          << " but has no case here";
    }
  }
}

TEST(DialogFieldsTest, TheRegistryRefusesAPropertyShownByAFieldTheClassLacks) {
  EXPECT_THROW(classlib::RegisterComponentClass("TBrokenThing", nullptr,
                                                {{"Colour", nullptr, "colour"}}, "TControl"),
               classlib::EReadError);
  EXPECT_EQ(classlib::FindComponentClass("TBrokenThing"), nullptr) << "nothing registered";
}

}  // namespace
}  // namespace qzhost
