// Panels: plain containers of controls with a bevelled edge and an optional caption.
#pragma once

#include "classlib/Api.h"

#include <string>

#include "classlib/Controls.h"
#include "classlib/StdCtrls.h"

namespace classlib {

enum class TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A container; it lists the controls put on it (they stay owned by their owner) and does not
// take the focus itself. Bevels, border and colour are plain data for a native view. With
// ParentColor the panel is drawn in its parent's colour and Color is not used.
class CLASSLIB_API TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);
  std::string ClassName() const override { return "TPanel"; }

  const std::string& Caption() const { return Text(); }
  void SetCaption(const std::string& caption) { SetText(caption); }

  TPanelBevel BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TPanelBevel bevel);
  TPanelBevel BevelInner() const { return bevelInner_; }
  void SetBevelInner(TPanelBevel bevel);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int width);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

  TColor Color() const { return color_; }
  // Gives the panel a colour of its own (ParentColor becomes false).
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parent_color);

 private:
  TPanelBevel bevelOuter_ = TPanelBevel::bvRaised;
  TPanelBevel bevelInner_ = TPanelBevel::bvNone;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  TAlignment alignment_ = TAlignment::taCenter;
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
};

}  // namespace classlib
