#include "classlib/Panel.h"

namespace classlib {

TPanel::TPanel(TComponent* owner) : TWinControl(owner) { SetTabStop(false); }

void TPanel::SetBevelOuter(TPanelBevel bevel) {
  if (bevel == bevelOuter_) return;
  bevelOuter_ = bevel;
  Changed();
}

void TPanel::SetBevelInner(TPanelBevel bevel) {
  if (bevel == bevelInner_) return;
  bevelInner_ = bevel;
  Changed();
}

void TPanel::SetBevelWidth(int width) {
  if (width == bevelWidth_) return;
  bevelWidth_ = width;
  Changed();
}

void TPanel::SetBorderWidth(int width) {
  if (width == borderWidth_) return;
  borderWidth_ = width;
  Changed();
}

void TPanel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed();
}

void TPanel::SetColor(TColor color) {
  if (color == color_ && !parentColor_) return;
  color_ = color;
  parentColor_ = false;
  Changed();
}

void TPanel::SetParentColor(bool parent_color) {
  if (parent_color == parentColor_) return;
  parentColor_ = parent_color;
  Changed();
}

}  // namespace classlib
