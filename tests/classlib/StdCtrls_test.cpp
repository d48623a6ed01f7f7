/*
 * Drives edit boxes, check boxes, combo boxes, buttons and labels on a form, partly through
 * setters as code would and partly through the calls that simulate a user. The main concern is
 * which events each route raises, in what order, and when input is refused. A shared fixture
 * supplies a form that is already shown and a log to which event handlers append, so a test can
 * compare the whole sequence of events at its end. Later tests send Enter, Escape, accelerators
 * and Tab to the form and check which control reacts.
 */
#include "classlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/Buttons.h"
#include "classlib/Forms.h"
#include "classlib/Panel.h"

namespace classlib {
namespace {

// A shown form, so that the controls put on it take user input; a log of the events raised.
class ShownFormTest : public ::testing::Test {
 protected:
  // Controls on a hidden form refuse user input, so the form is shown before anything is put on
  // it.
  ShownFormTest() { form_.Show(); }

  // The form owns the new control whatever its parent is, so the returned pointer stays valid as
  // long as form_ and must not be deleted by the test. The parent decides where the control sits
  // and whose visibility and enabled state it inherits.
  template <class T>
  T* Add(TWinControl* parent, const std::string& name) {
    auto* control = new T(&form_);
    control->SetName(name);
    control->SetParent(parent);
    return control;
  }
  TNotifyEvent Log(const std::string& entry) {
    return [this, entry](TObject*) { log_.push_back(entry); };
  }

