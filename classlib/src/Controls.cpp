// TControl and TWinControl: parent/child lists, bounds, visibility, enabled state, focus and
// the dispatch of user input.
#include "classlib/Controls.h"

#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/Menus.h"

namespace classlib {

namespace {

// Whether control lies inside container (is container or one of its descendants).
bool IsInside(const TControl* control, const TControl* container) {
  for (const TControl* c = control; c != nullptr; c = c->Parent()) {
    if (c == container) return true;
  }
  return false;
}

}  // namespace

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  ReleaseFocus();
  if (parent_ != nullptr) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_ = nullptr;
  }
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent != nullptr && IsInside(parent, this)) {
    throw EInvalidOperation("A control cannot be placed on itself or on one of its own controls");
  }
  ReleaseFocus();
  TWinControl* old = parent_;
  if (parent_ != nullptr) {
    auto& siblings = parent_->controls_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  }
  parent_ = parent;
  if (parent_ != nullptr) parent_->controls_.push_back(this);
  Changed();
  // The parents' native windows hear of it too: a control put on a form that is on screen
  // gets a window there.
  if (old != nullptr) old->Changed();
  if (parent_ != nullptr) parent_->Changed();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (!visible_) ReleaseFocus();
  Changed();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled_) ReleaseFocus();
  Changed();
}

bool TControl::Usable() const {
  for (const TControl* c = this; c != nullptr; c = c->Parent()) {
    if (!c->visible_ || !c->enabled_) return false;
  }
  return true;
}

const char* TControl::InputRefusal() const {
  if (Usable()) return nullptr;
  for (const TControl* c = this; c != nullptr; c = c->Parent()) {
    if (!c->visible_) return "hidden";
  }
  return "disabled";
}

void TControl::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  Changed();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

bool TControl::UserClick() {
  if (!Usable()) return false;
  Click();
  return true;
}

bool TControl::UserMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!Usable()) return false;
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  // The handler may have hidden or disabled the control; a menu then no longer opens.
  if (button == TMouseButton::mbRight && Usable()) DoContextPopup(x, y);
  return true;
}

bool TControl::DoContextPopup(int x, int y) {
  if (popupMenu_ == nullptr) return false;
  popupMenu_->SetPopupComponent(this);
  popupMenu_->Popup(x, y);
  return true;
}

void TControl::Changed() {
  if (native_ != nullptr) native_->Update();
}

void TControl::ReleaseFocus() {
  TCustomForm* form = GetParentForm(*this);
  if (form == nullptr || form == this) return;
  if (IsInside(form->ActiveControl(), this)) form->SetActiveControl(nullptr);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // While the children are still on this control, the focus can be found among them.
  ReleaseFocus();
  for (TControl* control : controls_) control->parent_ = nullptr;
  controls_.clear();
}

bool TWinControl::CanFocus() const { return GetParentForm(*this) != nullptr && Usable(); }

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  TCustomForm* form = GetParentForm(*this);
  if (form == this) {
    if (Screen != nullptr) Screen->SetActiveForm(form);
    return;
  }
  form->SetActiveControl(this);
}

bool TWinControl::Focused() const {
  TCustomForm* form = GetParentForm(*this);
  if (form == nullptr) return false;
  if (form == this) return Screen != nullptr && Screen->ActiveForm() == form;
  return form->ActiveControl() == this;
}

}  // namespace classlib
