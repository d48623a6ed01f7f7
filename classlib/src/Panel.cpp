/*
 * Stores a panel's bevel, border, alignment and colour settings, calling Changed() when a setter
 * really alters something.
 */
#include "classlib/Panel.h"

namespace classlib {

TPanel::TPanel(TComponent* owner) : TWinControl(owner) { SetTabStop(false); }

void TPanel::SetBevelOuter(TPanelBevel bevel) {
  if (bevel == bevel_outer_) return;
  bevel_outer_ = bevel;
  Changed();
}

void TPanel::SetBevelInner(TPanelBevel bevel) {
  if (bevel == bevel_inner_) return;
  bevel_inner_ = bevel;
  Changed();
}

void TPanel::SetBevelWidth(int width) {
  if (width == bevel_width_) return;
  bevel_width_ = width;
  Changed();
}

void TPanel::SetBorderWidth(int width) {
  if (width == border_width_) return;
  border_width_ = width;
  Changed();
}

void TPanel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed();
}

void TPanel::SetColor(TColor color) {
  // An equal colour still counts as a change while parent_color_ is on, because stating a colour
  // has to switch that off.
  if (color == color_ && !parent_color_) return;
  color_ = color;
  parent_color_ = false;
  Changed();
}

// Leaves color_ as it is, so the panel's own colour survives while parent_color_ is on.
void TPanel::SetParentColor(bool parent_color) {
  if (parent_color == parent_color_) return;
  parent_color_ = parent_color;
  Changed();
}

}  // namespace classlib
