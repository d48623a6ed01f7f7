// Images (and, with the dialog controls, panels).
#pragma once

#include "classlib/Api.h"

#include "classlib/Controls.h"
#include "classlib/Graphics.h"

namespace classlib {

// Shows a picture. With AutoSize the image takes the picture's size whenever either changes.
class CLASSLIB_API TImage : public TControl {
 public:
  explicit TImage(TComponent* owner);
  std::string ClassName() const override { return "TImage"; }

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent) { transparent_ = transparent; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch) { stretch_ = stretch; }

 private:
  void PictureChanged();
  TPicture picture_;
  bool autoSize_ = false;
  bool transparent_ = false;
  bool stretch_ = false;
};

}  // namespace classlib
