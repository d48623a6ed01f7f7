// The standard dialog controls: labels, buttons, edit boxes, check boxes, group boxes and
// editable combo boxes, and the keys of a dialog (Enter, Escape, Tab and accelerators).
//
// Each control holds its own state and raises its events as the class library does: a setter
// that changes nothing raises nothing; code that changes a value raises the same change event
// as the user's action would. The User... functions are the user's actions; they do nothing
// and return false while the control is not Usable() (hidden or disabled, or on a hidden or
// disabled parent, a form that is not shown included).
//
// Controls borrow what they point at (a label's FocusControl); their owner destroys them.
#pragma once

#include "classlib/Api.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Classes.h"
#include "classlib/Controls.h"

namespace classlib {

class TCustomForm;

// Colours: 0x00BBGGRR, or a system colour (0x80000000 plus the system colour's index).
using TColor = std::int32_t;
constexpr TColor SystemColor(int index) {
  return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(index));
}
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnText = SystemColor(18);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;  // a set of TFontStyle

// A font as plain data; a native view chooses the real font from it. A negative height is
// the character height in pixels, a positive one the cell height.
struct CLASSLIB_API TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;
  TColor Color = clWindowText;
  TFontStyles Style = 0;
  bool operator==(const TFont&) const = default;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// The accelerator of a caption: the character after the first "&" that is not part of "&&"
// (which stands for a plain "&"), or '\0' when there is none.
CLASSLIB_API char AcceleratorOf(std::string_view caption);
// Whether key is the caption's accelerator, compared without regard to ASCII case.
CLASSLIB_API bool AcceleratorMatches(std::string_view caption, char key);

// A caption on a form; it never takes the focus. Its accelerator gives the focus to its
// FocusControl. AutoSize and WordWrap are kept for a native view, which measures the text.
class CLASSLIB_API TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);
  std::string ClassName() const override { return "TLabel"; }

  const std::string& Caption() const { return Text(); }
  void SetCaption(const std::string& caption) { SetText(caption); }

  // The control that the label's accelerator focuses, or null (borrowed).
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* control) { focusControl_ = control; }
  // Whether "&" marks an accelerator (true) or is shown as it is (false).
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool show);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool auto_size);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool word_wrap);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

  const TFont& Font() const { return font_; }
  // Gives the label a font of its own (ParentFont becomes false).
  void SetFont(const TFont& font);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parent_font);

  // The user pressed key with Alt: when it is the caption's accelerator (and ShowAccelChar is
  // on) and the FocusControl can take the focus, that control gets it. Returns whether the
  // label took the key.
  bool DialogChar(char key);

 private:
  TWinControl* focusControl_ = nullptr;
  bool showAccelChar_ = true;
  bool autoSize_ = true;
  bool wordWrap_ = false;
  bool transparent_ = false;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  TFont font_;
  bool parentFont_ = true;
};

// The base of push buttons and check boxes: a captioned control that can take the focus and
// answers its accelerator.
class CLASSLIB_API TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* owner);
  std::string ClassName() const override { return "TButtonControl"; }

  const std::string& Caption() const { return Text(); }
  void SetCaption(const std::string& caption) { SetText(caption); }

  // The user pressed key with Alt: when it is the caption's accelerator and the control is
  // Usable, the control takes the focus (when it can) and is clicked as by the user. Returns
  // whether the control took the key.
  virtual bool DialogChar(char key);
};

// A push button. Default makes Enter click it, Cancel makes Escape click it (see PressEnter
// and PressEscape); a ModalResult other than mrNone closes a modal form with that result.
class CLASSLIB_API TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* owner);
  std::string ClassName() const override { return "TButton"; }

  bool Default() const { return default_; }
  void SetDefault(bool is_default);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel);
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }

  // Raises OnClick; then, when ModalResult is not mrNone, sets the button's form's
  // ModalResult to it (which ends a modal loop).
  void Click() override;

 private:
  bool default_ = false;
  bool cancel_ = false;
  int modalResult_ = 0;
};

// A one-line edit box. Its Text is the box's contents.
class CLASSLIB_API TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* owner);
  std::string ClassName() const override { return "TEdit"; }

  // Sets the text; raises OnChange when it differs from the text before.
  void SetText(const std::string& text) override;
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool read_only);
  // The most characters the user may type; 0 for no limit. Code may set longer texts.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int max_length);

  TNotifyEvent OnChange;

  // The user edited the box until it held text (cut to MaxLength): the text is replaced as
  // typing would replace it, raising OnChange once when it differs. Returns false, and
  // changes nothing, while the box is not Usable or is ReadOnly.
  bool UserType(const std::string& text);
  // Why UserType would refuse: InputRefusal(), else "read-only"; null when it would type.
  const char* TypeRefusal() const;

 private:
  bool readOnly_ = false;
  int maxLength_ = 0;
};

