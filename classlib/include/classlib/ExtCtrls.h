// Images (and, with the dialog controls, panels).
#pragma once

#include "classlib/Api.h"

#include "classlib/Controls.h"
#include "classlib/Graphics.h"

namespace classlib {

// Shows a picture. With AutoSize the image takes the picture's size when the picture changes
// and when AutoSize is switched on; an empty picture leaves the size alone. The image owns its
// picture and listens to the picture's OnChange.
class CLASSLIB_API TImage : public TControl {
 public:
  explicit TImage(TComponent* owner);
  std::string ClassName() const override { return "TImage"; }

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  // Stretch draws the picture scaled to the image's bounds.
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);

 private:
  void PictureChanged();
  TPicture picture_;
  bool autoSize_ = false;
  bool transparent_ = false;
  bool stretch_ = false;
};

}  // namespace classlib
