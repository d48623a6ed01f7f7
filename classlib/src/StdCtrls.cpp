#include "classlib/StdCtrls.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "classlib/Forms.h"

namespace classlib {

namespace {

// Stores value in field; returns whether that changed anything.
template <class T>
bool Assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A max_length of zero or less means no limit. The limit counts bytes: "abcdef" with 4 gives
// "abcd".
std::string CutTo(const std::string& text, int max_length) {
  if (max_length <= 0 || text.size() <= static_cast<std::size_t>(max_length)) return text;
  return text.substr(0, static_cast<std::size_t>(max_length));
}

// The first control inside container, depth first, for which found returns true.
template <class Found>
bool VisitDepthFirst(const TWinControl& container, const Found& found) {
  for (int i = 0; i < container.ControlCount(); ++i) {
    TControl* control = container.Control(i);
    // A container is tested before its contents, and the first true ends the walk, so a visitor
    // with side effects acts for one control at most.
    if (found(*control)) return true;
    if (auto* inner = dynamic_cast<const TWinControl*>(control)) {
      if (VisitDepthFirst(*inner, found)) return true;
    }
  }
  return false;
}

// Buttons that are not Usable are passed over, so a later match can still be found. Returns null
// when none qualifies.
TButton* FindButton(const TCustomForm& form, const std::function<bool(const TButton&)>& wanted) {
  TButton* result = nullptr;
  VisitDepthFirst(form, [&](TControl& control) {
    auto* button = dynamic_cast<TButton*>(&control);
    if (button == nullptr || !button->Usable() || !wanted(*button)) return false;
    result = button;
    return true;
  });
  return result;
}

void CollectFocusOrder(const TWinControl& parent, std::vector<TWinControl*>& order) {
  std::vector<TWinControl*> children;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    if (auto* child = dynamic_cast<TWinControl*>(parent.Control(i))) children.push_back(child);
  }
  // A negative TabOrder ranks last, and the stable sort keeps equal ranks in control order: 2, -1,
  // 0 becomes 0, 2, -1.
  auto rank = [](const TWinControl* c) { return c->TabOrder() < 0 ? INT_MAX : c->TabOrder(); };
  std::stable_sort(children.begin(), children.end(),
                   [&](const TWinControl* a, const TWinControl* b) { return rank(a) < rank(b); });
  for (TWinControl* child : children) {
    if (child->TabStop() && child->CanFocus()) order.push_back(child);
    // Descends even when the child is no tab stop itself, so the contents of a group box stay
    // reachable. They come before the child's next sibling.
    CollectFocusOrder(*child, order);
  }
}

}  // namespace

// In "A&&B&C" the pair at 1 and 2 is skipped and the "&" at 4 yields 'C'. The bound i + 1 < size()
// covers an empty caption and ignores a trailing "&".
char AcceleratorOf(std::string_view caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return caption[i + 1];
    ++i;  // "&&" is a plain "&"
  }
  return '\0';
}

// The test for '\0' keeps a caption without an accelerator from matching a key of 0. Only ASCII
// letters ignore case.
bool AcceleratorMatches(std::string_view caption, char key) {
  char accelerator = AcceleratorOf(caption);
  return accelerator != '\0' && AsciiUpper(accelerator) == AsciiUpper(key);
}

// --- TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner) {}

void TLabel::SetShowAccelChar(bool show) {
  if (Assign(showAccelChar_, show)) Changed();
}

void TLabel::SetAutoSize(bool auto_size) {
  if (Assign(autoSize_, auto_size)) Changed();
}

void TLabel::SetWordWrap(bool word_wrap) {
  if (Assign(wordWrap_, word_wrap)) Changed();
}

void TLabel::SetTransparent(bool transparent) {
  if (Assign(transparent_, transparent)) Changed();
}

void TLabel::SetAlignment(TAlignment alignment) {
  if (Assign(alignment_, alignment)) Changed();
}

void TLabel::SetFont(const TFont& font) {
  bool changed = Assign(font_, font);
  if (Assign(parentFont_, false) || changed) Changed();
}

void TLabel::SetParentFont(bool parent_font) {
  if (Assign(parentFont_, parent_font)) Changed();
}

bool TLabel::DialogChar(char key) {
  if (!showAccelChar_ || !Usable() || !AcceleratorMatches(Caption(), key)) return false;
  if (focusControl_ == nullptr || !focusControl_->CanFocus()) return false;
  focusControl_->SetFocus();
  return true;
}

// --- TButtonControl, TButton

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {}

bool TButtonControl::DialogChar(char key) {
  if (!Usable() || !AcceleratorMatches(Caption(), key)) return false;
  // Focus moves first, so code run by the click finds it already here. A button that cannot take
  // focus is still clicked.
  if (CanFocus()) SetFocus();
  UserClick();
  return true;
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) {}

void TButton::SetDefault(bool is_default) {
  if (Assign(default_, is_default)) Changed();
}

void TButton::SetCancel(bool cancel) {
  if (Assign(cancel_, cancel)) Changed();
}

void TButton::Click() {
  TButtonControl::Click();
  if (modalResult_ == mrNone) return;
  if (TCustomForm* form = GetParentForm(*this)) form->SetModalResult(modalResult_);
}