  TForm form_{nullptr};
  std::vector<std::string> log_;
};

using EditTest = ShownFormTest;

TEST_F(EditTest, OnChangeIsRaisedOnlyWhenTheTextDiffers) {
  auto* edit = Add<TEdit>(&form_, "DirEBX");
  edit->OnChange = Log("change");

  // A new edit box is already empty, so this changes nothing and raises no event.
  edit->SetText("");
  EXPECT_TRUE(log_.empty());
  edit->SetText("c:\\src");
  edit->SetText("c:\\src");
  EXPECT_EQ(log_.size(), 1u);

  // Typing reports that the input was accepted, not that the text changed, so it returns true with
  // no new event.
  EXPECT_TRUE(edit->UserType("c:\\src"));  // typed the same text again
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_TRUE(edit->UserType("C:\\src"));  // only the letter case differs
  EXPECT_EQ(log_.size(), 2u);
  EXPECT_EQ(edit->Text(), "C:\\src");
}

TEST_F(EditTest, TypingHonoursMaxLengthReadOnlyAndUsability) {
  auto* panel = Add<TPanel>(&form_, "ListPNL");
  auto* edit = Add<TEdit>(panel, "CaptionEBX");
  edit->OnChange = Log("change");

  edit->SetMaxLength(3);
  // Text over the limit is cut to its first three characters, and the input still counts as
  // accepted.
  EXPECT_TRUE(edit->UserType("abcdef"));
  EXPECT_EQ(edit->Text(), "abc");
  edit->SetText("longer by code");  // the limit binds the user only
  EXPECT_EQ(edit->Text(), "longer by code");

  edit->SetReadOnly(true);
  EXPECT_FALSE(edit->UserType("x"));
  edit->SetReadOnly(false);
  // The edit box itself stays enabled; the disabled panel around it blocks typing. Hiding the form
  // further down has the same effect.
  panel->SetEnabled(false);
  EXPECT_FALSE(edit->UserType("x"));
  panel->SetEnabled(true);
  form_.Hide();
  EXPECT_FALSE(edit->UserType("x"));
  EXPECT_EQ(edit->Text(), "longer by code");
  // The two events come from "abc" and "longer by code". None of the three refused attempts raised
  // one.
  EXPECT_EQ(log_.size(), 2u);
}

using CheckBoxTest = ShownFormTest;

TEST_F(CheckBoxTest, OnClickOnlyWhenTheStateChangesAndTheUsersClickToggles) {
  auto* box = Add<TCheckBox>(&form_, "DprXBX");
  box->OnClick = Log("click");

  box->SetChecked(false);
  EXPECT_TRUE(log_.empty());
  // Changing the state from code raises OnClick as well, but the repeated call leaves the state as
  // it is and stays silent.
  box->SetChecked(true);
  box->SetChecked(true);
  EXPECT_EQ(log_.size(), 1u);

  EXPECT_TRUE(box->UserClick());
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(log_.size(), 2u);

  box->SetEnabled(false);
  EXPECT_FALSE(box->UserClick());
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(log_.size(), 2u);
}

class ComboBoxTest : public ShownFormTest {
 protected:
  ComboBoxTest() {
    combo_ = Add<TComboBox>(&form_, "ParentMenuCBX");
    combo_->Items().Add("QZ E&xpert");
    combo_->Items().Add("Delphi File Menu");
    // Handlers are attached after the items are added, so the log can hold only what the tests
    // themselves cause.
    combo_->OnChange = Log("change");
    combo_->OnClick = Log("click");
  }
  TComboBox* combo_ = nullptr;
};

TEST_F(ComboBoxTest, TypingLeavesNoItemSelectedEvenWhenTheTextIsAnItem) {
  combo_->SetItemIndex(0);
  EXPECT_TRUE(combo_->UserType("Delphi File Menu"));
  EXPECT_EQ(combo_->ItemIndex(), -1);
  EXPECT_EQ(combo_->Text(), "Delphi File Menu");

  combo_->SetItemIndex(1);  // the text is the item's already
  EXPECT_TRUE(combo_->UserType("Delphi File Menu"));
  EXPECT_EQ(combo_->ItemIndex(), -1);
  // The first change is the selection of item 0 and the second is the typed text. Selecting item 1
  // and typing its text again both leave the text as it was, so they log nothing.
  EXPECT_EQ(log_, (std::vector<std::string>{"change", "change"}));
}

TEST_F(ComboBoxTest, CodeSelectsItemsAndSetsTexts) {
  combo_->SetItemIndex(1);
  EXPECT_EQ(combo_->Text(), "Delphi File Menu");
  combo_->SetItemIndex(-1);  // clears the selection, keeps the text
  EXPECT_EQ(combo_->Text(), "Delphi File Menu");
  // With two items the accepted indexes run from -1 to 1. The refused call must leave the
  // selection at -1.
  EXPECT_THROW(combo_->SetItemIndex(2), EInvalidOperation);
  EXPECT_EQ(combo_->ItemIndex(), -1);

  combo_->SetItemIndex(0);
  combo_->SetText("QZ E&xpert");  // still the selected item's text
  EXPECT_EQ(combo_->ItemIndex(), 0);
  combo_->SetText("My Menu");
  EXPECT_EQ(combo_->ItemIndex(), -1);
  // Changes come from selecting item 1, selecting item 0 and setting "My Menu". Selecting from
  // code does not raise OnClick, so no "click" appears.
  EXPECT_EQ(log_, (std::vector<std::string>{"change", "change", "change"}));
}

TEST_F(ComboBoxTest, TheUsersPickRaisesOnClickThenOnChangeWhenTheTextChanged) {
  std::string text_seen_by_click;
  // Replaces the fixture's handler to record the text at the moment of the click: it must already
  // be the new item's text, although OnChange comes later.
  combo_->OnClick = [&](TObject*) {
    text_seen_by_click = combo_->Text();
    log_.push_back("click");
  };
  EXPECT_TRUE(combo_->UserSelectItem(1));
  EXPECT_EQ(text_seen_by_click, "Delphi File Menu");
  EXPECT_TRUE(combo_->UserSelectItem(1));
  EXPECT_FALSE(combo_->UserSelectItem(2));
  // The first pick changes the text and gives both events. Picking the same item again gives a
  // click alone, and the index past the end gives nothing.
  EXPECT_EQ(log_, (std::vector<std::string>{"click", "change", "click"}));

  // This style refuses typing, and the refusal must not clear the selection, which is still 1 at
  // the end.
  combo_->SetStyle(TComboBoxStyle::csDropDownList);
  EXPECT_FALSE(combo_->UserType("typed"));
  combo_->SetEnabled(false);
  EXPECT_FALSE(combo_->UserSelectItem(0));
  EXPECT_EQ(combo_->ItemIndex(), 1);
}

using ButtonTest = ShownFormTest;

TEST_F(ButtonTest, AModalResultReachesTheFormAfterOnClick) {
  auto* panel = Add<TPanel>(&form_, "ListPNL");
  auto* ok = Add<TButton>(panel, "OKBtn");
  int result_during_click = -1;
  // Reads the form's result from inside the handler, where it must still be mrNone. The button
  // sits on a panel, so the result has to reach the form and not just the direct parent.
  ok->OnClick = [&](TObject*) { result_during_click = form_.ModalResult(); };
  ok->SetModalResult(mrOk);

  EXPECT_TRUE(ok->UserClick());
  EXPECT_EQ(result_during_click, mrNone);
  EXPECT_EQ(form_.ModalResult(), mrOk);

  form_.SetModalResult(mrNone);
  auto* plain = Add<TButton>(&form_, "NewBTN");
  // A button with no modal result of its own leaves the form's result alone.
  plain->UserClick();
  EXPECT_EQ(form_.ModalResult(), mrNone);
}

TEST(BitBtnTest, CancelKindGivesTheStandardCancelButton) {
  TBitBtn button(nullptr);
  button.SetKind(TBitBtnKind::bkCancel);
  EXPECT_EQ(button.Caption(), "Cancel");
  EXPECT_EQ(button.ModalResult(), mrCancel);
  EXPECT_TRUE(button.Cancel());
  EXPECT_FALSE(button.Default());
  EXPECT_EQ(button.NumGlyphs(), 2);

  const TBitmap& glyph = button.Glyph();
  // Two images of 18 by 18 lie side by side in this bitmap: columns 0 to 17 are the normal one and
  // 18 to 35 the disabled one.
  ASSERT_EQ(glyph.Width(), 36);
  ASSERT_EQ(glyph.Height(), 18);
  EXPECT_EQ(glyph.BitsPerPixel(), 4);
  // A red cross on the normal image, none on the disabled one; olive background corners.
  auto red_pixels = [&glyph](int from, int to) {
    int count = 0;
    for (int y = 0; y < 18; ++y) {
      // The upper bound is exclusive, so the calls with 0, 18 and 18, 36 cover the two images
      // without overlap.
      for (int x = from; x < to; ++x) count += glyph.Pixel(x, y) == 0xFF0000 ? 1 : 0;
    }
    return count;
  };
  EXPECT_GT(red_pixels(0, 18), 20);
  EXPECT_EQ(red_pixels(18, 36), 0);
  EXPECT_EQ(glyph.Pixel(0, 17), 0x808000u);

  button.SetCaption("&Close it");  // later settings win over the kind's
  EXPECT_EQ(button.Caption(), "&Close it");
}

// Enter and Escape on a dialog with an edit box, a default OK and a cancel button.
struct DialogKeyCase {
  // The first four flags configure the two buttons and the last two give the expected result of
  // each key, so a row reads as setup followed by outcome.
  const char* name;
  bool ok_enabled;
  bool ok_default;
  bool cancel_enabled;
  bool cancel_cancel;
  bool enter_taken;   // and clicked OK
  bool escape_taken;  // and clicked Cancel
};

TEST(DialogKeysTest, EnterClicksTheUsableDefaultAndEscapeTheUsableCancelButton) {
  const DialogKeyCase cases[] = {
      {"both usable", true, true, true, true, true, true},
      {"OK disabled", false, true, true, true, false, true},
      {"no default, no cancel", true, false, true, false, false, false},
      {"Cancel disabled", true, true, false, true, true, false},
      {"about face", false, false, false, false, false, false},
  };
  for (const DialogKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TForm form(nullptr);
    form.Show();
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    auto* ok = new TBitBtn(&form);
    ok->SetParent(&form);
    ok->SetModalResult(mrOk);
    auto* cancel = new TBitBtn(&form);
    cancel->SetParent(&form);
    cancel->SetKind(TBitBtnKind::bkCancel);
    // These settings come after SetKind, because the kind itself turns Cancel on and would
    // override a row that wants it off.
    ok->SetEnabled(c.ok_enabled);
    ok->SetDefault(c.ok_default);
    cancel->SetEnabled(c.cancel_enabled);
    cancel->SetCancel(c.cancel_cancel);
    // Focus goes to the edit box because a focused button would take Enter itself, ahead of the
    // default one.
    edit->SetFocus();

    EXPECT_EQ(PressEnter(form), c.enter_taken);
    EXPECT_EQ(form.ModalResult(), c.enter_taken ? mrOk : mrNone);
    // Clears the result left by Enter, so the Escape check cannot pass or fail on an old value.
    form.SetModalResult(mrNone);
    EXPECT_EQ(PressEscape(form), c.escape_taken);
    EXPECT_EQ(form.ModalResult(), c.escape_taken ? mrCancel : mrNone);
  }
}

TEST_F(ButtonTest, EnterClicksTheFocusedButtonRatherThanTheDefault) {
  auto* ok = Add<TButton>(&form_, "OKBtn");
  ok->SetDefault(true);
  ok->OnClick = Log("ok");
  auto* about = Add<TButton>(&form_, "AboutBtn");
  about->OnClick = Log("about");
  // The focused button is not the default, so the log shows which of the two rules wins.
  about->SetFocus();

  EXPECT_TRUE(PressEnter(form_));
  EXPECT_EQ(log_, std::vector<std::string>{"about"});
}

TEST(AcceleratorTest, TheCharacterAfterASingleAmpersand) {
  const struct {
    const char* caption;
    char accelerator;
  } cases[] = {
      {"&About", 'A'},          {"Save && E&xit", 'x'}, {"&&Both", '\0'},
      {"No accelerator", '\0'}, {"Trailing&", '\0'},    {"", '\0'},
  };
  for (const auto& c : cases) {
    // A doubled ampersand is skipped as a pair, so "Save && E&xit" gives 'x' and "&&Both" gives
    // nothing. An ampersand at the end has no character after it. The letter is returned in the
    // case it has in the caption; ignoring case is left to AcceleratorMatches.
    EXPECT_EQ(AcceleratorOf(c.caption), c.accelerator) << c.caption;
  }
  EXPECT_TRUE(AcceleratorMatches("&Browse...", 'b'));
  EXPECT_TRUE(AcceleratorMatches("&Browse...", 'B'));
  EXPECT_FALSE(AcceleratorMatches("&Browse...", 'r'));
  EXPECT_FALSE(AcceleratorMatches("&&Browse", '&'));
}

using AcceleratorKeyTest = ShownFormTest;

TEST_F(AcceleratorKeyTest, LabelsFocusTheirControlAndButtonsAreClicked) {
  auto* label = Add<TLabel>(&form_, "Label4");
  label->SetCaption("&Sub-menu caption");
  auto* edit = Add<TEdit>(&form_, "CaptionEBX");
  label->SetFocusControl(edit);
  auto* browse = Add<TButton>(&form_, "BrowsePBT");
  browse->SetCaption("&Browse...");
  browse->OnClick = Log("browse");

  // The label's letter moves the focus to the edit box linked to it, not to the label.
  EXPECT_TRUE(PressAccelerator(form_, 's'));
  EXPECT_EQ(form_.ActiveControl(), edit);
  // For a button the accelerator both focuses and clicks it, hence the log entry as well as the
  // new active control.
  EXPECT_TRUE(PressAccelerator(form_, 'B'));
  EXPECT_EQ(form_.ActiveControl(), browse);
  EXPECT_EQ(log_, std::vector<std::string>{"browse"});

  // With the accelerator display off, the ampersand in the caption no longer marks a key.
  label->SetShowAccelChar(false);
  EXPECT_FALSE(PressAccelerator(form_, 's'));
  browse->SetEnabled(false);
  EXPECT_FALSE(PressAccelerator(form_, 'b'));
  EXPECT_EQ(log_.size(), 1u);
}

using FocusOrderTest = ShownFormTest;

TEST_F(FocusOrderTest, TabFollowsTabOrderInsideEachParent) {
  auto* panel = Add<TPanel>(&form_, "ListPNL");
  auto* browse = Add<TButton>(panel, "BrowsePBT");
  browse->SetTabOrder(10);
  auto* group = Add<TGroupBox>(panel, "GroupBox1");
  group->SetTabOrder(11);
  auto* pas = Add<TCheckBox>(group, "PasXBX");
  pas->SetTabOrder(2);
  auto* dpr = Add<TCheckBox>(group, "DprXBX");
  dpr->SetTabOrder(0);
  auto* caption = Add<TEdit>(panel, "CaptionEBX");
  caption->SetTabOrder(8);
  auto* up = Add<TBitBtn>(panel, "UpBTN");
  up->SetTabOrder(2);
  up->SetTabStop(false);
  auto* ok = Add<TButton>(&form_, "OKBtn");
  ok->SetTabOrder(2);
  panel->SetTabOrder(1);

  // Tab orders are compared among siblings only. The panel (1) comes before OK (2), and inside it
  // the edit box (8), browse (10) and the group (11) follow; the group's boxes come as 0, then 2.
  // The button with order 2 on the panel is left out since it is no tab stop, and the panel and
  // group themselves are not listed.
  EXPECT_EQ(FocusOrder(form_), (std::vector<TWinControl*>{caption, browse, dpr, pas, ok}));

  caption->SetFocus();
  EXPECT_TRUE(PressTab(form_));
  EXPECT_EQ(form_.ActiveControl(), browse);
  // Passing false moves backwards: first from browse to the edit box, then past the start of the
  // list to OK.
  EXPECT_TRUE(PressTab(form_, false));
  EXPECT_TRUE(PressTab(form_, false));  // wraps round to the last
  EXPECT_EQ(form_.ActiveControl(), ok);

  // Hiding the group takes both check boxes out of the order although their own visible flags are
  // unchanged.
  group->SetVisible(false);
  EXPECT_EQ(FocusOrder(form_), (std::vector<TWinControl*>{caption, browse, ok}));
}

}  // namespace
}  // namespace classlib