// A check box. Setting Checked raises OnClick when the state changes; the user's click
// toggles it (and so raises OnClick once).
class CLASSLIB_API TCheckBox : public TButtonControl {
 public:
  explicit TCheckBox(TComponent* owner);
  std::string ClassName() const override { return "TCheckBox"; }

  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

  // Toggles the box, which raises OnClick. Does nothing while not Usable.
  bool UserClick() override;

 private:
  bool checked_ = false;
  TAlignment alignment_ = TAlignment::taRightJustify;
};

// A frame with a caption around a group of controls; it does not take the focus itself.
class CLASSLIB_API TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner);
  std::string ClassName() const override { return "TGroupBox"; }

  const std::string& Caption() const { return Text(); }
  void SetCaption(const std::string& caption) { SetText(caption); }
};

enum class TComboBoxStyle {
  csDropDown,  // an edit box with a drop-down list: the user may type or pick
  csSimple,
  csDropDownList,  // the user may only pick from the list
  csOwnerDrawFixed,
  csOwnerDrawVariable
};

// A combo box: an edit box (Text) with a list of Items, of which ItemIndex is selected or -1.
//
// Selecting an item, by code or by the user, makes Text that item. Typing or setting Text
// never selects an item, even when the text equals one: after the user types, ItemIndex is
// -1; after code sets Text, the selection stays only when the text still equals the selected
// item. SetItemIndex(-1) clears the selection and keeps the text. OnChange is raised whenever
// Text changes, and only then; the user's pick from the list raises OnClick as well, before
// OnChange.
class CLASSLIB_API TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);
  std::string ClassName() const override { return "TComboBox"; }

  // The list. Code that changes it keeps ItemIndex as a number; an index beyond the list then
  // reads as -1.
  TStringList& Items() { return items_; }
  const TStringList& Items() const { return items_; }
  int ItemIndex() const;
  // Selects the item at index (-1: none). Throws EInvalidOperation, changing nothing, for an
  // index outside -1 to Items().Count() - 1.
  void SetItemIndex(int index);
  void SetText(const std::string& text) override;

  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int count) { dropDownCount_ = count; }
  // The most characters the user may type; 0 for no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int max_length) { maxLength_ = max_length; }

  TNotifyEvent OnChange;

  // The user typed until the edit part held text (cut to MaxLength): ItemIndex becomes -1,
  // OnChange is raised when the text differs. Returns false, changing nothing, while not
  // Usable or when the style allows no typing (csDropDownList).
  bool UserType(const std::string& text);
  // Why UserType would refuse: InputRefusal(), else "list-only" for csDropDownList; null when
  // it would type.
  const char* TypeRefusal() const;
  // The user picked the item at index from the list: it becomes selected and the Text; OnClick
  // is raised, then OnChange when the text changed. Returns false, changing nothing, while not
  // Usable or for an index outside the list.
  bool UserSelectItem(int index);

 private:
  void ChangeText(const std::string& text);

  TStringList items_;
  int itemIndex_ = -1;
  TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
  int itemHeight_ = 13;
  int dropDownCount_ = 8;
  int maxLength_ = 0;
};

// The keys of a dialog, pressed by the user on a form.
//
// Enter: the focused control, when it is a Usable button, is clicked; otherwise the form's
// first Usable default button (TButton with Default). Escape: the first Usable cancel button
// (Cancel). Each clicks as the user would and returns whether a button took the key.
CLASSLIB_API bool PressEnter(TCustomForm& form);
CLASSLIB_API bool PressEscape(TCustomForm& form);
// Alt with key: the first Usable label or button control whose caption has key as its
// accelerator takes it (a label focuses its FocusControl; a button is clicked; a check box
// toggles), looking depth first in the order the controls were put on their parents.
// Returns whether a control took the key.
CLASSLIB_API bool PressAccelerator(TCustomForm& form, char key);
// Tab (forward) or Shift+Tab: moves the focus to the next (previous) control in focus order,
// wrapping round. Returns false when no control can take the focus.
CLASSLIB_API bool PressTab(TCustomForm& form, bool forward = true);

// The controls inside container that Tab visits, in order: depth first, the children of each
// control ordered by TabOrder (controls without one, TabOrder -1, after the others, in the
// order they were put on their parent); a control is listed when it has TabStop and can take
// the focus. The controls are borrowed.
CLASSLIB_API std::vector<TWinControl*> FocusOrder(const TWinControl& container);

}  // namespace classlib