// --- TEdit

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {}

// The maximum length is not applied here; UserType cuts the text before calling.
void TEdit::SetText(const std::string& text) {
  if (text == Text()) return;
  TWinControl::SetText(text);
  if (OnChange) OnChange(this);
}

void TEdit::SetReadOnly(bool read_only) {
  if (Assign(readOnly_, read_only)) Changed();
}

void TEdit::SetMaxLength(int max_length) {
  if (Assign(maxLength_, std::max(0, max_length))) Changed();
}

const char* TEdit::TypeRefusal() const {
  if (const char* refusal = InputRefusal()) return refusal;
  return readOnly_ ? "read-only" : nullptr;
}

bool TEdit::UserType(const std::string& text) {
  if (TypeRefusal() != nullptr) return false;
  SetText(CutTo(text, maxLength_));
  return true;
}

// --- TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {}

// A change made by code also runs Click, which is why UserClick only toggles and does not call
// Click itself.
void TCheckBox::SetChecked(bool checked) {
  if (!Assign(checked_, checked)) return;
  Changed();
  Click();
}

void TCheckBox::SetAlignment(TAlignment alignment) {
  if (Assign(alignment_, alignment)) Changed();
}

bool TCheckBox::UserClick() {
  if (!Usable()) return false;
  SetChecked(!checked_);
  return true;
}

// --- TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) { SetTabStop(false); }

// --- TComboBox

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {}

int TComboBox::ItemIndex() const { return itemIndex_ < items_.Count() ? itemIndex_ : -1; }

void TComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= items_.Count()) {
    throw EInvalidOperation("List index out of bounds (" + std::to_string(index) + ")");
  }
  if (index == ItemIndex()) return;
  itemIndex_ = index;
  Changed();
  if (index >= 0) ChangeText(items_[index]);
}

void TComboBox::SetText(const std::string& text) {
  int selected = ItemIndex();
  if (selected >= 0 && items_[selected] != text) {
    itemIndex_ = -1;
    Changed();
  }
  ChangeText(text);
}

void TComboBox::ChangeText(const std::string& text) {
  if (text == Text()) return;
  TWinControl::SetText(text);
  if (OnChange) OnChange(this);
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  if (Assign(style_, style)) Changed();
}

void TComboBox::SetItemHeight(int height) {
  if (Assign(itemHeight_, height)) Changed();
}

const char* TComboBox::TypeRefusal() const {
  if (const char* refusal = InputRefusal()) return refusal;
  return style_ == TComboBoxStyle::csDropDownList ? "list-only" : nullptr;
}

bool TComboBox::UserType(const std::string& text) {
  if (TypeRefusal() != nullptr) return false;
  if (Assign(itemIndex_, -1)) Changed();
  ChangeText(CutTo(text, maxLength_));
  return true;
}

bool TComboBox::UserSelectItem(int index) {
  if (!Usable() || index < 0 || index >= items_.Count()) return false;
  if (Assign(itemIndex_, index)) Changed();
  bool text_changed = Text() != items_[index];
  TWinControl::SetText(items_[index]);
  Click();
  if (text_changed && OnChange) OnChange(this);
  return true;
}

// --- The keys of a dialog

bool PressEnter(TCustomForm& form) {
  // A focused button takes Enter ahead of the default one, which is tried if the focused button
  // refuses or the focus is elsewhere, such as on a check box.
  if (auto* focused = dynamic_cast<TButton*>(form.ActiveControl())) {
    if (focused->UserClick()) return true;
  }
  TButton* button = FindButton(form, [](const TButton& b) { return b.Default(); });
  return button != nullptr && button->UserClick();
}

bool PressEscape(TCustomForm& form) {
  TButton* button = FindButton(form, [](const TButton& b) { return b.Cancel(); });
  return button != nullptr && button->UserClick();
}

bool PressAccelerator(TCustomForm& form, char key) {
  if (!form.Usable()) return false;
  return VisitDepthFirst(form, [key](TControl& control) {
    if (auto* label = dynamic_cast<TLabel*>(&control)) return label->DialogChar(key);
    if (auto* button = dynamic_cast<TButtonControl*>(&control)) return button->DialogChar(key);
    return false;
  });
}

bool PressTab(TCustomForm& form, bool forward) {
  std::vector<TWinControl*> order = FocusOrder(form);
  if (order.empty()) return false;
  auto current = std::find(order.begin(), order.end(), form.ActiveControl());
  std::size_t next;
  // When the active control is not in the order, Tab starts at the first stop and backward Tab at
  // the last.
  if (current == order.end()) {
    next = forward ? 0 : order.size() - 1;
  } else {
    std::size_t at = static_cast<std::size_t>(current - order.begin());
    // Wraps at both ends: with three stops, forward from 2 gives 0 and backward from 0 gives (0 +
    // 2) % 3 = 2. Adding size() first keeps the unsigned value from going below zero.
    next = forward ? (at + 1) % order.size() : (at + order.size() - 1) % order.size();
  }
  order[next]->SetFocus();
  return true;
}

std::vector<TWinControl*> FocusOrder(const TWinControl& container) {
  std::vector<TWinControl*> order;
  CollectFocusOrder(container, order);
  return order;
}

}  // namespace classlib
